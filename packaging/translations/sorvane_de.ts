<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>texts</name>
    <message>
        <source>%1 (%2): %3</source>
        <translation>%1 (%2): %3</translation>
    </message>
    <message>
        <source>%1 (%2): %3
%R</source>
        <translation>%1 (%2): %3
%R</translation>
    </message>
    <message>
        <source>%1 is not a detect file: it holds binary data (a NUL byte in its first 4 KiB). Detect files are text.</source>
        <translation>%1 ist keine Erkenndatei: Sie enthält Binärdaten (ein NUL-Byte in den ersten 4 KiB). Erkenndateien sind Text.</translation>
    </message>
    <message>
        <source>%1 loaded</source>
        <translation>%1 geladen</translation>
    </message>
    <message>
        <source>%1 saved.</source>
        <translation>%1 gespeichert.</translation>
    </message>
    <message>
        <source>%1 was not saved from the opened fullflash %2: it has %3 bytes, the fullflash %4.%R</source>
        <translation>%1 wurde nicht aus dem geöffneten Fullflash %2 gespeichert: Sie hat %3 Bytes, das Fullflash %4.%R</translation>
    </message>
    <message>
        <source>%1 was not saved from the opened fullflash %2: the two differ at %3, outside the pictures.%R</source>
        <translation>%1 wurde nicht aus dem geöffneten Fullflash %2 gespeichert: Die beiden unterscheiden sich bei %3, außerhalb der Bilder.%R</translation>
    </message>
    <message>
        <source>%1 x %2 pixels, %3 bytes</source>
        <translation>%1 x %2 Pixel, %3 Bytes</translation>
    </message>
    <message>
        <source>%1: %2: the picture is left as it was.</source>
        <translation>%1: %2: Das Bild bleibt, wie es war.</translation>
    </message>
    <message>
        <source>%1: the fullflash %2 has changed since it was searched; open it again</source>
        <translation>%1: Das Fullflash %2 hat sich seit der Suche geändert; laden Sie es erneut</translation>
    </message>
    <message>
        <source>.

Not loaded from %1:%R</source>
        <translation>.

Nicht geladen aus %1:%R</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... und %1 weitere</translation>
    </message>
    <message>
        <source>After the search, %1 is no longer found in the fullflash, so the workbench cannot apply edits to it: %2.%R</source>
        <translation>Nach der Suche ist %1 nicht mehr im Fullflash zu finden, darum kann die Werkbank keine Änderungen daran übernehmen: %2.%R</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Autoscan for the elements</source>
        <translation>Elemente gleich suchen</translation>
    </message>
    <message>
        <source>Changes in %1 saved. Don't forget to run Grevlin's CRC Calculator.
detect File for this File is %2</source>
        <translation>Änderungen in %1 gespeichert. Vergessen Sie nicht, Grevlin's CRC Calculator laufen zu lassen.
Die Erkenndatei zu dieser Datei ist %2</translation>
    </message>
    <message>
        <source>Copy the edited picture of %1 to the clipboard first, to paste it elsewhere?</source>
        <translation>Das bearbeitete Bild von %1 erst in die Zwischenablage kopieren, um es anderswo einzufügen?</translation>
    </message>
    <message>
        <source>Error saving %1</source>
        <translation>Fehler beim Speichern von %1</translation>
    </message>
    <message>
        <source>Error saving %1: %R</source>
        <translation>Fehler beim Speichern von %1: %R</translation>
    </message>
    <message>
        <source>Error: %1 doesn't exist.</source>
        <translation>Fehler: %1 gibt es nicht.</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Filled rectangle (Shift+R)</source>
        <translation>Gefülltes Rechteck (Umschalt+R)</translation>
    </message>
    <message>
        <source>Flood fill (B)</source>
        <translation>Füllen (B)</translation>
    </message>
    <message>
        <source>How to change the pictures of your phone:

- First make a full backup of the phone's flash memory with a flash-reading tool. Its manual explains how to connect the phone and read the whole flash into one file. Keep that file safe: it is your way back.
- Load the backup with &quot;open fullflash&quot;.
- Get a detect file for your phone model and load it with &quot;open detect file&quot;. The German ones are called &quot;Erkennfile.txt&quot;; you can use them without knowing the language. You can build your own detect file with Quendal, the picture search program, and current detect files are shared in the modders' forums.
- Search the pictures: automatically, with &quot;Autoscan for the elements&quot; on the page &quot;setup&quot;, or with the &quot;Search&quot; button.
- Save a picture with &quot;save bmp&quot;, edit it in any paint program, and load it back with &quot;...&quot;. &quot;Save All&quot; and &quot;Load All&quot; do the same for all pictures at once through a folder.
- To draw a picture pixel by pixel, select a found element and double-click it, press Return or click &quot;edit...&quot;: its workbench opens. The left mouse button draws black, the right one white; P pen, L line, R rectangle, B fill, S select, I invert, H and V mirror, Ctrl+Z undo, Ctrl+plus and Ctrl+minus zoom; hold C (or Shift+C) to compare with the fullflash. &quot;Apply&quot; (Ctrl+Return) writes the picture into the element: only applied pictures are saved, and a save asks about edits not applied yet.
- An element shown in bold with a red dot differs from the opened fullflash. A save to another file leaves the opened fullflash as it was, so the mark stays; &quot;revert&quot; in the element's context menu brings back the fullflash's picture.
- When you are done, save the new fullflash with &quot;save file as...&quot; under a new name, so that your first file stays as a backup.
- Compute the new checksum of the flash image with a checksum tool: the phone will not start with a wrong one.
- Write the firmware back into the phone with the flash-reading tool.</source>
        <translation>So ändern Sie die Bilder Ihres Telefons:

- Sichern Sie zuerst den ganzen Flash-Speicher des Telefons mit einem Flash-Lesewerkzeug. Dessen Anleitung erklärt, wie man das Telefon anschließt und den ganzen Flash in eine Datei liest. Heben Sie diese Datei gut auf: Sie ist Ihr Weg zurück.
- Laden Sie die Sicherung mit &quot;Fullflash laden&quot;.
- Besorgen Sie eine Erkenndatei für Ihr Telefonmodell und laden Sie sie mit &quot;Erkenndatei...&quot;; sie heißen meist &quot;Erkennfile.txt&quot;. Eine eigene Erkenndatei erstellen Sie mit Quendal, dem Bildsuchprogramm; aktuelle Erkenndateien werden in den Foren der Modder geteilt.
- Suchen Sie die Bilder: von selbst mit &quot;Elemente gleich suchen&quot; auf der Seite &quot;Einstellungen&quot; oder mit dem Knopf &quot;Suchen&quot;.
- Speichern Sie ein Bild mit &quot;als BMP&quot;, bearbeiten Sie es in einem beliebigen Malprogramm und laden Sie es mit &quot;...&quot; zurück. &quot;Ausgeben&quot; und &quot;Einlesen&quot; tun dasselbe für alle Bilder auf einmal über einen Ordner.
- Um ein Bild Pixel für Pixel zu zeichnen, wählen Sie ein gefundenes Element und doppelklicken es, drücken die Eingabetaste oder klicken &quot;ändern...&quot;: Seine Werkbank öffnet sich. Die linke Maustaste zeichnet schwarz, die rechte weiß; P Stift, L Linie, R Rechteck, B Füllen, S Auswählen, I Umkehren, H und V Spiegeln, Strg+Z Rückgängig, Strg+Plus und Strg+Minus Zoom; halten Sie C (oder Umschalt+C), um mit dem Fullflash zu vergleichen. &quot;Übernehmen&quot; (Strg+Eingabe) schreibt das Bild ins Element: Gespeichert werden nur übernommene Bilder, und beim Speichern wird nach noch nicht übernommenen Änderungen gefragt.
- Ein Element in Fettschrift mit rotem Punkt weicht vom geöffneten Fullflash ab. Speichern in eine andere Datei lässt das geöffnete Fullflash, wie es war, darum bleibt die Markierung; &quot;zurücksetzen&quot; im Kontextmenü des Elements holt das Bild des Fullflash zurück.
- Wenn Sie fertig sind, speichern Sie das neue Fullflash mit &quot;speichern als...&quot; unter einem neuen Namen, damit Ihre erste Datei als Sicherung bleibt.
- Berechnen Sie die neue Prüfsumme des Flash-Abbilds mit einem Prüfsummenwerkzeug: Mit einer falschen startet das Telefon nicht.
- Schreiben Sie die Firmware mit dem Flash-Lesewerkzeug zurück ins Telefon.</translation>
    </message>
    <message>
        <source>Invert (I)</source>
        <translation>Umkehren (I)</translation>
    </message>
    <message>
        <source>It is left as it was.

Save a fresh copy of the opened fullflash with the pictures under another name?</source>
        <translation>Sie bleibt, wie sie war.

Eine neue Kopie des geöffneten Fullflash mit den Bildern unter einem anderen Namen speichern?</translation>
    </message>
    <message>
        <source>Line (L)</source>
        <translation>Linie (L)</translation>
    </message>
    <message>
        <source>Load All</source>
        <translation>Einlesen</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 picture loaded%R</source>
        <translation>Einlesen: %1 von %2 Bild geladen%R</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 picture loaded, %3 missing%R</source>
        <translation>Einlesen: %1 von %2 Bild geladen, %3 fehlend%R</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 picture loaded, %3 refused%R</source>
        <translation>Einlesen: %1 von %2 Bild geladen, %3 abgelehnt%R</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 pictures loaded%R</source>
        <translation>Einlesen: %1 von %2 Bildern geladen%R</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 pictures loaded, %3 missing%R</source>
        <translation>Einlesen: %1 von %2 Bildern geladen, %3 fehlend%R</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 pictures loaded, %3 missing, %4 refused%R</source>
        <translation>Einlesen: %1 von %2 Bildern geladen, %3 fehlend, %4 abgelehnt%R</translation>
    </message>
    <message>
        <source>Load All: %1 of %2 pictures loaded, %3 refused%R</source>
        <translation>Einlesen: %1 von %2 Bildern geladen, %3 abgelehnt%R</translation>
    </message>
    <message>
        <source>Mirror horizontally (H)</source>
        <translation>Waagrecht spiegeln (H)</translation>
    </message>
    <message>
        <source>Mirror vertically (V)</source>
        <translation>Senkrecht spiegeln (V)</translation>
    </message>
    <message>
        <source>No detect file is open: open one with &quot;open detect file&quot; before &quot;Load All&quot;.</source>
        <translation>Keine Erkenndatei geöffnet: Laden Sie vor &quot;Einlesen&quot; eine mit &quot;Erkenndatei...&quot;.</translation>
    </message>
    <message>
        <source>No detect file is open: open one with &quot;open detect file&quot; before &quot;Save All&quot;.</source>
        <translation>Keine Erkenndatei geöffnet: Laden Sie vor &quot;Ausgeben&quot; eine mit &quot;Erkenndatei...&quot;.</translation>
    </message>
    <message>
        <source>No detect file is open: open one with &quot;open detect file&quot; before searching.</source>
        <translation>Keine Erkenndatei geöffnet: Laden Sie vor dem Suchen eine mit &quot;Erkenndatei...&quot;.</translation>
    </message>
    <message>
        <source>No fullflash is open: open one with &quot;open fullflash&quot; before saving.</source>
        <translation>Kein Fullflash geöffnet: Laden Sie vor dem Speichern eines mit &quot;Fullflash laden&quot;.</translation>
    </message>
    <message>
        <source>No fullflash is open: open one with &quot;open fullflash&quot; before searching.</source>
        <translation>Kein Fullflash geöffnet: Laden Sie vor dem Suchen eines mit &quot;Fullflash laden&quot;.</translation>
    </message>
    <message>
        <source>No recent files</source>
        <translation>Keine zuletzt geöffneten Dateien</translation>
    </message>
    <message>
        <source>Overflow: more than %1 rows to draw line by line</source>
        <translation>Überlauf: mehr als %1 Zeilen, um Zeile für Zeile zu zeichnen</translation>
    </message>
    <message>
        <source>Pen (P)</source>
        <translation>Stift (P)</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Abspielen (Leertaste)</translation>
    </message>
    <message>
        <source>Rectangle (R)</source>
        <translation>Rechteck (R)</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Ausgeben</translation>
    </message>
    <message>
        <source>Save the opened fullflash with the pictures under a fresh name instead?</source>
        <translation>Stattdessen das geöffnete Fullflash mit den Bildern unter einem neuen Namen speichern?</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Search for invers elements too (may be slower)</source>
        <translation>Auch invertiert suchen (langsamer)</translation>
    </message>
    <message>
        <source>Select (S)</source>
        <translation>Auswählen (S)</translation>
    </message>
    <message>
        <source>Show Status</source>
        <translation>Status zeigen</translation>
    </message>
    <message>
        <source>Show the fullflash's bytes (hold C, or Shift+C)</source>
        <translation>Die Bytes des Fullflash zeigen (C halten, oder Umschalt+C)</translation>
    </message>
    <message>
        <source>Sorvane Picture Editor</source>
        <translation>Sorvane Picture Editor</translation>
    </message>
    <message>
        <source>Sorvane picture editor</source>
        <translation>Sorvane picture editor</translation>
    </message>
    <message>
        <source>The edits of &quot;%1&quot; could not be applied; nothing was saved.</source>
        <translation>Die Änderungen von &quot;%1&quot; ließen sich nicht übernehmen; nichts wurde gespeichert.</translation>
    </message>
    <message>
        <source>The picture has edits that are not applied. Apply them to the element?</source>
        <translation>Das Bild hat Änderungen, die nicht übernommen sind. Ins Element übernehmen?</translation>
    </message>
    <message>
        <source>The workbench of %1 has edits that are not applied, so the save would leave them out.

Yes: apply them, then save.
No: save without them (they stay in the workbench).
Cancel: do not save.</source>
        <translation>Die Werkbank von %1 hat Änderungen, die nicht übernommen sind; das Speichern ließe sie weg.

Ja: übernehmen, dann speichern.
Nein: ohne sie speichern (sie bleiben in der Werkbank).
Abbrechen: nicht speichern.</translation>
    </message>
    <message>
        <source>This file is the opened fullflash, your backup: Yes writes the pictures into it.</source>
        <translation>Diese Datei ist das geöffnete Fullflash, Ihre Sicherung: Ja schreibt die Bilder hinein.</translation>
    </message>
    <message>
        <source>View Hex Data</source>
        <translation>Hex-Daten zeigen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Warning: nothing to save.</source>
        <translation>Warnung: nichts zu speichern.</translation>
    </message>
    <message>
        <source>Workbench</source>
        <translation>Werkbank</translation>
    </message>
    <message>
        <source>Zoom fit</source>
        <translation>Passend</translation>
    </message>
    <message>
        <source>accept near match</source>
        <translation>Beinahe-Treffer übernehmen</translation>
    </message>
    <message>
        <source>cannot read '%1': %R</source>
        <translation>'%1' nicht lesbar: %R</translation>
    </message>
    <message>
        <source>cannot read picture: %R</source>
        <translation>Bild nicht lesbar: %R</translation>
    </message>
    <message>
        <source>change pictures</source>
        <translation>Bilder ändern</translation>
    </message>
    <message>
        <source>changed in the main window</source>
        <translation>im Hauptfenster geändert</translation>
    </message>
    <message>
        <source>clear</source>
        <translation>leeren</translation>
    </message>
    <message>
        <source>compare</source>
        <translation>vergleichen</translation>
    </message>
    <message>
        <source>comparing with the fullflash: drawing is off until you stop</source>
        <translation>Vergleich mit dem Fullflash: Zeichnen ist aus, bis Sie aufhören</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>kopieren</translation>
    </message>
    <message>
        <source>copy hex</source>
        <translation>Hex kopieren</translation>
    </message>
    <message>
        <source>detect file %1 saved.</source>
        <translation>Erkenndatei %1 gespeichert.</translation>
    </message>
    <message>
        <source>differs from the opened fullflash (a save to another file leaves the fullflash as it was)</source>
        <translation>weicht vom geöffneten Fullflash ab (Speichern in eine andere Datei lässt das Fullflash, wie es war)</translation>
    </message>
    <message>
        <source>drop selection</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>edit...</source>
        <translation>ändern...</translation>
    </message>
    <message>
        <source>edits not applied</source>
        <translation>Änderungen nicht übernommen</translation>
    </message>
    <message>
        <source>error, %R</source>
        <translation>Fehler, %R</translation>
    </message>
    <message>
        <source>error, file not found.</source>
        <translation>Fehler, Datei nicht gefunden.</translation>
    </message>
    <message>
        <source>error, wrong size.</source>
        <translation>Fehler, falsche Größe.</translation>
    </message>
    <message>
        <source>file not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>fill</source>
        <translation>füllen</translation>
    </message>
    <message>
        <source>filled</source>
        <translation>gefüllt</translation>
    </message>
    <message>
        <source>flash counter</source>
        <translation>Flash-Zähler</translation>
    </message>
    <message>
        <source>frame %1 of %2</source>
        <translation>Bild %1 von %2</translation>
    </message>
    <message>
        <source>help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>invalid row width %1</source>
        <translation>ungültige Zeilenbreite %1</translation>
    </message>
    <message>
        <source>invert</source>
        <translation>umkehren</translation>
    </message>
    <message>
        <source>invert selection</source>
        <translation>Auswahl umkehren</translation>
    </message>
    <message>
        <source>line</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>loading %1...%R</source>
        <translation>lade %1...%R</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>lade...</translation>
    </message>
    <message>
        <source>mirror -</source>
        <translation>spiegeln -</translation>
    </message>
    <message>
        <source>mirror |</source>
        <translation>spiegeln |</translation>
    </message>
    <message>
        <source>move selection</source>
        <translation>Auswahl verschieben</translation>
    </message>
    <message>
        <source>ms per frame</source>
        <translation>ms je Bild</translation>
    </message>
    <message>
        <source>near %1, %2 bits differ</source>
        <translation>Beinahe-Treffer bei %1, %2 Bits weichen ab</translation>
    </message>
    <message>
        <source>near %1, 1 bit differs</source>
        <translation>Beinahe-Treffer bei %1, 1 Bit weicht ab</translation>
    </message>
    <message>
        <source>next frame</source>
        <translation>nächstes Bild</translation>
    </message>
    <message>
        <source>no elements known</source>
        <translation>keine Elemente bekannt</translation>
    </message>
    <message>
        <source>no file opened</source>
        <translation>keine Datei geöffnet</translation>
    </message>
    <message>
        <source>no; %1</source>
        <translation>nein; %1</translation>
    </message>
    <message>
        <source>not a picture</source>
        <translation>kein Bild</translation>
    </message>
    <message>
        <source>not applied: &quot;%1&quot; has no offset in the fullflash (search it again)</source>
        <translation>nicht übernommen: &quot;%1&quot; hat keinen Offset im Fullflash (suchen Sie es erneut)</translation>
    </message>
    <message>
        <source>not applied: the main window is busy (a search or a batch job); apply again once it has ended</source>
        <translation>nicht übernommen: Das Hauptfenster ist beschäftigt (eine Suche oder ein Stapelauftrag); übernehmen Sie erneut, sobald es fertig ist</translation>
    </message>
    <message>
        <source>not available at the moment</source>
        <translation>zurzeit nicht verfügbar</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>onion skin</source>
        <translation>Zwiebelhaut</translation>
    </message>
    <message>
        <source>open detect file</source>
        <translation>Erkenndatei...</translation>
    </message>
    <message>
        <source>open fullflash</source>
        <translation>Fullflash laden</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>einfügen</translation>
    </message>
    <message>
        <source>pen</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>picture too large (%1 x %2 pixels)</source>
        <translation>Bild zu groß (%1 x %2 Pixel)</translation>
    </message>
    <message>
        <source>play</source>
        <translation>abspielen</translation>
    </message>
    <message>
        <source>preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>preview [%1%]</source>
        <translation>Vorschau [%1%]</translation>
    </message>
    <message>
        <source>previous frame</source>
        <translation>voriges Bild</translation>
    </message>
    <message>
        <source>print pictures faster (may cause problems with win98)</source>
        <translation>Schneller zeichnen (Probleme unter Win98)</translation>
    </message>
    <message>
        <source>rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>redo</source>
        <translation>wiederholen</translation>
    </message>
    <message>
        <source>revert</source>
        <translation>zurücksetzen</translation>
    </message>
    <message>
        <source>save</source>
        <translation>speichern</translation>
    </message>
    <message>
        <source>save bmp</source>
        <translation>als BMP</translation>
    </message>
    <message>
        <source>save file as...</source>
        <translation>speichern als...</translation>
    </message>
    <message>
        <source>saving %1...%R</source>
        <translation>speichere %1...%R</translation>
    </message>
    <message>
        <source>searching elements...ok (%1/%2)</source>
        <translation>suche Elemente...ok (%1/%2)</translation>
    </message>
    <message>
        <source>select</source>
        <translation>wählen</translation>
    </message>
    <message>
        <source>setup</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>shift</source>
        <translation>verschieben</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>anhalten</translation>
    </message>
    <message>
        <source>the file is cut off (%1 of %2 bytes)</source>
        <translation>die Datei ist abgeschnitten (%1 von %2 Bytes)</translation>
    </message>
    <message>
        <source>the pictures %1 and %2 were changed differently where they overlap; nothing was written</source>
        <translation>die Bilder %1 und %2 wurden dort, wo sie sich überlappen, verschieden geändert; nichts wurde geschrieben</translation>
    </message>
    <message>
        <source>the workbench closes</source>
        <translation>die Werkbank schließt</translation>
    </message>
    <message>
        <source>the workbench keeps only the frames still found</source>
        <translation>die Werkbank behält nur die noch gefundenen Bilder</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>rückgängig</translation>
    </message>
    <message>
        <source>unknown Fullflash File, open anyway?</source>
        <translation>Unbekannte Fullflash-Datei, trotzdem öffnen?</translation>
    </message>
    <message>
        <source>wrong size: the bitmap is %1 x %2 pixels, the picture %3 x %4</source>
        <translation>falsche Größe: Die Bitmap hat %1 x %2 Pixel, das Bild %3 x %4</translation>
    </message>
    <message>
        <source>x %1, y %2   offset %3, bit %4   </source>
        <translation>x %1, y %2   Offset %3, Bit %4   </translation>
    </message>
    <message>
        <source>zoom %1x</source>
        <translation>Zoom %1x</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>vergrößern</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>verkleinern</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>texts</name>
    <message>
        <source>%1 x %2 pixels, %3 bytes</source>
        <translation>%1 x %2 Pixel, %3 Bytes</translation>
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
        <source>Invert (I)</source>
        <translation>Umkehren (I)</translation>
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
        <source>Mirror horizontally (H)</source>
        <translation>Waagrecht spiegeln (H)</translation>
    </message>
    <message>
        <source>Mirror vertically (V)</source>
        <translation>Senkrecht spiegeln (V)</translation>
    </message>
    <message>
        <source>No recent files</source>
        <translation>Keine zuletzt geöffneten Dateien</translation>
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
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Search for invers elements too (may be slower)</source>
        <translation>Auch invertierte Elemente suchen (kann langsamer sein)</translation>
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
        <source>The picture has edits that are not applied. Apply them to the element?</source>
        <translation>Das Bild hat Änderungen, die nicht übernommen sind. Ins Element übernehmen?</translation>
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
        <source>change pictures</source>
        <translation>Bilder ändern</translation>
    </message>
    <message>
        <source>changed in the main window</source>
        <translation>im Hauptfenster geändert</translation>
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
        <source>copy hex</source>
        <translation>Hex kopieren</translation>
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
        <source>invert</source>
        <translation>umkehren</translation>
    </message>
    <message>
        <source>ms per frame</source>
        <translation>ms je Bild</translation>
    </message>
    <message>
        <source>not available at the moment</source>
        <translation>zurzeit nicht verfügbar</translation>
    </message>
    <message>
        <source>onion skin</source>
        <translation>Zwiebelhaut</translation>
    </message>
    <message>
        <source>open detect file</source>
        <translation>Erkenndatei laden</translation>
    </message>
    <message>
        <source>open fullflash</source>
        <translation>Fullflash laden</translation>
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
        <source>print pictures faster (may cause problems with win98)</source>
        <translation>Bilder schneller zeichnen (kann unter Win98 Probleme machen)</translation>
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
        <source>setup</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>anhalten</translation>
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
        <source>x %1, y %2   offset %3, bit %4   </source>
        <translation>x %1, y %2   Offset %3, Bit %4   </translation>
    </message>
    <message>
        <source>zoom %1x</source>
        <translation>Zoom %1x</translation>
    </message>
</context>
</TS>

#!/usr/bin/env python3
# Writes the four translation sources (<program>_<lang>.ts) from the tables
# below: the windows' German texts with their English, and the English ones
# with their German. Run it after changing a table; lrelease builds the .qm
# files from the .ts files during the build.
from xml.sax.saxutils import escape
import os

# German texts of both windows (messages, titles, status texts) -> English.
GERMAN = {
    "ungültige Datei, nicht's geladen.": "invalid file, nothing loaded.",
    "Ungültige Datei": "Invalid file",
    "Fehler": "Error",
    "Achtung": "Warning",
    "!!! ACHTUNG !!!": "!!! WARNING !!!",
    "Wollen Sie wirklich diese Datei überschreiben?": "Do you really want to overwrite this file?",
    "Ordner wählen": "Choose a folder",
    "wird ignoriert": "is ignored",
    "Achtung, evtl. vorhandene Dateien in diesem Ordner könnten überschrieben werden! Ok?":
        "Warning: files already in this folder may be overwritten! OK?",
    "Wollen Sie die Datei %1 wirklich überschreiben? Evtl. ruinieren Sie gerade Ihr letztes "
    "funktionierentes Full Backup!!!%R":
        "Do you really want to overwrite the file %1? You may be ruining your last working full "
        "backup!!!%R",
    "Änderungen in %1 speichen?%R": "Save the changes in %1?%R",
    "Wollen Sie die Datei %1 wirklich überschreiben?": "Do you really want to overwrite the file %1?",
    "Die geänderten Bilder sind noch nicht gespeichert. Mit \"save file as...\" in eine Datei "
    "speichern?": "The changed pictures are not saved yet. Save them into a file with "
                  "\"save file as...\"?",
    "Änderungen speichern?": "Save the changes?",
    "Die Änderungen an der Erkenndatei sind noch nicht gespeichert. Jetzt speichern?":
        "The changes to the detect file are not saved yet. Save them now?",
    "Die Visuelle Suche ist dafür da, noch nie gefundene Bilder zu suchen":
        "The visual search is there to find pictures that were never found before",
    "zeile gelöscht": "row deleted",
    "noch nicht gesucht": "not searched yet",
    "nein": "no",
    "ja, Offset 0x%1": "yes, offset 0x%1",
    "Dateieinde erreicht": "end of file reached",
    "Dateianfang erreicht": "start of file reached",
}

# English texts of the windows -> German. A word that is the same in both
# languages stands here as itself, so that every text has its entry.
ENGLISH_SORVANE = {
    "Files": "Dateien",
    "open fullflash": "Fullflash laden",
    "open detect file": "Erkenndatei...",
    "save": "speichern",
    "save file as...": "speichern als...",
    "change pictures": "Bilder ändern",
    "flash counter": "Flash-Zähler",
    "setup": "Einstellungen",
    "help": "Hilfe",
    "Search for invers elements too (may be slower)": "Auch invertiert suchen (langsamer)",
    "Autoscan for the elements": "Elemente gleich suchen",
    "View Hex Data": "Hex-Daten zeigen",
    "Show Status": "Status zeigen",
    "print pictures faster (may cause problems with win98)":
        "Schneller zeichnen (Probleme unter Win98)",
    "not available at the moment": "zurzeit nicht verfügbar",
    "Search": "Suchen",
    "Zoom fit": "Passend",
    "preview": "Vorschau",
    "invert": "umkehren",
    "save bmp": "als BMP",
    "edit...": "ändern...",
    "Load All": "Einlesen",
    "Save All": "Ausgeben",
    "accept near match": "Beinahe-Treffer übernehmen",
    "undo": "rückgängig",
    "redo": "wiederholen",
    "near %1, %2 bits differ": "Beinahe-Treffer bei %1, %2 Bits weichen ab",
    "near %1, 1 bit differs": "Beinahe-Treffer bei %1, 1 Bit weicht ab",
    "ok": "ok",
    "no; %1": "nein; %1",
    "loading...": "lade...",
    "saving %1...%R": "speichere %1...%R",
    "loading %1...%R": "lade %1...%R",
    "error, file not found.": "Fehler, Datei nicht gefunden.",
    "error, wrong size.": "Fehler, falsche Größe.",
    "error, %R": "Fehler, %R",
    "file not found": "Datei nicht gefunden",
    "not a picture": "kein Bild",
    "cannot read picture: %R": "Bild nicht lesbar: %R",
    "the file is cut off (%1 of %2 bytes)": "die Datei ist abgeschnitten (%1 von %2 Bytes)",
    "Load All: %1 of %2 pictures loaded, %3 missing, %4 refused%R":
        "Einlesen: %1 von %2 Bildern geladen, %3 fehlend, %4 abgelehnt%R",
    "Load All: %1 of %2 pictures loaded, %3 missing%R":
        "Einlesen: %1 von %2 Bildern geladen, %3 fehlend%R",
    "Load All: %1 of %2 pictures loaded, %3 refused%R":
        "Einlesen: %1 von %2 Bildern geladen, %3 abgelehnt%R",
    "Load All: %1 of %2 pictures loaded%R": "Einlesen: %1 von %2 Bildern geladen%R",
    "Load All: %1 of %2 picture loaded, %3 missing%R": "Einlesen: %1 von %2 Bild geladen, %3 fehlend%R",
    "Load All: %1 of %2 picture loaded, %3 refused%R":
        "Einlesen: %1 von %2 Bild geladen, %3 abgelehnt%R",
    "Load All: %1 of %2 picture loaded%R": "Einlesen: %1 von %2 Bild geladen%R",
    ".\n\nNot loaded from %1:%R": ".\n\nNicht geladen aus %1:%R",
    "%1 (%2): %3\n%R": "%1 (%2): %3\n%R",
    "Error saving %1": "Fehler beim Speichern von %1",
    "Error: %1 doesn't exist.": "Fehler: %1 gibt es nicht.",
    "Warning: nothing to save.": "Warnung: nichts zu speichern.",
    "%1: the fullflash %2 has changed since it was searched; open it again":
        "%1: Das Fullflash %2 hat sich seit der Suche geändert; laden Sie es erneut",
    "the pictures %1 and %2 were changed differently where they overlap; nothing was written":
        "die Bilder %1 und %2 wurden dort, wo sie sich überlappen, verschieden geändert; nichts "
        "wurde geschrieben",
    "invalid row width %1": "ungültige Zeilenbreite %1",
    "picture too large (%1 x %2 pixels)": "Bild zu groß (%1 x %2 Pixel)",
    "detect file %1 saved.": "Erkenndatei %1 gespeichert.",
    "Overflow: more than %1 rows to draw line by line":
        "Überlauf: mehr als %1 Zeilen, um Zeile für Zeile zu zeichnen",
    "wrong size: the bitmap is %1 x %2 pixels, the picture %3 x %4":
        "falsche Größe: Die Bitmap hat %1 x %2 Pixel, das Bild %3 x %4",
    "... and %1 more": "... und %1 weitere",
    "cannot read '%1': %R": "'%1' nicht lesbar: %R",
    "It is left as it was.\n\nSave a fresh copy of the opened fullflash with the pictures under "
    "another name?":
        "Sie bleibt, wie sie war.\n\nEine neue Kopie des geöffneten Fullflash mit den Bildern "
        "unter einem anderen Namen speichern?",
    "%1 saved.": "%1 gespeichert.",
    "%1 (%2): %3": "%1 (%2): %3",
    "No recent files": "Keine zuletzt geöffneten Dateien",
    "revert": "zurücksetzen",
    "copy hex": "Hex kopieren",
    "zoom %1x": "Zoom %1x",
    "Apply": "Übernehmen",
    "Revert": "Zurücksetzen",
    "Filled rectangle (Shift+R)": "Gefülltes Rechteck (Umschalt+R)",
    "Flood fill (B)": "Füllen (B)",
    "Invert (I)": "Umkehren (I)",
    "Line (L)": "Linie (L)",
    "Mirror horizontally (H)": "Waagrecht spiegeln (H)",
    "Mirror vertically (V)": "Senkrecht spiegeln (V)",
    "Pen (P)": "Stift (P)",
    "Play (Space)": "Abspielen (Leertaste)",
    "Rectangle (R)": "Rechteck (R)",
    "Select (S)": "Auswählen (S)",
    "Show the fullflash's bytes (hold C, or Shift+C)":
        "Die Bytes des Fullflash zeigen (C halten, oder Umschalt+C)",
    "The picture has edits that are not applied. Apply them to the element?":
        "Das Bild hat Änderungen, die nicht übernommen sind. Ins Element übernehmen?",
    "Workbench": "Werkbank",
    "changed in the main window": "im Hauptfenster geändert",
    "compare": "vergleichen",
    "comparing with the fullflash: drawing is off until you stop":
        "Vergleich mit dem Fullflash: Zeichnen ist aus, bis Sie aufhören",
    "edits not applied": "Änderungen nicht übernommen",
    "onion skin": "Zwiebelhaut",
    "ms per frame": "ms je Bild",
    "play": "abspielen",
    "stop": "anhalten",
    "the workbench closes": "die Werkbank schließt",
    "the workbench keeps only the frames still found":
        "die Werkbank behält nur die noch gefundenen Bilder",
    "frame %1 of %2": "Bild %1 von %2",
    "%1 x %2 pixels, %3 bytes": "%1 x %2 Pixel, %3 Bytes",
    "x %1, y %2   offset %3, bit %4   ": "x %1, y %2   Offset %3, Bit %4   ",
    "This file is the opened fullflash, your backup: Yes writes the pictures into it.":
        "Diese Datei ist das geöffnete Fullflash, Ihre Sicherung: Ja schreibt die Bilder hinein.",
    "How to change the pictures of your phone:\n"
    "\n"
    "- First make a full backup of the phone's flash memory with a flash-reading tool. Its manual "
    "explains how to connect the phone and read the whole flash into one file. Keep that file "
    "safe: it is your way back.\n"
    "- Load the backup with \"open fullflash\".\n"
    "- Get a detect file for your phone model and load it with \"open detect file\". The German "
    "ones are called \"Erkennfile.txt\"; you can use them without knowing the language. You can "
    "build your own detect file with Quendal, the picture search program, and current detect "
    "files are shared in the modders' forums.\n"
    "- Search the pictures: automatically, with \"Autoscan for the elements\" on the page "
    "\"setup\", or with the \"Search\" button.\n"
    "- Save a picture with \"save bmp\", edit it in any paint program, and load it back with "
    "\"...\". \"Save All\" and \"Load All\" do the same for all pictures at once through a "
    "folder.\n"
    "- To draw a picture pixel by pixel, select a found element and double-click it, press "
    "Return or click \"edit...\": its workbench opens. The left mouse button draws black, the "
    "right one white; P pen, L line, R rectangle, B fill, S select, I invert, H and V mirror, "
    "Ctrl+Z undo, Ctrl+plus and Ctrl+minus zoom; hold C (or Shift+C) to compare with the "
    "fullflash. \"Apply\" (Ctrl+Return) writes the picture into the element: only applied "
    "pictures are saved, and a save asks about edits not applied yet.\n"
    "- An element shown in bold with a red dot differs from the opened fullflash. A save to "
    "another file leaves the opened fullflash as it was, so the mark stays; \"revert\" in the "
    "element's context menu brings back the fullflash's picture.\n"
    "- When you are done, save the new fullflash with \"save file as...\" under a new name, so "
    "that your first file stays as a backup.\n"
    "- Compute the new checksum of the flash image with a checksum tool: the phone will not start "
    "with a wrong one.\n"
    "- Write the firmware back into the phone with the flash-reading tool.":
        "So ändern Sie die Bilder Ihres Telefons:\n"
        "\n"
        "- Sichern Sie zuerst den ganzen Flash-Speicher des Telefons mit einem Flash-Lesewerkzeug. "
        "Dessen Anleitung erklärt, wie man das Telefon anschließt und den ganzen Flash in eine "
        "Datei liest. Heben Sie diese Datei gut auf: Sie ist Ihr Weg zurück.\n"
        "- Laden Sie die Sicherung mit \"Fullflash laden\".\n"
        "- Besorgen Sie eine Erkenndatei für Ihr Telefonmodell und laden Sie sie mit "
        "\"Erkenndatei...\"; sie heißen meist \"Erkennfile.txt\". Eine eigene Erkenndatei "
        "erstellen Sie mit Quendal, dem Bildsuchprogramm; aktuelle Erkenndateien werden in den "
        "Foren der Modder geteilt.\n"
        "- Suchen Sie die Bilder: von selbst mit \"Elemente gleich suchen\" auf der Seite "
        "\"Einstellungen\" oder mit dem Knopf \"Suchen\".\n"
        "- Speichern Sie ein Bild mit \"als BMP\", bearbeiten Sie es in einem beliebigen "
        "Malprogramm und laden Sie es mit \"...\" zurück. \"Ausgeben\" und \"Einlesen\" tun "
        "dasselbe für alle Bilder auf einmal über einen Ordner.\n"
        "- Um ein Bild Pixel für Pixel zu zeichnen, wählen Sie ein gefundenes Element und "
        "doppelklicken es, drücken die Eingabetaste oder klicken \"ändern...\": Seine Werkbank "
        "öffnet sich. Die linke Maustaste zeichnet schwarz, die rechte weiß; P Stift, L Linie, "
        "R Rechteck, B Füllen, S Auswählen, I Umkehren, H und V Spiegeln, Strg+Z Rückgängig, "
        "Strg+Plus und Strg+Minus Zoom; halten Sie C (oder Umschalt+C), um mit dem Fullflash zu "
        "vergleichen. \"Übernehmen\" (Strg+Eingabe) schreibt das Bild ins Element: Gespeichert "
        "werden nur übernommene Bilder, und beim Speichern wird nach noch nicht übernommenen "
        "Änderungen gefragt.\n"
        "- Ein Element in Fettschrift mit rotem Punkt weicht vom geöffneten Fullflash ab. "
        "Speichern in eine andere Datei lässt das geöffnete Fullflash, wie es war, darum bleibt "
        "die Markierung; \"zurücksetzen\" im Kontextmenü des Elements holt das Bild des "
        "Fullflash zurück.\n"
        "- Wenn Sie fertig sind, speichern Sie das neue Fullflash mit \"speichern als...\" unter "
        "einem neuen Namen, damit Ihre erste Datei als Sicherung bleibt.\n"
        "- Berechnen Sie die neue Prüfsumme des Flash-Abbilds mit einem Prüfsummenwerkzeug: Mit "
        "einer falschen startet das Telefon nicht.\n"
        "- Schreiben Sie die Firmware mit dem Flash-Lesewerkzeug zurück ins Telefon.",
    "Sorvane Picture Editor": "Sorvane Picture Editor",
    "Sorvane picture editor": "Sorvane picture editor",
    "no file opened": "keine Datei geöffnet",
    "no elements known": "keine Elemente bekannt",
    "No fullflash is open: open one with \"open fullflash\" before saving.":
        "Kein Fullflash geöffnet: Laden Sie vor dem Speichern eines mit \"Fullflash laden\".",
    "No fullflash is open: open one with \"open fullflash\" before searching.":
        "Kein Fullflash geöffnet: Laden Sie vor dem Suchen eines mit \"Fullflash laden\".",
    "No detect file is open: open one with \"open detect file\" before searching.":
        "Keine Erkenndatei geöffnet: Laden Sie vor dem Suchen eine mit \"Erkenndatei...\".",
    "No detect file is open: open one with \"open detect file\" before \"Save All\".":
        "Keine Erkenndatei geöffnet: Laden Sie vor \"Ausgeben\" eine mit \"Erkenndatei...\".",
    "No detect file is open: open one with \"open detect file\" before \"Load All\".":
        "Keine Erkenndatei geöffnet: Laden Sie vor \"Einlesen\" eine mit \"Erkenndatei...\".",
    "differs from the opened fullflash (a save to another file leaves the fullflash as it was)":
        "weicht vom geöffneten Fullflash ab (Speichern in eine andere Datei lässt das Fullflash, "
        "wie es war)",
    "preview [%1%]": "Vorschau [%1%]",
    "searching elements...ok (%1/%2)": "suche Elemente...ok (%1/%2)",
    "%1 loaded": "%1 geladen",
    "%1 was not saved from the opened fullflash %2: it has %3 bytes, the fullflash %4.%R":
        "%1 wurde nicht aus dem geöffneten Fullflash %2 gespeichert: Sie hat %3 Bytes, das "
        "Fullflash %4.%R",
    "%1 was not saved from the opened fullflash %2: the two differ at %3, outside the "
    "pictures.%R":
        "%1 wurde nicht aus dem geöffneten Fullflash %2 gespeichert: Die beiden unterscheiden "
        "sich bei %3, außerhalb der Bilder.%R",
    "Save the opened fullflash with the pictures under a fresh name instead?":
        "Stattdessen das geöffnete Fullflash mit den Bildern unter einem neuen Namen speichern?",
    "pen": "Stift",
    "line": "Linie",
    "rectangle": "Rechteck",
    "filled": "gefüllt",
    "fill": "füllen",
    "select": "wählen",
    "mirror |": "spiegeln |",
    "mirror -": "spiegeln -",
    "shift": "verschieben",
    "move selection": "Auswahl verschieben",
    "clear": "leeren",
    "invert selection": "Auswahl umkehren",
    "drop selection": "Auswahl aufheben",
    "copy": "kopieren",
    "paste": "einfügen",
    "zoom in": "vergrößern",
    "zoom out": "verkleinern",
    "previous frame": "voriges Bild",
    "next frame": "nächstes Bild",
    "The workbench of %1 has edits that are not applied, so the save would leave them "
    "out.\n\nYes: apply them, then save.\nNo: save without them (they stay in the "
    "workbench).\nCancel: do not save.":
        "Die Werkbank von %1 hat Änderungen, die nicht übernommen sind; das Speichern ließe sie "
        "weg.\n\nJa: übernehmen, dann speichern.\nNein: ohne sie speichern (sie bleiben in der "
        "Werkbank).\nAbbrechen: nicht speichern.",
    "The edits of \"%1\" could not be applied; nothing was saved.":
        "Die Änderungen von \"%1\" ließen sich nicht übernehmen; nichts wurde gespeichert.",
    "not applied: the main window is busy (a search or a batch job); apply again once it has "
    "ended":
        "nicht übernommen: Das Hauptfenster ist beschäftigt (eine Suche oder ein "
        "Stapelauftrag); übernehmen Sie erneut, sobald es fertig ist",
    "not applied: \"%1\" has no offset in the fullflash (search it again)":
        "nicht übernommen: \"%1\" hat keinen Offset im Fullflash (suchen Sie es erneut)",
    "After the search, %1 is no longer found in the fullflash, so the workbench cannot apply "
    "edits to it: %2.%R":
        "Nach der Suche ist %1 nicht mehr im Fullflash zu finden, darum kann die Werkbank keine "
        "Änderungen daran übernehmen: %2.%R",
    "Copy the edited picture of %1 to the clipboard first, to paste it elsewhere?":
        "Das bearbeitete Bild von %1 erst in die Zwischenablage kopieren, um es anderswo "
        "einzufügen?",
    "%1 is not a detect file: it holds binary data (a NUL byte in its first 4 KiB). Detect "
    "files are text.":
        "%1 ist keine Erkenndatei: Sie enthält Binärdaten (ein NUL-Byte in den ersten 4 KiB). "
        "Erkenndateien sind Text.",
    "unknown Fullflash File, open anyway?": "Unbekannte Fullflash-Datei, trotzdem öffnen?",
    "Warning": "Warnung",
    "Error saving %1: %R": "Fehler beim Speichern von %1: %R",
    "%1: %2: the picture is left as it was.": "%1: %2: Das Bild bleibt, wie es war.",
    "Changes in %1 saved. Don't forget to run Grevlin's CRC Calculator.\r\ndetect File for this "
    "File is %2":
        "Änderungen in %1 gespeichert. Vergessen Sie nicht, Grevlin's CRC Calculator laufen zu "
        "lassen.\r\nDie Erkenndatei zu dieser Datei ist %2",
}
ENGLISH_QUENDAL = {
    "open fullflash": "Fullflash öffnen",
    "open detect file": "Erkenndatei öffnen",
    "Visual Search": "Visuelle Suche",
    "Detectfile Edit": "Erkenndatei",
    "Manual Input": "Eingabe",
    "bmb to hex": "BMP → Hex",
    "txtSearch": "txtSearch",
    "String": "Varianten",
    "search": "suchen",
    "Open image": "Bild öffnen",
    "New line after :": "Neue Zeile nach :",
    "Bytes": "Bytes",
    "verify": "prüfen",
    "Clear": "Leeren",
    "view": "zeigen",
    "Split": "Teilen",
    "parts": "Teile",
    "Start": "Start",
    "Stop": "Stopp",
    "reverse": "rückwärts",
    "finder...": "Finder...",
    "Description": "Beschreibung",
    "Search mode": "Suchart",
    "Bytes (dec)": "Bytes (dez)",
    "Offset:": "Offset:",
    "Bytes (hex)": "Bytes (hex)",
    "Pause after single draw": "Pause nach Zeichnen",
    "* 0.1s": "* 0,1 s",
    "undo": "rückgängig",
    "redo": "wiederholen",
    "new Element": "neues Element",
    "Element:": "Element:",
    "Newline after:": "Umbruch:",
    "Label :": "Name :",
    "new Groups": "neue Gruppe",
    "Detect file for append...": "Anhängen an...",
    "rename": "umbenennen",
    "edit...": "bearbeiten...",
    "delete": "löschen",
    "delete group...": "Gruppe löschen...",
    "actual Position": "aktuelle Position",
    "kBytes": "kBytes",
    "find pictures": "Bilder finden",
    "find text under every shift": "Text unter jeder Verschiebung finden",
    "guess width": "Breite raten",
    "no band": "kein Band",
    "copy hex": "Hex kopieren",
    "add as element...": "als Element hinzufügen...",
    "Width:": "Breite:",
    "Zoom:": "Zoom:",
    "bytes": "Bytes",
    "x": "x",
    "cancel": "abbrechen",
    "finder - %1": "Finder - %1",
    "top row %1 of %2 bytes": "oberste Zeile %1 von %2 Bytes",
    "%1 bytes copied as hex": "%1 Bytes als Hex kopiert",
    "offset 0x%1 put into the visual search's Offset box":
        "Offset 0x%1 in das Offset-Feld der visuellen Suche gesetzt",
    "zoom %1x": "Zoom %1x",
    "band %1..%2: %3 rows of %4 bytes": "Band %1..%2: %3 Zeilen zu %4 Bytes",
    "offset 0x%1  row %2  byte %3  bit %4  value 0x%5 (%6)":
        "Offset 0x%1  Zeile %2  Byte %3  Bit %4  Wert 0x%5 (%6)",
    "revert": "zurücksetzen",
    "No recent files": "Keine zuletzt geöffneten Dateien",
    "searching...": "suche...",
    "the band held only 0x00 rows": "das Band hielt nur 0x00-Zeilen",
    "no picture-like width": "keine bildartige Breite",
    "finder": "Finder",
    "1A2B or #6699": "1A2B oder #6699",
    "Go to (Ctrl+G):": "Gehe zu (Strg+G):",
    "Band": "Band",
    "trim": "kürzen",
    "save detect file": "Erkenndatei speichern",
    "pictures": "Bilder",
    "width": "Breite",
    "text": "Text",
    "offset": "Offset",
    "rows": "Zeilen",
    "score": "Wert",
    "The finder (Ctrl+F)": "Der Finder (Strg+F)",
    "Quendal picture search": "Quendal picture search",
    "No file opened": "Keine Datei geöffnet",
    "add as element": "als Element hinzufügen",
    "Label:": "Name:",
    "Group:": "Gruppe:",
    "similar": "ähnlich",
    "find similar": "Ähnliche finden",
    "may differ:": "darf abweichen:",
    "a band of %1 bytes or more": "ein Band von %1 Bytes oder mehr",
    "1 place": "1 Stelle",
    "%1 places": "%1 Stellen",
    "0x%1  %2 bits": "0x%1  %2 Bits",
    "0x%1  1 bit": "0x%1  1 Bit",
    "No fullflash is open: open one with \"open fullflash\" first, then the finder shows it.":
        "Kein Fullflash geöffnet: Öffnen Sie zuerst eines mit \"Fullflash öffnen\", dann zeigt es "
        "der Finder.",
    "Pause": "Pause",
    "Go on": "Weiter",
    "shift": "Verschiebung",
    "undo %1": "rückgängig: %1",
    "redo %1": "wiederholen: %1",
    "edit": "bearbeiten",
    "move": "verschieben",
    "delete group": "Gruppe löschen",
    "Saved %1": "Gespeichert: %1",
    "saved to %1": "gespeichert in %1",
    "the detect file was not saved": "die Erkenndatei wurde nicht gespeichert",
    "\"%1\" added to the group \"%2\"": "\"%1\" zur Gruppe \"%2\" hinzugefügt",
    "no hits": "keine Treffer",
    "1 hit": "1 Treffer",
    "%1 hits": "%1 Treffer",
    "more than %1 hits": "mehr als %1 Treffer",
    "%1 bytes  %2": "%1 Bytes  %2",
    "%1 region(s)": "%1 Bereich(e)",
    "codes %1 bits a byte shorter as a picture at width %2":
        "codiert %1 Bits je Byte kürzer als Bild der Breite %2",
    "cancelled": "abgebrochen",
    "The band is the known element %1 already. Add it as an element all the same?":
        "Das Band ist schon das bekannte Element %1. Trotzdem als Element hinzufügen?",
    "The fullflash %1 could not be read: %R": "Das Fullflash %1 ließ sich nicht lesen: %R",
    "edit %1": "%1 bearbeiten",
    "Delete the group \"%1\" and its element?": "Die Gruppe \"%1\" und ihr Element löschen?",
    "Delete the group \"%1\" and its %2 elements?":
        "Die Gruppe \"%1\" und ihre %2 Elemente löschen?",
    "Delete the group \"%1\"?": "Die Gruppe \"%1\" löschen?",
    "%1 holds binary data (a NUL byte within its first 4 KiB), so it is no detect file; it was "
    "not read.":
        "%1 enthält Binärdaten (ein NUL-Byte in den ersten 4 KiB), ist also keine Erkenndatei; "
        "sie wurde nicht gelesen.",
    "The detect file %1 could not be written: %R":
        "Die Erkenndatei %1 ließ sich nicht schreiben: %R",
    "The picture %1 could not be read: %R": "Das Bild %1 konnte nicht gelesen werden: %R",
    "The element could not be added.": "Das Element ließ sich nicht hinzufügen.",
    "The detect file already holds %1 rows, as many as it can; no element was added.":
        "Die Erkenndatei hat schon %1 Zeilen, so viele sie fassen kann; kein Element wurde "
        "hinzugefügt.",
    "The new element could not be added: the key %1 is already in use.":
        "Das neue Element ließ sich nicht hinzufügen: Der Schlüssel %1 ist schon vergeben.",
    "The strip would be %1 pixels; at most %2 pixels are drawn. Ask for fewer rows.":
        "Der Streifen hätte %1 Pixel; gezeichnet werden höchstens %2. Wählen Sie weniger Zeilen.",
    "The zoomed strip would be %1 pixels; at most %2 pixels are drawn. Ask for fewer rows or a "
    "smaller zoom.":
        "Der vergrößerte Streifen hätte %1 Pixel; gezeichnet werden höchstens %2. Wählen Sie "
        "weniger Zeilen oder einen kleineren Zoom.",
    "the zoom must be a whole number from 1 to 16": "der Zoom muss eine ganze Zahl von 1 bis 16 sein",
    "The split text would be %1 characters long; at most %2 are made. Choose fewer parts.":
        "Der geteilte Text hätte %1 Zeichen; höchstens %2 werden erzeugt. Wählen Sie weniger "
        "Teile.",
    "\"%1\" is no offset: type it in hex (1A2B or 0x1A2B), or in decimal after a # (#6699).":
        "\"%1\" ist kein Offset: Geben Sie ihn hexadezimal ein (1A2B oder 0x1A2B) oder dezimal "
        "nach einem # (#6699).",
    "The offset %1 lies past the end of the file (0x%2 bytes).":
        "Der Offset %1 liegt hinter dem Ende der Datei (0x%2 Bytes).",
    "The new group could not be added to the tree.":
        "Die neue Gruppe ließ sich nicht in den Baum einfügen.",
    "The row width must be a whole number from -32768 to 32767; no element was added.":
        "Die Zeilenbreite muss eine ganze Zahl von -32768 bis 32767 sein; kein Element wurde "
        "hinzugefügt.",
    "The row width must be a whole number from -32768 to 32767; the element was not changed.":
        "Die Zeilenbreite muss eine ganze Zahl von -32768 bis 32767 sein; das Element blieb, wie "
        "es war.",
    "The new element could not be added: its group has no key.":
        "Das neue Element ließ sich nicht hinzufügen: Seine Gruppe hat keinen Schlüssel.",
    "The row width must be a whole number of bytes from 1 to 32767.":
        "Die Zeilenbreite muss eine ganze Zahl von Bytes von 1 bis 32767 sein.",
    "The number of parts must be a whole number from 1 to 2147483647.":
        "Die Zahl der Teile muss eine ganze Zahl von 1 bis 2147483647 sein.",
    "The offset must be a hexadecimal number from 0 to 7FFFFFFE.":
        "Der Offset muss eine Hexadezimalzahl von 0 bis 7FFFFFFE sein.",
    "The pause time must be a number of tenths of a second from 0 to 32767.":
        "Die Pausenzeit muss eine Zahl von Zehntelsekunden von 0 bis 32767 sein.",
    "The fullflash is not open.": "Das Fullflash ist nicht geöffnet.",
    "The number of rows must be a whole number from 1 to 32767.":
        "Die Zahl der Zeilen muss eine ganze Zahl von 1 bis 32767 sein.",
}


def write(path, language, table):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<!DOCTYPE TS>',
             '<TS version="2.1" language="%s">' % language, '<context>',
             '    <name>texts</name>']
    for source in sorted(table):
        lines += ['    <message>',
                  '        <source>%s</source>' % escape(source, {'"': '&quot;'}),
                  '        <translation>%s</translation>' % escape(table[source], {'"': '&quot;'}),
                  '    </message>']
    lines += ['</context>', '</TS>', '']
    with open(path, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines))


here = os.path.dirname(os.path.abspath(__file__))
write(os.path.join(here, 'sorvane_en.ts'), 'en', GERMAN)
write(os.path.join(here, 'quendal_en.ts'), 'en', GERMAN)
write(os.path.join(here, 'sorvane_de.ts'), 'de', ENGLISH_SORVANE)
write(os.path.join(here, 'quendal_de.ts'), 'de', ENGLISH_QUENDAL)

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
}

# English texts of the windows -> German. A word that is the same in both
# languages stands here as itself, so that every text has its entry.
ENGLISH_SORVANE = {
    "Files": "Dateien",
    "open fullflash": "Fullflash laden",
    "open detect file": "Erkenndatei laden",
    "save": "speichern",
    "save file as...": "speichern als...",
    "change pictures": "Bilder ändern",
    "flash counter": "Flash-Zähler",
    "setup": "Einstellungen",
    "help": "Hilfe",
    "Search for invers elements too (may be slower)":
        "Auch invertierte Elemente suchen (kann langsamer sein)",
    "Autoscan for the elements": "Elemente gleich suchen",
    "View Hex Data": "Hex-Daten zeigen",
    "Show Status": "Status zeigen",
    "print pictures faster (may cause problems with win98)":
        "Bilder schneller zeichnen (kann unter Win98 Probleme machen)",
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
}
ENGLISH_QUENDAL = {
    "open fullflash": "Fullflash öffnen",
    "open detect file": "Erkenndatei öffnen",
    "Visual Search": "Visuelle Suche",
    "Detectfile Edit": "Erkenndatei",
    "Manual Input": "Eingabe",
    "bmb to hex": "BMP → Hex",
    "txtSearch": "txtSearch",
    "String": "Zeichenkette",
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
    "Pause after single draw": "Pause nach jedem Zeichnen",
    "* 0.1s": "* 0,1 s",
    "undo": "rückgängig",
    "redo": "wiederholen",
    "new Element": "neues Element",
    "Element:": "Element:",
    "Newline after:": "Umbruch:",
    "Label :": "Bezeichnung :",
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
    "no band": "kein Band",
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
    "similar": "ähnlich",
    "find similar": "Ähnliche finden",
    "cancelled": "abgebrochen",
    "the detect file was not saved": "die Erkenndatei wurde nicht gespeichert",
    "saved to %1": "gespeichert in %1",
    "\"%1\" added to the group \"%2\"": "\"%1\" zur Gruppe \"%2\" hinzugefügt",
    "The picture %1 could not be read: %R": "Das Bild %1 konnte nicht gelesen werden: %R",
    "The band is the known element %1 already. Add it as an element all the same?":
        "Das Band ist schon das bekannte Element %1. Trotzdem als Element hinzufügen?",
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

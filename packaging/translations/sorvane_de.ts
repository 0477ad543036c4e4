<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>texts</name>
    <message>
        <source>Autoscan for the elements</source>
        <translation>Elemente gleich suchen</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Load All</source>
        <translation>Einlesen</translation>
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
        <source>Show Status</source>
        <translation>Status zeigen</translation>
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
        <source>Zoom fit</source>
        <translation>Passend</translation>
    </message>
    <message>
        <source>change pictures</source>
        <translation>Bilder ändern</translation>
    </message>
    <message>
        <source>edit...</source>
        <translation>ändern...</translation>
    </message>
    <message>
        <source>flash counter</source>
        <translation>Flash-Zähler</translation>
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
        <source>not available at the moment</source>
        <translation>zurzeit nicht verfügbar</translation>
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
        <source>preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>print pictures faster (may cause problems with win98)</source>
        <translation>Bilder schneller zeichnen (kann unter Win98 Probleme machen)</translation>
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
</context>
</TS>

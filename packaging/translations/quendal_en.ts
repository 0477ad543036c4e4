<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>texts</name>
    <message>
        <source>!!! ACHTUNG !!!</source>
        <translation>!!! WARNING !!!</translation>
    </message>
    <message>
        <source>Achtung</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Achtung, evtl. vorhandene Dateien in diesem Ordner könnten überschrieben werden! Ok?</source>
        <translation>Warning: files already in this folder may be overwritten! OK?</translation>
    </message>
    <message>
        <source>Die Visuelle Suche ist dafür da, noch nie gefundene Bilder zu suchen</source>
        <translation>The visual search is there to find pictures that were never found before</translation>
    </message>
    <message>
        <source>Die geänderten Bilder sind noch nicht gespeichert. Mit &quot;save file as...&quot; in eine Datei speichern?</source>
        <translation>The changed pictures are not saved yet. Save them into a file with &quot;save file as...&quot;?</translation>
    </message>
    <message>
        <source>Die Änderungen an der Erkenndatei sind noch nicht gespeichert. Jetzt speichern?</source>
        <translation>The changes to the detect file are not saved yet. Save them now?</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Ordner wählen</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>Ungültige Datei</source>
        <translation>Invalid file</translation>
    </message>
    <message>
        <source>Wollen Sie die Datei %1 wirklich überschreiben?</source>
        <translation>Do you really want to overwrite the file %1?</translation>
    </message>
    <message>
        <source>Wollen Sie die Datei %1 wirklich überschreiben? Evtl. ruinieren Sie gerade Ihr letztes funktionierentes Full Backup!!!%R</source>
        <translation>Do you really want to overwrite the file %1? You may be ruining your last working full backup!!!%R</translation>
    </message>
    <message>
        <source>Wollen Sie wirklich diese Datei überschreiben?</source>
        <translation>Do you really want to overwrite this file?</translation>
    </message>
    <message>
        <source>ungültige Datei, nicht's geladen.</source>
        <translation>invalid file, nothing loaded.</translation>
    </message>
    <message>
        <source>wird ignoriert</source>
        <translation>is ignored</translation>
    </message>
    <message>
        <source>zeile gelöscht</source>
        <translation>row deleted</translation>
    </message>
    <message>
        <source>Änderungen in %1 speichen?%R</source>
        <translation>Save the changes in %1?%R</translation>
    </message>
    <message>
        <source>Änderungen speichern?</source>
        <translation>Save the changes?</translation>
    </message>
</context>
</TS>

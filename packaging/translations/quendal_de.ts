<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>texts</name>
    <message>
        <source>&quot;%1&quot; added to the group &quot;%2&quot;</source>
        <translation>&quot;%1&quot; zur Gruppe &quot;%2&quot; hinzugefügt</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no offset: type it in hex (1A2B or 0x1A2B), or in decimal after a # (#6699).</source>
        <translation>&quot;%1&quot; ist kein Offset: Geben Sie ihn hexadezimal ein (1A2B oder 0x1A2B) oder dezimal nach einem # (#6699).</translation>
    </message>
    <message>
        <source>%1 bytes  %2</source>
        <translation>%1 Bytes  %2</translation>
    </message>
    <message>
        <source>%1 bytes copied as hex</source>
        <translation>%1 Bytes als Hex kopiert</translation>
    </message>
    <message>
        <source>%1 hits</source>
        <translation>%1 Treffer</translation>
    </message>
    <message>
        <source>%1 holds binary data (a NUL byte within its first 4 KiB), so it is no detect file; it was not read.</source>
        <translation>%1 enthält Binärdaten (ein NUL-Byte in den ersten 4 KiB), ist also keine Erkenndatei; sie wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>%1 places</source>
        <translation>%1 Stellen</translation>
    </message>
    <message>
        <source>%1 region(s)</source>
        <translation>%1 Bereich(e)</translation>
    </message>
    <message>
        <source>* 0.1s</source>
        <translation>* 0,1 s</translation>
    </message>
    <message>
        <source>0x%1  %2 bits</source>
        <translation>0x%1  %2 Bits</translation>
    </message>
    <message>
        <source>0x%1  1 bit</source>
        <translation>0x%1  1 Bit</translation>
    </message>
    <message>
        <source>1 hit</source>
        <translation>1 Treffer</translation>
    </message>
    <message>
        <source>1 place</source>
        <translation>1 Stelle</translation>
    </message>
    <message>
        <source>1A2B or #6699</source>
        <translation>1A2B oder #6699</translation>
    </message>
    <message>
        <source>Band</source>
        <translation>Band</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Bytes (dec)</source>
        <translation>Bytes (dez)</translation>
    </message>
    <message>
        <source>Bytes (hex)</source>
        <translation>Bytes (hex)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Delete the group &quot;%1&quot; and its %2 elements?</source>
        <translation>Die Gruppe &quot;%1&quot; und ihre %2 Elemente löschen?</translation>
    </message>
    <message>
        <source>Delete the group &quot;%1&quot; and its element?</source>
        <translation>Die Gruppe &quot;%1&quot; und ihr Element löschen?</translation>
    </message>
    <message>
        <source>Delete the group &quot;%1&quot;?</source>
        <translation>Die Gruppe &quot;%1&quot; löschen?</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Detect file for append...</source>
        <translation>Anhängen an...</translation>
    </message>
    <message>
        <source>Detectfile Edit</source>
        <translation>Erkenndatei</translation>
    </message>
    <message>
        <source>Element:</source>
        <translation>Element:</translation>
    </message>
    <message>
        <source>Go on</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Go to (Ctrl+G):</source>
        <translation>Gehe zu (Strg+G):</translation>
    </message>
    <message>
        <source>Group:</source>
        <translation>Gruppe:</translation>
    </message>
    <message>
        <source>Label :</source>
        <translation>Name :</translation>
    </message>
    <message>
        <source>Label:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Manual Input</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>New line after :</source>
        <translation>Neue Zeile nach :</translation>
    </message>
    <message>
        <source>Newline after:</source>
        <translation>Umbruch:</translation>
    </message>
    <message>
        <source>No file opened</source>
        <translation>Keine Datei geöffnet</translation>
    </message>
    <message>
        <source>No fullflash is open: open one with &quot;open fullflash&quot; first, then the finder shows it.</source>
        <translation>Kein Fullflash geöffnet: Öffnen Sie zuerst eines mit &quot;Fullflash öffnen&quot;, dann zeigt es der Finder.</translation>
    </message>
    <message>
        <source>No recent files</source>
        <translation>Keine zuletzt geöffneten Dateien</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Offset:</translation>
    </message>
    <message>
        <source>Open image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Pause after single draw</source>
        <translation>Pause nach Zeichnen</translation>
    </message>
    <message>
        <source>Quendal picture search</source>
        <translation>Quendal picture search</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>Gespeichert: %1</translation>
    </message>
    <message>
        <source>Search mode</source>
        <translation>Suchart</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>String</source>
        <translation>Varianten</translation>
    </message>
    <message>
        <source>The band is the known element %1 already. Add it as an element all the same?</source>
        <translation>Das Band ist schon das bekannte Element %1. Trotzdem als Element hinzufügen?</translation>
    </message>
    <message>
        <source>The detect file %1 could not be written: %R</source>
        <translation>Die Erkenndatei %1 ließ sich nicht schreiben: %R</translation>
    </message>
    <message>
        <source>The detect file already holds %1 rows, as many as it can; no element was added.</source>
        <translation>Die Erkenndatei hat schon %1 Zeilen, so viele sie fassen kann; kein Element wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>The element could not be added.</source>
        <translation>Das Element ließ sich nicht hinzufügen.</translation>
    </message>
    <message>
        <source>The finder (Ctrl+F)</source>
        <translation>Der Finder (Strg+F)</translation>
    </message>
    <message>
        <source>The fullflash %1 could not be read: %R</source>
        <translation>Das Fullflash %1 ließ sich nicht lesen: %R</translation>
    </message>
    <message>
        <source>The fullflash is not open.</source>
        <translation>Das Fullflash ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>The new element could not be added: its group has no key.</source>
        <translation>Das neue Element ließ sich nicht hinzufügen: Seine Gruppe hat keinen Schlüssel.</translation>
    </message>
    <message>
        <source>The new element could not be added: the key %1 is already in use.</source>
        <translation>Das neue Element ließ sich nicht hinzufügen: Der Schlüssel %1 ist schon vergeben.</translation>
    </message>
    <message>
        <source>The new group could not be added to the tree.</source>
        <translation>Die neue Gruppe ließ sich nicht in den Baum einfügen.</translation>
    </message>
    <message>
        <source>The number of parts must be a whole number from 1 to 2147483647.</source>
        <translation>Die Zahl der Teile muss eine ganze Zahl von 1 bis 2147483647 sein.</translation>
    </message>
    <message>
        <source>The number of rows must be a whole number from 1 to 32767.</source>
        <translation>Die Zahl der Zeilen muss eine ganze Zahl von 1 bis 32767 sein.</translation>
    </message>
    <message>
        <source>The offset %1 lies past the end of the file (0x%2 bytes).</source>
        <translation>Der Offset %1 liegt hinter dem Ende der Datei (0x%2 Bytes).</translation>
    </message>
    <message>
        <source>The offset must be a hexadecimal number from 0 to 7FFFFFFE.</source>
        <translation>Der Offset muss eine Hexadezimalzahl von 0 bis 7FFFFFFE sein.</translation>
    </message>
    <message>
        <source>The pause time must be a number of tenths of a second from 0 to 32767.</source>
        <translation>Die Pausenzeit muss eine Zahl von Zehntelsekunden von 0 bis 32767 sein.</translation>
    </message>
    <message>
        <source>The picture %1 could not be read: %R</source>
        <translation>Das Bild %1 konnte nicht gelesen werden: %R</translation>
    </message>
    <message>
        <source>The row width must be a whole number from -32768 to 32767; no element was added.</source>
        <translation>Die Zeilenbreite muss eine ganze Zahl von -32768 bis 32767 sein; kein Element wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>The row width must be a whole number from -32768 to 32767; the element was not changed.</source>
        <translation>Die Zeilenbreite muss eine ganze Zahl von -32768 bis 32767 sein; das Element blieb, wie es war.</translation>
    </message>
    <message>
        <source>The row width must be a whole number of bytes from 1 to 32767.</source>
        <translation>Die Zeilenbreite muss eine ganze Zahl von Bytes von 1 bis 32767 sein.</translation>
    </message>
    <message>
        <source>The split text would be %1 characters long; at most %2 are made. Choose fewer parts.</source>
        <translation>Der geteilte Text hätte %1 Zeichen; höchstens %2 werden erzeugt. Wählen Sie weniger Teile.</translation>
    </message>
    <message>
        <source>The strip would be %1 pixels; at most %2 pixels are drawn. Ask for fewer rows.</source>
        <translation>Der Streifen hätte %1 Pixel; gezeichnet werden höchstens %2. Wählen Sie weniger Zeilen.</translation>
    </message>
    <message>
        <source>The zoomed strip would be %1 pixels; at most %2 pixels are drawn. Ask for fewer rows or a smaller zoom.</source>
        <translation>Der vergrößerte Streifen hätte %1 Pixel; gezeichnet werden höchstens %2. Wählen Sie weniger Zeilen oder einen kleineren Zoom.</translation>
    </message>
    <message>
        <source>Visual Search</source>
        <translation>Visuelle Suche</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Breite:</translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <source>a band of %1 bytes or more</source>
        <translation>ein Band von %1 Bytes oder mehr</translation>
    </message>
    <message>
        <source>actual Position</source>
        <translation>aktuelle Position</translation>
    </message>
    <message>
        <source>add as element</source>
        <translation>als Element hinzufügen</translation>
    </message>
    <message>
        <source>add as element...</source>
        <translation>als Element hinzufügen...</translation>
    </message>
    <message>
        <source>band %1..%2: %3 rows of %4 bytes</source>
        <translation>Band %1..%2: %3 Zeilen zu %4 Bytes</translation>
    </message>
    <message>
        <source>bmb to hex</source>
        <translation>BMP → Hex</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>abbrechen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>codes %1 bits a byte shorter as a picture at width %2</source>
        <translation>codiert %1 Bits je Byte kürzer als Bild der Breite %2</translation>
    </message>
    <message>
        <source>copy hex</source>
        <translation>Hex kopieren</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>löschen</translation>
    </message>
    <message>
        <source>delete group</source>
        <translation>Gruppe löschen</translation>
    </message>
    <message>
        <source>delete group...</source>
        <translation>Gruppe löschen...</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>bearbeiten</translation>
    </message>
    <message>
        <source>edit %1</source>
        <translation>%1 bearbeiten</translation>
    </message>
    <message>
        <source>edit...</source>
        <translation>bearbeiten...</translation>
    </message>
    <message>
        <source>find pictures</source>
        <translation>Bilder finden</translation>
    </message>
    <message>
        <source>find similar</source>
        <translation>Ähnliche finden</translation>
    </message>
    <message>
        <source>find text under every shift</source>
        <translation>Text unter jeder Verschiebung finden</translation>
    </message>
    <message>
        <source>finder</source>
        <translation>Finder</translation>
    </message>
    <message>
        <source>finder - %1</source>
        <translation>Finder - %1</translation>
    </message>
    <message>
        <source>finder...</source>
        <translation>Finder...</translation>
    </message>
    <message>
        <source>guess width</source>
        <translation>Breite raten</translation>
    </message>
    <message>
        <source>kBytes</source>
        <translation>kBytes</translation>
    </message>
    <message>
        <source>may differ:</source>
        <translation>darf abweichen:</translation>
    </message>
    <message>
        <source>more than %1 hits</source>
        <translation>mehr als %1 Treffer</translation>
    </message>
    <message>
        <source>move</source>
        <translation>verschieben</translation>
    </message>
    <message>
        <source>new Element</source>
        <translation>neues Element</translation>
    </message>
    <message>
        <source>new Groups</source>
        <translation>neue Gruppe</translation>
    </message>
    <message>
        <source>no band</source>
        <translation>kein Band</translation>
    </message>
    <message>
        <source>no hits</source>
        <translation>keine Treffer</translation>
    </message>
    <message>
        <source>no picture-like width</source>
        <translation>keine bildartige Breite</translation>
    </message>
    <message>
        <source>offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>offset 0x%1  row %2  byte %3  bit %4  value 0x%5 (%6)</source>
        <translation>Offset 0x%1  Zeile %2  Byte %3  Bit %4  Wert 0x%5 (%6)</translation>
    </message>
    <message>
        <source>offset 0x%1 put into the visual search's Offset box</source>
        <translation>Offset 0x%1 in das Offset-Feld der visuellen Suche gesetzt</translation>
    </message>
    <message>
        <source>open detect file</source>
        <translation>Erkenndatei öffnen</translation>
    </message>
    <message>
        <source>open fullflash</source>
        <translation>Fullflash öffnen</translation>
    </message>
    <message>
        <source>parts</source>
        <translation>Teile</translation>
    </message>
    <message>
        <source>pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>redo</source>
        <translation>wiederholen</translation>
    </message>
    <message>
        <source>redo %1</source>
        <translation>wiederholen: %1</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>umbenennen</translation>
    </message>
    <message>
        <source>reverse</source>
        <translation>rückwärts</translation>
    </message>
    <message>
        <source>revert</source>
        <translation>zurücksetzen</translation>
    </message>
    <message>
        <source>rows</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>save detect file</source>
        <translation>Erkenndatei speichern</translation>
    </message>
    <message>
        <source>saved to %1</source>
        <translation>gespeichert in %1</translation>
    </message>
    <message>
        <source>score</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>search</source>
        <translation>suchen</translation>
    </message>
    <message>
        <source>searching...</source>
        <translation>suche...</translation>
    </message>
    <message>
        <source>shift</source>
        <translation>Verschiebung</translation>
    </message>
    <message>
        <source>similar</source>
        <translation>ähnlich</translation>
    </message>
    <message>
        <source>text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>the band held only 0x00 rows</source>
        <translation>das Band hielt nur 0x00-Zeilen</translation>
    </message>
    <message>
        <source>the detect file was not saved</source>
        <translation>die Erkenndatei wurde nicht gespeichert</translation>
    </message>
    <message>
        <source>the zoom must be a whole number from 1 to 16</source>
        <translation>der Zoom muss eine ganze Zahl von 1 bis 16 sein</translation>
    </message>
    <message>
        <source>top row %1 of %2 bytes</source>
        <translation>oberste Zeile %1 von %2 Bytes</translation>
    </message>
    <message>
        <source>trim</source>
        <translation>kürzen</translation>
    </message>
    <message>
        <source>txtSearch</source>
        <translation>txtSearch</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>rückgängig</translation>
    </message>
    <message>
        <source>undo %1</source>
        <translation>rückgängig: %1</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>prüfen</translation>
    </message>
    <message>
        <source>view</source>
        <translation>zeigen</translation>
    </message>
    <message>
        <source>width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>zoom %1x</source>
        <translation>Zoom %1x</translation>
    </message>
</context>
</TS>

// One small detect file (a group "Logos" and an element "Bär €") as text
// editors on other systems save it: with a UTF-8 byte-order mark, as UTF-16
// in either byte order with its mark, and indented with tabs in Windows-1252.
// Every form must read as the same two records.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace testutil {

inline QList<QByteArray> detectFileAsTextEditorsSaveIt() {
  const QString text = QString::fromUtf8("\"[Logos]\"\r\n\"{Bär €}\"\r\n\"F00F\"\r\n\"1\"\r\n");
  QByteArray littleEndian("\xFF\xFE"), bigEndian("\xFE\xFF");
  for (const QChar c : text) {
    littleEndian += char(c.unicode() & 0xFF);
    littleEndian += char(c.unicode() >> 8);
    bigEndian += char(c.unicode() >> 8);
    bigEndian += char(c.unicode() & 0xFF);
  }
  return {"\xEF\xBB\xBF" + text.toUtf8(), littleEndian, bigEndian,
          "\t[Logos]\r\n\t{B\xE4r \x80}\r\n\t\tF00F\r\n\t\t1\r\n"};
}

}  // namespace testutil

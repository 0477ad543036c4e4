// Detect files as both windows' tests need them: one small file (a group
// "Logos" and an element "Bär €") as text editors on other systems save it,
// with a UTF-8 byte-order mark, as UTF-16 in either byte order with its mark,
// and indented with tabs in Windows-1252 (every form must read as the same two
// records); and one with a huge label, for the memory a read may take.
#pragma once

#include <QByteArray>
#include <QFile>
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

// A detect file of one group whose label is `labelBytes` bytes of 0xE4 ("ä"
// in Windows-1252), then one element: a file far larger than any decoded
// copy of it should make the program grow. False when it cannot be written.
inline bool writeHugeLabelDetectFile(const QString& path, qsizetype labelBytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  bool ok = file.write("\"[") == 2;
  const QByteArray piece(1024 * 1024, '\xE4');
  for (qsizetype i = 0; ok && i < labelBytes / piece.size(); ++i)
    ok = file.write(piece) == piece.size();
  return ok && file.write("]\"\r\n\"{after}\"\r\n\"F00F\"\r\n\"2\"\r\n") > 0;
}

}  // namespace testutil

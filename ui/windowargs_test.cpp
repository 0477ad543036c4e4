/*
 * Checks the three string helpers of the command line through tables of input and expected output.
 * Each _data function fills the rows for the test slot of the same name, which Qt Test runs once
 * per row and which fetches the columns by name. The last check, of whole argument lists, has no
 * table. windowArguments is not called here.
 */
#include "ui/windowargs.h"

#include <QtTest>

namespace {

class WindowArgsTest : public QObject {
  Q_OBJECT

 private slots:
  void localPaths_data();
  void localPaths();
  void refusedUrls_data();
  void refusedUrls();
  void oneRefusedArgumentRefusesAll();
  void qtOptionsAreLeftToQt_data();
  void qtOptionsAreLeftToQt();
};

void WindowArgsTest::qtOptionsAreLeftToQt_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("left");
  // The program's name stands first in each row because index 0 is kept without being looked at.
  QTest::newRow("none") << QStringList{"sorvane", "a.bin", "d.txt"}
                        << QStringList{"sorvane", "a.bin", "d.txt"};
  // Without '=', the option takes the next argument with it; "offscreen" must not be left over as
  // a file.
  QTest::newRow("platform and its value")
      << QStringList{"sorvane", "-platform", "offscreen", "a.bin"}
      << QStringList{"sorvane", "a.bin"};
  // Mixes the forms in one line: a value after '=', an option without a value and a value that
  // follows. The file between them must survive, which shows that no option skips too far.
  QTest::newRow("style with =, reverse, two dashes")
      << QStringList{"sorvane", "-style=Fusion", "--reverse", "a.bin", "--platform", "xcb"}
      << QStringList{"sorvane", "a.bin"};
  // Unknown options have to stay as well, or the parser could not report them.
  QTest::newRow("program's own options stay")
      << QStringList{"sorvane", "--version", "-h", "--nonsense", "-x"}
      << QStringList{"sorvane", "--version", "-h", "--nonsense", "-x"};
  // Names that would be dropped before "--" are kept after it, and so is the "--".
  QTest::newRow("after -- every argument is a file")
      << QStringList{"sorvane", "--", "-platform", "-reverse"}
      << QStringList{"sorvane", "--", "-platform", "-reverse"};
  QTest::newRow("reverse takes no value")
      << QStringList{"sorvane", "-reverse=1"} << QStringList{"sorvane", "-reverse=1"};
}

void WindowArgsTest::qtOptionsAreLeftToQt() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, left);
  QCOMPARE(ui::withoutQtOptions(arguments), left);
}

void WindowArgsTest::localPaths_data() {
  QTest::addColumn<QString>("argument");
  QTest::addColumn<QString>("path");
  QTest::newRow("plain path") << "/home/u/flash.bin"
                              << "/home/u/flash.bin";
  QTest::newRow("relative path") << "flash.bin"
                                 << "flash.bin";
  // The counterpart of the percent-decoded row: without a scheme, "%20" is part of the name.
  QTest::newRow("percent sign in a plain path") << "/tmp/a%20b.bin"
                                                << "/tmp/a%20b.bin";
  // A colon without "://" makes no URL, though "c" could be a scheme.
  QTest::newRow("colon in a plain path") << "c:flash.bin"
                                         << "c:flash.bin";
  QTest::newRow("file URL") << "file:///home/u/flash.bin"
                            << "/home/u/flash.bin";
  // %2C becomes a comma and %23 a '#'; because the '#' is escaped, it does not start a fragment,
  // which would be refused.
  QTest::newRow("percent-decoded") << "file:///home/u/my%20flash%2C%231.bin"
                                   << "/home/u/my flash,#1.bin";
  // Each letter is two bytes, C3 BC for ü and C3 9F for ß, so this fails if the bytes are decoded
  // one by one.
  QTest::newRow("UTF-8 name") << "file:///tmp/Gr%C3%BC%C3%9Fe.txt"
                              << QString::fromUtf8("/tmp/Grüße.txt");
  QTest::newRow("localhost") << "file://localhost/tmp/flash.bin"
                             << "/tmp/flash.bin";
  QTest::newRow("LOCALHOST, FILE") << "FILE://LOCALHOST/tmp/flash.bin"
                                   << "/tmp/flash.bin";
  QTest::newRow("one slash") << "file:/tmp/flash.bin"
                             << "/tmp/flash.bin";
}

void WindowArgsTest::localPaths() {
  QFETCH(QString, argument);
  QFETCH(QString, path);
  QString error;
  const std::optional<QString> local = ui::localPathOfArgument(argument, error);
  // A failed check returns from the slot and shows the reason, so the next line never dereferences
  // an empty optional.
  QVERIFY2(local, qPrintable(error));
  QCOMPARE(*local, path);
  // On success the error text must be left untouched.
  QCOMPARE(error, QString());
}

void WindowArgsTest::refusedUrls_data() {
  QTest::addColumn<QString>("argument");
  QTest::addColumn<QString>("error");
  QTest::newRow("other host") << "file://server/share/flash.bin"
                              << "not a local file (the URL names the host server)";
  // This URL has a foreign host too; the scheme is checked first, so the message is about the
  // scheme.
  QTest::newRow("http") << "http://example.org/flash.bin"
                        << "not a local file (only file:// URLs name one)";
  QTest::newRow("smb") << "smb://server/share/flash.bin"
                       << "not a local file (only file:// URLs name one)";
  QTest::newRow("query") << "file:///tmp/flash.bin?x=1"
                         << "not a file: the URL has a query or a fragment";
  // The host is empty, which is allowed, and the path is empty as well, so only the last check
  // refuses it.
  QTest::newRow("no path") << "file://"
                           << "the URL names no file";
  QTest::newRow("broken percent") << "file:///tmp/a%zz.bin"
                                  << "not a valid URL";
}

void WindowArgsTest::refusedUrls() {
  QFETCH(QString, argument);
  QFETCH(QString, error);
  QString why;
  QVERIFY(!ui::localPathOfArgument(argument, why));
  // The exact wording is compared, so changing a message in the helper means changing its row.
  QCOMPARE(why, error);
}

void WindowArgsTest::oneRefusedArgumentRefusesAll() {
  QString error;
  const std::optional<QStringList> both =
      ui::localPathsOfArguments({"file:///tmp/f.bin", "/tmp/d.txt"}, error);
  QVERIFY(both);
  QCOMPARE(*both, QStringList({"/tmp/f.bin", "/tmp/d.txt"}));
  // The good path comes first, to show that it is not returned alone when a later argument is
  // refused.
  QVERIFY(!ui::localPathsOfArguments({"/tmp/f.bin", "sftp://host/d.txt"}, error));
  QCOMPARE(error, "sftp://host/d.txt: not a local file (only file:// URLs name one)");
}

}  // namespace

// The helpers work on strings only, so a main without a GUI application is enough and the test
// runs without a display.
QTEST_GUILESS_MAIN(WindowArgsTest)
#include "windowargs_test.moc"

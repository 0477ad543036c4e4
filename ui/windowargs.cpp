/*
 * Turns the raw command line into a list of local paths before the real application object exists.
 * windowArguments makes a short-lived QCoreApplication, strips Qt's options with withoutQtOptions,
 * lets QCommandLineParser judge what is left and passes the positional arguments to
 * localPathsOfArguments, which asks localPathOfArgument about each in turn. The helpers report a
 * refusal through an empty optional and an error text; printing and exiting happen in
 * windowArguments alone.
 */
#include "ui/windowargs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace ui {

std::optional<QString> localPathOfArgument(const QString& argument, QString& error) {
  static const QRegularExpression urlStart(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  // One slash is enough here, so a relative path that begins with "file:/" is read as a URL, while
  // "./file:/x" stays a path.
  const bool fileScheme = argument.startsWith(QStringLiteral("file:/"), Qt::CaseInsensitive);
  // Plain paths leave before any decoding, so a "%20" in a real file name is kept literally.
  if (!fileScheme && !urlStart.match(argument).hasMatch()) return argument;

  // Strict mode makes a broken escape such as "%zz" invalid; the default tolerant mode would
  // repair it and might name a different file.
  const QUrl url(argument, QUrl::StrictMode);
  if (!url.isValid()) {
    error = QStringLiteral("not a valid URL");
    return std::nullopt;
  }
  if (url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) {
    error = QStringLiteral("not a local file (only file:// URLs name one)");
    return std::nullopt;
  }
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
    error = QStringLiteral("not a local file (the URL names the host ") + host + ')';
    return std::nullopt;
  }
  if (url.hasQuery() || url.hasFragment()) {
    error = QStringLiteral("not a file: the URL has a query or a fragment");
    return std::nullopt;
  }
  // The path's bytes as the file system has them: a name that is not UTF-8
  // comes through percent-encoded.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (bytes.isEmpty()) {
    error = QStringLiteral("the URL names no file");
    return std::nullopt;
  }
  return QFile::decodeName(bytes);
}

std::optional<QStringList> localPathsOfArguments(const QStringList& arguments, QString& error) {
  QStringList paths;
  // The first refusal ends the loop and drops the paths gathered so far. error is written only
  // then, so on success it keeps what the caller had in it.
  for (const QString& argument : arguments) {
    QString why;
    std::optional<QString> path = localPathOfArgument(argument, why);
    if (!path) {
      error = argument + QStringLiteral(": ") + why;
      return std::nullopt;
    }
    paths << *path;
  }
  return paths;
}

QStringList withoutQtOptions(const QStringList& arguments) {
  // QGuiApplication's, QApplication's and the X11 platform's options, as
  // their documentation lists them; Qt takes "--name" for "-name" too.
  static const QStringList withValue = {"platform",
                                        "platformpluginpath",
                                        "platformtheme",
                                        "plugin",
                                        "qwindowgeometry",
                                        "qwindowicon",
                                        "qwindowtitle",
                                        "session",
                                        "display",
                                        "geometry",
                                        "name",
                                        "title",
                                        "visual",
                                        "style",
                                        "stylesheet"};
  static const QStringList alone = {"reverse", "widgetcount", "nograb",
                                    "dograb",  "sync",        "testability"};
  QStringList left;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // The "--" itself is kept too, so that the parser also takes what follows as files.
    if (i > 0 && argument == QStringLiteral("--")) {
      // After "--" every argument is a file.
      left << arguments.mid(i);
      break;
    }
    if (i == 0 || !argument.startsWith('-') || argument == QStringLiteral("-")) {
      left << argument;
      continue;
    }
    // One or two dashes are cut off and then any "=value", so "-style=Fusion" and "--style" both
    // compare as "style".
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf('=');
    const bool valueGiven = equals >= 0;
    if (valueGiven) name.truncate(equals);
    // With a value, as in "-reverse=1", the option is not dropped but falls through to the end and
    // is left for the parser to judge.
    if (alone.contains(name) && !valueGiven) continue;
    if (withValue.contains(name)) {
      // For {program, "-platform", "offscreen", "a.bin"}, i goes from 1 to 2 here and the loop
      // moves it on to 3. When the option comes last, i just passes the end. The value is skipped
      // even if it starts with a dash.
      if (!valueGiven) ++i;  // the value follows
      continue;
    }
    if (name.startsWith(QStringLiteral("qmljsdebugger"))) continue;
    left << argument;
  }
  return left;
}

// The number of files is not checked: a third positional argument is returned like the others.
QStringList windowArguments(int argc, char** argv, const QString& description) {
  QCommandLineParser parser;
  parser.setApplicationDescription(description);
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("The fullflash and the detect file to open."),
                               QStringLiteral("[FULLFLASH [DETECTFILE]]"));
  // Local on purpose: Qt allows one application object at a time, and this one is gone when the
  // function returns, so the caller can make its own.
  QCoreApplication parsing(argc, argv);
  const QString program = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
  // Qt's own options are left for the application object made after this.
  if (!parser.parse(withoutQtOptions(QCoreApplication::arguments()))) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(program),
                 qPrintable(parser.errorText()), qPrintable(program));
    std::exit(2);
  }
  // Parsed: process() now only answers --help, --help-all and --version.
  parser.process(withoutQtOptions(QCoreApplication::arguments()));
  QString error;
  const std::optional<QStringList> paths =
      localPathsOfArguments(parser.positionalArguments(), error);
  // error already reads "<url>: <reason>"; only the program's name is put before it.
  if (!paths) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(error));
    std::exit(2);
  }
  return *paths;
}

}  // namespace ui

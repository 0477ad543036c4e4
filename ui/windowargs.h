// The windows' command line: [FULLFLASH [DETECTFILE]], --help, --version and
// Qt's own options (-platform, -style, -reverse, ..., which the application
// object takes); an unknown option ends the program with a message and exit
// code 2, as on the command lines. Parsed under a plain core
// application before the window system is reached, so that --help and
// --version answer on a terminal without a display. A file may also be given
// as a file:// URL, as desktop launchers pass them ("file:///home/a/my%20flash.bin",
// "file://localhost/..."): it stands for the local path it names. A URL of
// another host or another scheme names no file here and is refused.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

// The files named on the command line, URLs turned into paths. A URL that
// names no local file ends the program with "<program>: <url>: <reason>" on
// standard error and exit code 2. REQUIRES: no application object yet; the
// application's name and version are set.
QStringList windowArguments(int argc, char** argv, const QString& description);

// The local path that one argument names: a plain path unchanged, a file URL
// of no host or of "localhost" percent-decoded; nothing for any other URL,
// and error says why. An argument counts as a URL when it begins with a
// scheme and "://", or with "file:/".
std::optional<QString> localPathOfArgument(const QString& argument, QString& error);

// The arguments without Qt's own options and their values ("-platform
// offscreen", "-style=Fusion", "--reverse"), which the application object
// takes for itself: what is left is the program's. arguments[0] is the
// program and stays.
QStringList withoutQtOptions(const QStringList& arguments);

// localPathOfArgument on every argument; nothing when one is refused, and
// error is that argument's "<url>: <reason>".
std::optional<QStringList> localPathsOfArguments(const QStringList& arguments, QString& error);

}  // namespace ui

// The windows' command line: [FULLFLASH [DETECTFILE]], --help, --version; an
// unknown option ends the program with a message. Parsed under a plain core
// application before the window system is reached, so that --help and
// --version answer on a terminal without a display.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// The files named on the command line. REQUIRES: no application object yet;
// the application's name and version are set.
QStringList windowArguments(int argc, char** argv, const QString& description);

}  // namespace ui

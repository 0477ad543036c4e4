/*
 * Turns the raw command line into a list of file names with Qt's parser.
 */
#include "ui/windowargs.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace ui {

QStringList windowArguments(int argc, char** argv, const QString& description) {
  QCommandLineParser parser;
  parser.setApplicationDescription(description);
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("The fullflash and the detect file to open."),
                               QStringLiteral("[FULLFLASH [DETECTFILE]]"));
  // Destroyed on return, which leaves room for the caller's own application object: Qt allows one
  // at a time.
  QCoreApplication parsing(argc, argv);
  parser.process(parsing);  // unknown options, --help and --version end the program here
  // Their number is not checked: no names give an empty list, three give all three.
  return parser.positionalArguments();
}

}  // namespace ui

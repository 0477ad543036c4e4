// sorvane [FULLFLASH [DETECTFILE]]: the picture editor's window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "ui/prompter.h"

int main(int argc, char** argv) {
  QApplication::setOrganizationName(QStringLiteral("Halvex"));
  QApplication::setApplicationName(QStringLiteral("Sorvane"));
  QApplication::setApplicationVersion(editor::programVersion());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Edit the pictures of a fullflash."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("The fullflash and the detect file to open."),
                               QStringLiteral("[FULLFLASH [DETECTFILE]]"));
  // Parsed under a plain core application, before the window system is
  // reached: --help, --version and a wrong option answer on the terminal
  // without needing a display.
  {
    QCoreApplication parsing(argc, argv);
    parser.process(parsing);  // unknown options end the program with a message
  }

  QApplication app(argc, argv);

  // Per-user settings: a normal user cannot write a per-machine store here.
  std::unique_ptr<core::SettingsStore> settings = core::openUserSettings("Halvex", "Sorvane");
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ui::ForwardingPrompter forward;
  editor::MainForm form(forward, *settings);
  ui::QtPrompter prompter(&form, editor::programTitle());
  forward.setTarget(&prompter);
  form.startUp(parser.positionalArguments());
  return app.exec();
}

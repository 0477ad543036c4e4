// quendal [FULLFLASH [DETECTFILE]]: the picture search program's window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "ui/prompter.h"

int main(int argc, char* argv[]) {
  QApplication::setApplicationName(QStringLiteral("Quendal"));
  QApplication::setOrganizationName(QStringLiteral("Mirovex"));
  QApplication::setApplicationVersion(QString::fromUtf8(quendal::kVersion));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Search a fullflash for pictures."));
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

  std::unique_ptr<core::SettingsStore> settings = core::openUserSettings("Mirovex", "Quendal");
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ui::ForwardingPrompter forward;
  quendal::MainForm form(forward, *settings);
  ui::QtPrompter prompter(&form, QString::fromUtf8(quendal::kProgramTitle));
  forward.setTarget(&prompter);
  form.startUp(parser.positionalArguments());
  form.show();
  return app.exec();
}

// The start of a window program, the same for both windows: the names its
// settings are kept under, its command line (--help and --version answer
// before any window), the desktop's language, the per-user settings (in
// memory when the user's store cannot be opened) and the real dialogs,
// which take the window as their parent once it exists.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>

#include "imaging/settingsstore.h"
#include "ui/prompter.h"
#include "ui/translation.h"
#include "ui/windowargs.h"

namespace ui {

struct WindowProgram {
  const char* organization;  // with application: where its settings are kept
  const char* application;
  const char* translation;  // the stem of its translation files
  QString description;      // what --help says it does
};

// Runs the program: Form(prompter, settings) is its window, title the
// caption of its dialogs, and start(form, files) opens the files named on
// the command line. Returns the program's exit code.
template <typename Form, typename Start>
int runWindowProgram(int argc, char** argv, const WindowProgram& program, const QString& title,
                     Start start) {
  QApplication::setOrganizationName(QString::fromLatin1(program.organization));
  QApplication::setApplicationName(QString::fromLatin1(program.application));
  // The version of the whole package (a window's caption keeps its own).
  QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));

  const QStringList files = windowArguments(argc, argv, program.description);

  QApplication app(argc, argv);
  // The desktop's language: German or English throughout.
  installTranslation(app, QString::fromLatin1(program.translation));

  // Per-user settings: a normal user cannot write a per-machine store here.
  std::unique_ptr<core::SettingsStore> settings =
      core::openUserSettings(program.organization, program.application);
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ForwardingPrompter forward;
  Form form(forward, *settings);
  QtPrompter prompter(&form, title);
  forward.setTarget(&prompter);
  start(form, files);
  return app.exec();
}

}  // namespace ui

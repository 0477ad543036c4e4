// Sorvane: sorvane [FULLFLASH [DETECTFILE]]
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "ui/prompter.h"

namespace {

// The window needs its prompter before it exists, and the dialogs want the
// window as their parent: this one forwards to a QtPrompter made afterwards.
class WindowPrompter : public ui::Prompter {
 public:
  void attach(QWidget* window) {
    impl_ = std::make_unique<ui::QtPrompter>(window, editor::programTitle());
  }
  std::optional<QString> askFile(const ui::FileRequest& request) override {
    return impl_->askFile(request);
  }
  ui::Answer message(const QString& text, const QString& title, ui::Icon icon,
                     ui::Buttons buttons, ui::Answer byDefault) override {
    return impl_->message(text, title, icon, buttons, byDefault);
  }

 private:
  std::unique_ptr<ui::QtPrompter> impl_ =
      std::make_unique<ui::QtPrompter>(nullptr, editor::programTitle());
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Halvex"));
  QApplication::setApplicationName(QStringLiteral("Sorvane"));
  QApplication::setApplicationVersion(editor::programVersion());

  QStringList files = QApplication::arguments().mid(1);
  if (!files.isEmpty() &&
      (files[0] == QLatin1String("--help") || files[0] == QLatin1String("-h"))) {
    std::fputs("usage: sorvane [FULLFLASH [DETECTFILE]]\n", stdout);
    return 0;
  }

  // Per-user settings: a normal user cannot write a per-machine store here.
  std::unique_ptr<core::SettingsStore> settings = core::openUserSettings("Halvex", "Sorvane");
  WindowPrompter prompter;
  editor::MainForm form(prompter, *settings);
  prompter.attach(&form);
  form.startUp(files);
  return app.exec();
}

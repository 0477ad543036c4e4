// quendal [FULLFLASH [DETECTFILE]]: the picture search program's window.
#include <QApplication>
#include <QCommandLineParser>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "ui/prompter.h"

namespace {

// The form needs its prompter when it is built, and the prompter's dialogs
// want the form as their parent: this hands the calls on once both exist.
class ForwardingPrompter : public ui::Prompter {
 public:
  void setTarget(ui::Prompter* target) { target_ = target; }
  std::optional<QString> askFile(const ui::FileRequest& request) override {
    return target_ ? target_->askFile(request) : std::nullopt;
  }
  ui::Answer message(const QString& text, const QString& title, ui::Icon icon,
                     ui::Buttons buttons, ui::Answer byDefault) override {
    if (target_) return target_->message(text, title, icon, buttons, byDefault);
    return buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Ok;
  }

 private:
  ui::Prompter* target_ = nullptr;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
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
  parser.process(app);

  std::unique_ptr<core::SettingsStore> settings = core::openUserSettings("Mirovex", "Quendal");
  if (!settings) settings = std::make_unique<core::MemorySettingsStore>();
  ForwardingPrompter forward;
  quendal::MainForm form(forward, *settings);
  ui::QtPrompter prompter(&form, QString::fromUtf8(quendal::kProgramTitle));
  forward.setTarget(&prompter);
  form.startUp(parser.positionalArguments());
  form.show();
  return app.exec();
}

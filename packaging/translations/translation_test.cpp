// The translations of one window (built once for each program): every text
// the window shows at start-up has a translation into the other language, a
// German desktop shows it in German and any other in English, and without a
// translation (the other tests) the texts stay as the code has them.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>
#include <memory>

#include "mainform.h"
#include "settingsstore.h"
#include "ui/scriptedprompter.h"
#include "ui/translation.h"

#if defined(TRANSLATED_EDITOR)
using Form = editor::MainForm;
#else
using Form = quendal::MainForm;
#endif

namespace {

// The texts a user reads in the window and its children.
QStringList shownTexts(QWidget* top) {
  QStringList texts;
  QList<QWidget*> widgets = top->findChildren<QWidget*>();
  widgets.prepend(top);
  for (QWidget* w : widgets) {
    texts << w->windowTitle() << w->toolTip();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w)) texts << box->title();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->placeholderText();
    if (auto* spin = qobject_cast<QSpinBox*>(w)) texts << spin->suffix();
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w); tree && tree->headerItem()) {
      for (int i = 0; i < tree->headerItem()->columnCount(); ++i)
        texts << tree->headerItem()->text(i);
    }
    for (QAction* action : w->actions()) texts << action->text();
  }
  QStringList words;
  QSet<QString> seen;
  for (const QString& text : texts) {
    const QString core = text.trimmed();
    // Numbers, offsets and signs are the same in both languages.
    bool letters = false;
    for (QChar c : core) letters = letters || c.isLetter();
    // The caption: the program's name and its version.
    if (core.contains(QStringLiteral("  -  Version: "))) continue;
    if (!letters || seen.contains(core)) continue;
    seen.insert(core);
    words << core;
  }
  return words;
}

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void languageFromTheLocale() {
    QCOMPARE(ui::translationLanguage(QLocale(QStringLiteral("de_DE"))), QStringLiteral("de"));
    QCOMPARE(ui::translationLanguage(QLocale(QStringLiteral("de_AT"))), QStringLiteral("de"));
    QCOMPARE(ui::translationLanguage(QLocale(QStringLiteral("en_GB"))), QStringLiteral("en"));
    QCOMPARE(ui::translationLanguage(QLocale(QStringLiteral("fr_FR"))), QStringLiteral("en"));
    QCOMPARE(ui::translationLanguage(QLocale::c()), QStringLiteral("en"));
  }

  // Every text has a translation in exactly one direction (a word that is
  // the same in both languages stands in the German one as itself).
  void everyShownTextIsTranslated() {
    QTranslator english, german;
    QVERIFY(english.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "en")));
    QVERIFY(german.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "de")));
    ui::ScriptedPrompter prompter;
    core::MemorySettingsStore settings;
    Form form(prompter, settings);
#if defined(TRANSLATED_EDITOR)
    form.startUp({});
    form.show();
#else
    // The finder, a window of its own, shows an open fullflash.
    QTemporaryDir dir;
    QFile flash(dir.filePath(QStringLiteral("flash.bin")));
    QVERIFY(flash.open(QIODevice::WriteOnly) && flash.resize(4 * 1024 * 1024));
    flash.close();
    form.startUp({flash.fileName()});
    form.show();
    auto* finder = form.findChild<QAbstractButton*>(QStringLiteral("cmdFinderTabs"));
    QVERIFY(finder != nullptr);
    finder->click();
#endif
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible()) texts << shownTexts(top);
    }
    texts.removeDuplicates();
#if !defined(TRANSLATED_EDITOR)
    QVERIFY2(texts.size() > 60, qPrintable(texts.join('|')));
#endif
    // A text made from a template ("top row 0x0 of 0x400000 bytes") counts
    // when the template turns it.
    auto turns = [](QTranslator& translator, const QString& text) {
      const QByteArray source = text.toUtf8();
      if (!translator.translate("texts", source.constData()).isEmpty()) return true;
      QCoreApplication::installTranslator(&translator);
      const bool turned = ui::translatedText(text) != text;
      QCoreApplication::removeTranslator(&translator);
      return turned;
    };
    QStringList missing, twice;
    for (const QString& text : texts) {
      const bool toEnglish = turns(english, text);
      const bool toGerman = turns(german, text);
      if (!toEnglish && !toGerman) missing << text;
      if (toEnglish && toGerman) twice << text;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("no translation: \"" + missing.join("\", \"") + "\""));
    QVERIFY2(twice.isEmpty(), qPrintable("in both: \"" + twice.join("\", \"") + "\""));
    for (QWidget* top : QApplication::topLevelWidgets()) top->close();
  }

  // Installed, a translation reaches every widget when it is shown: the
  // window is then in one language.
  void aTranslatedWindowIsInOneLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("German desktop") << "de";
    QTest::newRow("English desktop") << "en";
  }
  void aTranslatedWindowIsInOneLanguage() {
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), language)));
    QCoreApplication::installTranslator(&translator);
    ui::TextTranslator filter;
    qApp->installEventFilter(&filter);
    ui::ScriptedPrompter prompter;
    core::MemorySettingsStore settings;
    Form form(prompter, settings);
    form.startUp({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // No text is left that the translation would turn: every one is in
    // this language (everyShownTextIsTranslated: each is in one of them).
    QStringList left;
    for (const QString& text : shownTexts(&form)) {
      const QByteArray source = text.toUtf8();
      const QString turned = translator.translate("texts", source.constData());
      if (!turned.isEmpty() && turned != text) left << text;
    }
    // A German window shows "Erkenndatei ..." where the code says "open detect file".
    if (language == "de") {
      const QStringList shown = shownTexts(&form);
      QVERIFY2(!shown.contains(QStringLiteral("open detect file")), qPrintable(shown.join('|')));
      QVERIFY2(shown.filter(QStringLiteral("Erkenndatei")).size() > 0, qPrintable(shown.join('|')));
    }
    qApp->removeEventFilter(&filter);
    QCoreApplication::removeTranslator(&translator);
    QVERIFY2(left.isEmpty(), qPrintable("not translated: \"" + left.join("\", \"") + "\""));
  }

  // A message with a file name in it keeps the name.
  void messagesKeepTheirFileNames() {
    QTranslator english;
    QVERIFY(english.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "en")));
    QCoreApplication::installTranslator(&english);
    const QString asked =
        QString::fromUtf8("Wollen Sie die Datei /tmp/Grüße.txt wirklich überschreiben?");
    const QString shown = ui::translatedText(asked);
    QCoreApplication::removeTranslator(&english);
    QVERIFY2(shown != asked, qPrintable(shown));
    QVERIFY2(shown.contains(QString::fromUtf8("/tmp/Grüße.txt")), qPrintable(shown));
    // Without the translation the source stays.
    QCOMPARE(ui::translatedText(asked), asked);

    // A message that goes on: the rest is translated on its own.
    QTranslator german;
    QVERIFY(german.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "de")));
    QCoreApplication::installTranslator(&english);
    const QString warned = ui::translatedText(
        QString::fromUtf8("Änderungen in /a/b.bin speichen?\n\nThis file is the opened "
                          "fullflash, your backup: Yes writes the pictures into it."));
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(warned, QStringLiteral("Save the changes in /a/b.bin?\n\nThis file is the opened "
                                    "fullflash, your backup: Yes writes the pictures into it."));
#if defined(TRANSLATED_EDITOR)
    QCoreApplication::installTranslator(&german);
    const QString warnedInGerman = ui::translatedText(
        QString::fromUtf8("Änderungen in /a/b.bin speichen?\n\nThis file is the opened "
                          "fullflash, your backup: Yes writes the pictures into it."));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(warnedInGerman,
             QString::fromUtf8("Änderungen in /a/b.bin speichen?\n\nDiese Datei ist das geöffnete "
                               "Fullflash, Ihre Sicherung: Ja schreibt die Bilder hinein."));
#else
    // Several places, each filled with what stood there.
    QCoreApplication::installTranslator(&german);
    const QString band =
        ui::translatedText(QStringLiteral("band 0x1230..0x1247: 6 rows of 4 bytes"));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(band, QStringLiteral("Band 0x1230..0x1247: 6 Zeilen zu 4 Bytes"));
    // The search program's messages and status texts with a name in them.
    QCoreApplication::installTranslator(&german);
    const QString refused = ui::translatedText(
        QStringLiteral("The picture /tmp/a b.bmp could not be read: the file ends early"));
    const QString added =
        ui::translatedText(QStringLiteral("\"Picture at 0x10\" added to the group \"Found\""));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(refused, QStringLiteral("Das Bild /tmp/a b.bmp konnte nicht gelesen werden: the file "
                                     "ends early"));
    QCOMPARE(added, QString::fromUtf8("\"Picture at 0x10\" zur Gruppe \"Found\" hinzugefügt"));
#endif
  }
};

}  // namespace

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"

// The translations of one window (built once for each program): every text
// the window shows at start-up has a translation into the other language, a
// German desktop shows it in German and any other in English, and without a
// translation (the other tests) the texts stay as the code has them.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "imaging/settingsstore.h"
#include "testing/scriptedprompter.h"
#include "ui/translation.h"
#if defined(TRANSLATED_EDITOR)
#include "editor/mainform.h"
#include "editor/workbench.h"
#include "testing/editorwindowtest.h"
#else
#include "search/finderwindow.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#endif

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
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      texts << edit->placeholderText();
      if (edit->isReadOnly()) texts << edit->text();
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w)) texts << spin->suffix();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && plain->isReadOnly())
      texts << plain->toPlainText();
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w); tree && tree->headerItem()) {
      for (int i = 0; i < tree->headerItem()->columnCount(); ++i)
        texts << tree->headerItem()->text(i);
      // The items' tips (their labels come from the detect file).
      for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->toolTip(0);
    }
    for (QAction* action : w->actions()) texts << action->text();
    // The items of a list, a tree or a table, but for those that are the
    // user's (the detect file's labels, the fullflash's text), and the
    // headers that a model gives.
    if (auto* view = qobject_cast<QAbstractItemView*>(w);
        view && view->model() && !qobject_cast<QHeaderView*>(w) &&
        !view->property("keepItemTexts").toBool()) {
      const QAbstractItemModel* model = view->model();
      std::function<void(const QModelIndex&)> items = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r)
          for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex index = model->index(r, c, parent);
            texts << index.data().toString();
            if (c == 0) items(index);
          }
      };
      items(QModelIndex());
    }
    if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
      for (int c = 0; c < header->model()->columnCount(); ++c)
        texts << header->model()->headerData(c, header->orientation()).toString();
    }
  }
  QStringList words;
  QSet<QString> seen;
  for (const QString& text : texts) {
    const QString core = text.trimmed();
    // Numbers, offsets and signs are the same in both languages.
    bool letters = false;
    for (QChar c : core) letters = letters || c.isLetter();
    // Offsets and bytes in hex are numbers too ("0x1000; 0FF0F00F").
    static const QRegularExpression hex(
        QStringLiteral("^(0x[0-9A-Fa-f]+|[0-9A-F]+)([;, ]+(0x[0-9A-Fa-f]+|[0-9A-F]+))*$"));
    if (hex.match(core).hasMatch()) continue;
    // A file's path is the user's.
    if (core.contains(QDir::tempPath())) {
      static const QRegularExpression path(QStringLiteral("^[^ ]*$"));
      if (path.match(core).hasMatch()) continue;
    }
    // The caption: the program's name and its version.
    if (core.contains(QStringLiteral("  -  Version: "))) continue;
    if (!letters || seen.contains(core)) continue;
    seen.insert(core);
    words << core;
  }
  return words;
}

// The texts of the visible windows (menus included).
QStringList textsOfTheWindows() {
  QStringList texts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible()) texts << shownTexts(top);
  }
  texts.removeDuplicates();
  return texts;
}

// What the prompter showed: the messages, their titles and the titles of
// the file dialogs.
QStringList promptedTexts(const ui::ScriptedPrompter& prompter) {
  QStringList texts;
  for (const auto& shown : prompter.shown()) {
    texts << shown.text << shown.title << shown.file.title << shown.element.title;
  }
  QStringList words;
  for (const QString& text : texts) {
    bool letters = false;
    for (QChar c : text) letters = letters || c.isLetter();
    if (letters && !words.contains(text.trimmed())) words << text.trimmed();
  }
  return words;
}

// A text made from a template ("top row 0x0 of 0x400000 bytes") counts when
// the template turns it.
bool turns(QTranslator& translator, const QString& text) {
  const QByteArray source = text.toUtf8();
  if (!translator.translate("texts", source.constData()).isEmpty()) return true;
  QCoreApplication::installTranslator(&translator);
  const bool turned = ui::translatedText(text) != text;
  QCoreApplication::removeTranslator(&translator);
  return turned;
}

// The texts that have no translation, or one in both directions (a word that
// is the same in both languages stands in the German one as itself); empty
// when each has exactly one.
QString untranslated(const QStringList& texts) {
  QTranslator english, german;
  if (!english.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "en")) ||
      !german.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "de")))
    return QStringLiteral("the translations are not packed");
  QStringList missing, twice;
  for (const QString& text : texts) {
    const bool toEnglish = turns(english, text);
    const bool toGerman = turns(german, text);
    if (!toEnglish && !toGerman) missing << text;
    if (toEnglish && toGerman) twice << text;
  }
  // The test's own message is cut short: each text whole on a line of its own.
  for (const QString& text : missing) qInfo().noquote() << "no translation:" << text;
  for (const QString& text : twice) qInfo().noquote() << "in both:" << text;
  QString out;
  if (!missing.isEmpty()) out += "no translation: \"" + missing.join("\", \"") + "\"\n";
  if (!twice.isEmpty()) out += "in both: \"" + twice.join("\", \"") + "\"";
  return out;
}

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setQuitOnLastWindowClosed(false);
  }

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
    const QString wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    for (QWidget* top : QApplication::topLevelWidgets()) top->close();
  }

#if defined(TRANSLATED_EDITOR)
  // The texts of the flows past start-up: the questions and messages of
  // searching and saving with nothing open, of edits not applied, of a save
  // file that was not made from the fullflash, the workbench, the element's
  // menu and the tip of its mark of a change.
  void theFlowsTextsAreTranslated() {
    using namespace wintest;
    QStringList texts;
    {
      // Nothing open.
      Window w;
      w.start();
      for (const char* button : {"cmdSavenow", "cmdSaveAllPics", "cmdLoadAllPics"}) w.click(button);
      texts << textsOfTheWindows() << promptedTexts(w.prompter);
    }
    QTemporaryDir dir;
    const Fixture files = makeFixture(dir.path());
    {
      // A save file that was not made from this fullflash.
      writeFlash(dir.filePath("other.bin"), 1024);
      Window w;
      w.settings.values["SaveFile"] = dir.filePath("other.bin").toStdString();
      w.start({files.flash, files.detect});
      QTRY_COMPARE(w.picture(2), core::kPictureFound);
      w.clickNode(2);
      w.click("cmd_invert");
      w.click("cmdSavenow");
      texts << textsOfTheWindows() << promptedTexts(w.prompter);
      w.prompter.clearShown();
      w.form->close();
      texts << promptedTexts(w.prompter);
    }
    {
      // Save All, then Load All with a picture gone and one cut off, then
      // "..." with the cut-off picture.
      Window w;
      w.start({files.flash, files.detect});
      QTRY_COMPARE(w.picture(2), core::kPictureFound);
      const QString folder = dir.filePath("pictures/");
      QVERIFY(QDir().mkpath(folder));
      w.prompter.pushFile(folder + "wird ignoriert");
      w.prompter.pushAnswer(ui::Answer::Yes);
      w.click("cmdSaveAllPics");
      texts << textsOfTheWindows();
      QVERIFY(QFile::remove(folder + "3.bmp"));
      QFile cut(folder + "2.bmp");
      QVERIFY(cut.open(QIODevice::ReadWrite) && cut.resize(40));
      cut.close();
      w.prompter.pushFile(folder + "x");
      w.click("cmdLoadAllPics");
      texts << textsOfTheWindows();
      w.clickNode(2);
      w.prompter.pushFile(folder + "2.bmp");
      w.click("cmdOpenPicture");
      texts << textsOfTheWindows() << promptedTexts(w.prompter);
    }
    {
      // A near match: its tip and status, its menu, its acceptance.
      QByteArray listed = patternBytes(40, 3);
      const QByteArray inFlash = listed;
      listed[5] = char(listed[5] ^ 0x01);
      writeFlash(dir.filePath("near.bin"), k4MiB, {{ 0x2A8017, inFlash }});
      writeDetectFile(dir.filePath("near.txt"),
                      {{ "Logos",
                         {
                           { "Alpha",
                             listed.toHex().toUpper(),
                             4 }
                         } }});
      Window w;
      w.start({dir.filePath("near.bin"), dir.filePath("near.txt")});
      QTRY_VERIFY(!w.form->busy());
      QCOMPARE(w.picture(2), core::kPictureNear);
      w.clickNode(2);
      texts << textsOfTheWindows();
      auto* tree = w.get<QTreeWidget>("TreeView1");
      contextClick(tree->viewport(), tree->visualItemRect(w.form->nodeItem(2)).center());
      QMenu* menu = nullptr;
      QVERIFY(QTest::qWaitFor([&] {
        menu = w.form->findChild<QMenu*>("nodeMenu");
        return menu != nullptr && menu->isVisible();
      }));
      texts << textsOfTheWindows();
      keyClick(menu, Qt::Key_Escape);
      QTRY_VERIFY(!w.form->findChild<QMenu*>("nodeMenu"));
      w.activate();
      w.click("cmdAcceptNear");
      QCOMPARE(w.picture(2), core::kPictureFound);
      texts << textsOfTheWindows() << promptedTexts(w.prompter);
    }
    Window w;
    w.start({files.flash, files.detect});
    QTRY_COMPARE(w.picture(2), core::kPictureFound);
    texts << textsOfTheWindows();
    // The workbench with an edit not applied, the save's question about it.
    w.clickNode(2);
    w.click("cmdEditPicture");
    QWidget* bench = w.form->workbenchOf(2);
    QVERIFY(bench && QTest::qWaitForWindowExposed(bench));
    keyClick(bench, Qt::Key_I);
    texts << textsOfTheWindows();
    w.activate();
    w.click("cmdSavenow");
    // The element's menu, and its mark of a change.
    w.activate();
    w.clickNode(3);
    w.click("cmd_invert");
    auto* tree = w.get<QTreeWidget>("TreeView1");
    contextClick(tree->viewport(), tree->visualItemRect(w.form->nodeItem(3)).center());
    QMenu* menu = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
      menu = w.form->findChild<QMenu*>("nodeMenu");
      return menu != nullptr && menu->isVisible();
    }));
    texts << textsOfTheWindows();
    QVERIFY2(texts.contains(QString::fromLatin1(editor::kChangedMarkTip)),
             qPrintable(texts.join('|')));
    keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!w.form->findChild<QMenu*>("nodeMenu"));
    // Closing the workbench and the window, each question cancelled.
    closeByX(bench);
    w.prompter.pushAnswer(ui::Answer::Discard);
    w.form->close();
    texts << promptedTexts(w.prompter);
    texts.removeDuplicates();
    // The flows came where they should.
    for (const char* shown :
         {"edits not applied", "was not saved from the opened fullflash", "The workbench of",
          "Die geänderten Bilder", "Änderungen in", "The picture has edits that are not applied",
          "before saving", "How to change the pictures", "mirror |", "Not loaded from",
          "the picture is left", "bit differs", "accept near match"})
      QVERIFY2(!texts.filter(QString::fromUtf8(shown)).isEmpty(), shown);
    // The elements' labels (a workbench's title) come from the detect file.
    for (const char* label : {"Logos", "Alpha", "Beta", "More", "Gamma"})
      texts.removeAll(QString::fromLatin1(label));
    const QString wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
#endif

#if !defined(TRANSLATED_EDITOR)
  // The texts of the flows past start-up: the finder without a fullflash, a
  // visual search to the end of the file, the hex search with and without
  // a fullflash, and the finder's band, its new element, its save and its
  // three panels.
  void theFlowsTextsAreTranslated() {
    namespace q = quendal::testing;
    QStringList texts;
    {
      q::WindowFixture f;
      f.make();
      QVERIFY(f.page(0));
      QVERIFY(f.clickOn("cmdFinder"));
      // The hex search without a fullflash: "noch nicht gesucht" each.
      QVERIFY(f.page(4));
      f.line("txtSearchText")->setText("ab");
      QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
      QVERIFY(f.clickOn("cmdtxtSuchen"));
      texts << textsOfTheWindows() << promptedTexts(f.prompter);
    }
    {
      // Rows of 2 bytes, 3 more than the strip shows, and "ab" in them.
      q::WindowFixture f;
      f.make();
      QByteArray bytes;
      for (int r = 0; r < q::kH + 3; ++r) bytes += QByteArray(1, char(r >> 8)) + char(r & 0xFF);
      bytes.replace(0x100, 2, "ab");
      QVERIFY(f.openFlash(f.write("flash.bin", bytes)));
      QVERIFY(f.page(0));
      f.line("txtZeilenumbruch")->setText("2");
      q::runSearch(f);
      QVERIFY(f.page(4));
      f.line("txtSearchText")->setText("ab");
      QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
      QVERIFY(f.clickOn("cmdtxtSuchen"));
      texts << textsOfTheWindows() << promptedTexts(f.prompter);
    }
    // The finder over a picture, a text one code higher and two rings.
    q::WindowFixture f;
    QByteArray bytes(0x10000, '\0');
    bytes.replace(0x1230, 8, QByteArray::fromHex("3C3C3C3CFF0000FF"));
    bytes.replace(0x3001, 4, QByteArray("Nfov"));
    const QString detect = f.write("detect.txt", q::detectFile({"[Icons]", "{Old}", "00FF", "2"}));
    f.make({f.write("flash.bin", bytes), detect});
    QVERIFY(f.clickOn("cmdFinderTabs"));
    quendal::FinderWindow* window = f.form->finderWindow();
    QVERIFY(window && q::becomesActive(window));
    window->setRowWidth(4);
    window->selectRegion(0x1230, 4, 2);
    auto* add = window->findChild<QPushButton*>("finderAddElement");
    f.prompter.pushAcceptProposal();
    QVERIFY(q::click(add));
    texts << textsOfTheWindows();
    // Again: the band is a known element now.
    QVERIFY(q::click(add));
    QVERIFY(q::becomesActive(window));
    QVERIFY(q::pressKey(Qt::Key_S, Qt::ControlModifier));
    texts << textsOfTheWindows();
    auto* tabs = window->findChild<QTabWidget*>("finderPanels");
    QVERIFY(tabs);
    // The text under every shift.
    auto* textPanel = window->findChild<QWidget*>("finderTextPanel");
    QVERIFY(textPanel && q::showPage(tabs, tabs->indexOf(textPanel)));
    auto* text = textPanel->findChild<QLineEdit*>("textHitsText");
    QVERIFY(q::typeInto(text, QStringLiteral("Menu")));
    QTRY_VERIFY(textPanel->findChild<QTreeView*>("textHitsList")->model()->rowCount() == 1);
    texts << textsOfTheWindows();
    // The width of a band.
    auto* widthPanel = window->findChild<QWidget*>("finderWidthPanel");
    QVERIFY(widthPanel && q::showPage(tabs, tabs->indexOf(widthPanel)));
    window->selectRegion(0x1230, 16, 2);
    QVERIFY(q::click(widthPanel->findChild<QPushButton*>("btnGuessWidth")));
    texts << textsOfTheWindows();
    // Places like the band: a band too short, then one with its place.
    auto* similarPanel = window->findChild<QWidget*>("finderSimilarPanel");
    QVERIFY(similarPanel && q::showPage(tabs, tabs->indexOf(similarPanel)));
    auto* findSimilar = similarPanel->findChild<QPushButton*>("btnFindSimilar");
    window->selectRegion(0x1230, 4, 1);
    QVERIFY(q::click(findSimilar));
    texts << textsOfTheWindows();
    window->selectRegion(0x1230, 4, 2);
    QVERIFY(q::click(findSimilar));
    QTRY_VERIFY(findSimilar->isEnabled());  // the search has ended
    texts << textsOfTheWindows();
    // The pictures of the file.
    auto* picturesPanel = window->findChild<QWidget*>("finderPicturesPanel");
    QVERIFY(picturesPanel && q::showPage(tabs, tabs->indexOf(picturesPanel)));
    QVERIFY(q::click(picturesPanel->findChild<QPushButton*>("cmdFindPictures")));
    auto* status = picturesPanel->findChild<QLabel*>("lblFindPictures");
    QTRY_VERIFY(status->text().contains(QStringLiteral("region")));
    // The detect file's tree: its menu on a group and on an element, the
    // question before a group goes, the title of an element's dialog.
    QVERIFY(q::activate(f.form.get()));
    QVERIFY(f.page(1));
    auto menuOn = [&](const char* label, const char* action) {
      QTreeWidget* tree = f.tree();
      QTreeWidgetItem* item = q::itemByText(tree, QString::fromLatin1(label));
      QVERIFY(item);
      tree->scrollToItem(item);
      const QPoint at = tree->visualItemRect(item).center();
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
      QApplication::sendEvent(tree->viewport(), &event);
      auto* menu = f.get<QMenu>("TreeView1Menu");
      QVERIFY(menu && menu->isVisible());
      texts << textsOfTheWindows();
      auto* entry = menu->findChild<QAction*>(QString::fromLatin1(action));
      QVERIFY(entry && entry->isEnabled());
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
      QTRY_VERIFY(!menu->isVisible());
      f.form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    };
    menuOn("Icons", "mnuDeleteGroup");
    menuOn("Old", "mnuEdit");
    texts << textsOfTheWindows() << promptedTexts(f.prompter);
    {
      // The program's own dialogs: a new element's and an element's.
      q::WindowFixture g;
      g.makeWithDialogs({g.write("flash.bin", bytes),
                         g.write("detect.txt", q::detectFile({"[Icons]", "{Old}", "00FF", "2"}))});
      QVERIFY(g.clickOn("cmdFinderTabs"));
      quendal::FinderWindow* finder = g.form->finderWindow();
      QVERIFY(finder && q::becomesActive(finder));
      finder->selectRegion(0x1230, 4, 2);
      int dialogs = 0;
      auto look = [&](QWidget* dialog) {
        ++dialogs;
        QStringList shown = shownTexts(dialog);
        // Qt's own buttons come in the desktop's language from Qt's translations.
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
          for (QAbstractButton* button : box->buttons())
            if (box->standardButton(button) != QDialogButtonBox::NoButton)
              shown.removeAll(button->text());
        texts << shown;
        if (!q::pressKey(Qt::Key_Escape)) dialog->close();
      };
      q::whenDialogShows(look);
      QVERIFY(q::click(finder->findChild<QPushButton*>("finderAddElement")));
      QVERIFY(q::activate(g.form.get()));
      QVERIFY(g.page(1));
      QTreeWidgetItem* old = q::itemByText(g.tree(), QStringLiteral("Old"));
      QVERIFY(old);
      g.tree()->setCurrentItem(old);
      q::whenDialogShows(look);
      QMetaObject::invokeMethod(g.form->findChild<QAction*>("mnuEdit"), &QAction::trigger);
      QCOMPARE(dialogs, 2);
    }
    texts.removeDuplicates();
    // The flows came where they should.
    for (const char* shown :
         {"Group:", "Newline after:", "add as element", "Delete the group", "edit Old",
          "No fullflash is open", "noch nicht gesucht", "Dateieinde erreicht", "ja, Offset",
          "added to the group", "is the known element", "saved to", "1 hit", "a band of", "0 bits",
          "shift", "bytes  ", "region"})
      QVERIFY2(!texts.filter(QString::fromUtf8(shown)).isEmpty(), shown);
    // The detect file's labels and the band's proposed name (the user's).
    for (const char* label : {"Icons", "Old", "Found", "Picture at 0x1230"})
      texts.removeAll(QString::fromLatin1(label));
    const QString wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
#endif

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

  // A translated text fits where its source fits, at the window's design
  // size: a label's line, a wrapped label's lines, a button's text, the tab
  // bar's titles.
  void translatedTextsFitAtTheDesignSize_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("German desktop") << "de";
    QTest::newRow("English desktop") << "en";
  }
  void translatedTextsFitAtTheDesignSize() {
    QFETCH(QString, language);
    // What each widget needs for its text, by its place among the window's
    // widgets, and the room it has.
    struct Need {
      QString text;
      bool fits = true;
    };
    auto measure = [](QWidget* top, std::vector<Need>& out) {
      for (QWidget* w : top->findChildren<QWidget*>()) {
        Need need;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisibleTo(top)) {
          need.text = label->text();
          const QRect room = label->contentsRect();
          const int wanted = label->wordWrap() ? label->heightForWidth(room.width())
                                               : label->fontMetrics().horizontalAdvance(need.text);
          const int has = label->wordWrap() ? room.height() : room.width();
          need.fits = wanted <= has;
          need.text += QStringLiteral(" (%1 of %2)").arg(wanted).arg(has);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w);
                   button && button->isVisibleTo(top) && !button->text().isEmpty()) {
          need.fits = button->sizeHint().width() <= button->width();
          need.text =
              button->text() +
              QStringLiteral(" (%1 of %2)").arg(button->sizeHint().width()).arg(button->width());
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w); tabs && tabs->isVisibleTo(top)) {
          for (int i = 0; i < tabs->count(); ++i) need.text += tabs->tabText(i) + '|';
          need.fits = tabs->tabBar()->sizeHint().width() <= tabs->width();
        }
        out.push_back(need);
      }
    };
    // Every page of the window's tabs in turn.
    auto needs = [&](QWidget* top) {
      std::vector<Need> out;
      measure(top, out);
      for (QTabWidget* tabs : top->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
          tabs->setCurrentIndex(i);
          QCoreApplication::processEvents();
          measure(tabs->widget(i), out);
        }
        tabs->setCurrentIndex(shown);
      }
      return out;
    };
    ui::ScriptedPrompter prompter;
    core::MemorySettingsStore settings;
    Form source(prompter, settings);
    source.startUp({});
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    const std::vector<Need> sourceNeeds = needs(&source);
    source.close();

    QTranslator translator;
    QVERIFY(translator.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), language)));
    QCoreApplication::installTranslator(&translator);
    ui::TextTranslator filter;
    qApp->installEventFilter(&filter);
    Form form(prompter, settings);
    form.startUp({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::vector<Need> translatedNeeds = needs(&form);
    qApp->removeEventFilter(&filter);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(translatedNeeds.size(), sourceNeeds.size());
    QStringList cut;
    for (size_t i = 0; i < sourceNeeds.size(); ++i) {
      if (sourceNeeds[i].fits && !translatedNeeds[i].fits)
        cut << sourceNeeds[i].text + QStringLiteral(" -> ") + translatedNeeds[i].text;
    }
    QVERIFY2(cut.isEmpty(), qPrintable("cut off: \"" + cut.join("\", \"") + "\""));
  }

#if defined(TRANSLATED_EDITOR)
  // A path box without a file shows so in German, and still means that
  // there is none: a save asks for a fullflash first.
  void aTranslatedEmptyPathBoxStillMeansNoFile() {
    QTranslator german;
    QVERIFY(german.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "de")));
    QCoreApplication::installTranslator(&german);
    ui::TextTranslator filter;
    qApp->installEventFilter(&filter);
    wintest::Window w;
    w.start();
    const QString fullflash = w.text("txtFullflashFile");
    const QString saveFile = w.text("txtSaveFile");
    w.click("cmdSavenow");
    const auto shown = w.prompter.shown();
    qApp->removeEventFilter(&filter);
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(fullflash, QString::fromUtf8("keine Datei geöffnet"));
    QCOMPARE(saveFile, QString::fromUtf8("keine Datei geöffnet"));
    // One message, and no file dialog.
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].kind, ui::ScriptedPrompter::Shown::Message);
    QCOMPARE(shown[0].text, QStringLiteral("No fullflash is open: open one with \"open "
                                           "fullflash\" before saving."));
  }
#endif

  // An item's tip (the mark of a change) and a read-only text (the help
  // page) are translated too.
  void tipsAndReadOnlyTexts() {
    QTranslator translator;
    const bool editor = QStringLiteral(TRANSLATED_PROGRAM) == QStringLiteral("sorvane");
    QVERIFY(translator.load(ui::translationFile(QStringLiteral(TRANSLATED_PROGRAM), "de")));
    QCoreApplication::installTranslator(&translator);
    ui::TextTranslator filter;
    qApp->installEventFilter(&filter);
    const QString source = editor ? QStringLiteral("pen") : QStringLiteral("search");
    const QString german = translator.translate("texts", source.toUtf8().constData());
    QVERIFY(!german.isEmpty() && german != source);
    QTreeWidget tree;
    auto* item = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Alpha")));
    item->setToolTip(0, source);
    QPlainTextEdit help;
    help.setReadOnly(true);
    help.setPlainText(source + QStringLiteral("\n"));
    QPlainTextEdit typed;
    typed.setPlainText(source);
    // A list's items are drawn translated, but for a list of the user's.
    QListWidget list, users;
    list.addItem(source);
    users.addItem(source);
    ui::keepItemTexts(&users);
    list.show();
    users.show();
    tree.show();
    help.show();
    typed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const QPoint at = tree.visualItemRect(item).center();
    QHelpEvent asked(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &asked);
    const QString tip = QToolTip::text();
    auto drawnBy = [](QListWidget& view) {
      auto* delegate = qobject_cast<QStyledItemDelegate*>(view.itemDelegate());
      return delegate ? delegate->displayText(view.item(0)->text(), QLocale()) : QString();
    };
    const QString drawn = drawnBy(list);
    const QString drawnAsItIs = drawnBy(users);
    QToolTip::hideText();
    qApp->removeEventFilter(&filter);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(tip, german);
    QCOMPARE(drawn, german);
    QCOMPARE(drawnAsItIs, source);
    QCOMPARE(list.item(0)->text(), source);  // the item itself stays
    QCOMPARE(help.toPlainText(), german + QStringLiteral("\n"));
    // What a user types stays as typed.
    QCOMPARE(typed.toPlainText(), source);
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
    // Load All's box: its count, its folder, and a line for each picture
    // with the reason.
    QCoreApplication::installTranslator(&german);
    const QString loadAll = ui::translatedText(QStringLiteral(
        "Load All: 1 of 3 pictures loaded, 1 missing, 1 refused.\n\nNot loaded from /p/:\nAlpha "
        "(2.bmp): cannot read picture: the file is cut off (40 of 150 bytes)\nBeta (3.bmp): file "
        "not found"));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(loadAll, QStringLiteral(
                          "Einlesen: 1 von 3 Bildern geladen, 1 fehlend, 1 abgelehnt.\n\nNicht "
                          "geladen aus /p/:\nAlpha (2.bmp): Bild nicht lesbar: die Datei ist "
                          "abgeschnitten (40 von 150 Bytes)\nBeta (3.bmp): Datei nicht gefunden"));
    // A refused save: the reason, then the question.
    QCoreApplication::installTranslator(&german);
    const QString refused = ui::translatedText(
        QStringLiteral("/a/c.bin was not saved from the opened fullflash /a/b.bin: the two differ "
                       "at 0x10, outside the pictures. It is left as it was.\n\nSave a fresh copy "
                       "of the opened fullflash with the pictures under another name?"));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(refused, QString::fromUtf8(
                          "/a/c.bin wurde nicht aus dem geöffneten Fullflash /a/b.bin gespeichert: "
                          "Die beiden unterscheiden sich bei 0x10, außerhalb der Bilder. Sie "
                          "bleibt, wie sie war.\n\nEine neue Kopie des geöffneten Fullflash mit "
                          "den Bildern unter einem anderen Namen speichern?"));
    // A near match's place and bits.
    QCoreApplication::installTranslator(&german);
    const QString near = ui::translatedText(QStringLiteral("near 0x2A8017, 3 bits differ"));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(near, QStringLiteral("Beinahe-Treffer bei 0x2A8017, 3 Bits weichen ab"));
    // A place that holds a text of its own takes its translation; the rest
    // after blank lines is a template again.
    QCoreApplication::installTranslator(&german);
    const QString lost = ui::translatedText(QString::fromUtf8(
        "After the search, \"Alpha\" is no longer found in the fullflash, so the workbench cannot "
        "apply edits to it: the workbench closes.\n\nCopy the edited picture of \"Alpha\" to the "
        "clipboard first, to paste it elsewhere?"));
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(lost, QString::fromUtf8("Nach der Suche ist \"Alpha\" nicht mehr im Fullflash zu "
                                     "finden, darum kann die Werkbank keine Änderungen daran "
                                     "übernehmen: die Werkbank schließt.\n\nDas bearbeitete Bild "
                                     "von \"Alpha\" erst in die Zwischenablage kopieren, um es "
                                     "anderswo einzufügen?"));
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

// The windows' texts in the desktop's language. The texts in the code are the
// source: the German texts the windows were specified with and the programs'
// own English ones, side by side. A translation (translations/<program>_<lang>.ts,
// built into a .qm and packed into the program) gives each text in the other
// language: <program>_en turns the German texts into English, <program>_de
// the English ones into German. The windows' code is left as it is: the
// texts are translated where they reach the user, by an event filter of the
// application that translates a widget's texts when it is shown or drawn
// (message boxes and file dialogs included). Without an installed
// translation (the tests) every text stays the source.
#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

class QAbstractItemView;
class QApplication;
class QWidget;

namespace ui {

// The language whose translation a locale asks for: "de" for German, "en"
// for any other (the windows' English).
QString translationLanguage(const QLocale& locale);

// The resource path of a program's translation: ":/i18n/<program>_<lang>.qm".
QString translationFile(const QString& program, const QString& language);

// Loads the program's translation for the locale and installs it, with the
// event filter that applies it to every widget. False when there is none.
bool installTranslation(QApplication& app, const QString& program,
                        const QLocale& locale = QLocale::system());

// A text in the installed translations: the whole text; else the text
// without its leading and trailing blanks, which are kept; else a text that
// one of the templates of the texts with a file name or a number in them
// matches ("Wollen Sie die Datei %1 wirklich überschreiben?"), its places
// filled with what stood there (itself translated where the translations
// know it) and its %R with the rest, translated. The text itself when none
// is known.
QString translatedText(const QString& text);

// Keeps the items of a view as they are: they are the user's (the labels of
// a detect file).
void keepItemTexts(QAbstractItemView* view);

// Translates the texts of a widget that a user reads: a label's, a
// button's, a group box's title, a window title, tool tips, place holders,
// a spin box's unit, a read-only text box's text (one line or several: the
// program's, never the user's), tab titles, list and tree
// headers, menu entries, the items of a list, a tree or a table (drawn
// translated, unless keepItemTexts or the view has a delegate of its own).
// Children too when withChildren.
void translateWidget(QWidget* widget, bool withChildren);

// The event filter: a widget's texts are translated when it is shown, and a
// label's, a button's, a group box's or a read-only box's again before it is
// drawn (texts set while the window is open); the tip of an item in a list or a tree when it
// is asked for.
class TextTranslator : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui

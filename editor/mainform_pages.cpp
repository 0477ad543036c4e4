// The three plain pages of Sorvane's window: "flash counter" (not available
// yet), "setup" (check boxes that the handlers read and the settings keep)
// and "help".
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "editor/mainform.h"
#include "ui/formbuilder.h"

namespace editor {

namespace {

// Adjacent literals are joined without a separator, so a sentence that runs on needs its space
// before the closing quote and a new paragraph its own \n. Captions quoted here, such as "Autoscan
// for the elements", are typed by hand and must be changed together with the builders that set
// them.
const char kHelpText[] =
    "How to change the pictures of your phone:\n"
    "\n"
    "- First make a full backup of the phone's flash memory with a flash-reading tool. Its manual "
    "explains how to connect the phone and read the whole flash into one file. Keep that file "
    "safe: it is your way back.\n"
    "- Load the backup with \"open fullflash\".\n"
    "- Get a detect file for your phone model and load it with \"open detect file\". The German "
    "ones are called \"Erkennfile.txt\"; you can use them without knowing the language. You can "
    "build your own detect file with Quendal, the picture search program, and current detect "
    "files are shared in the modders' forums.\n"
    "- Search the pictures: automatically, with \"Autoscan for the elements\" on the page "
    "\"setup\", or with the \"Search\" button.\n"
    "- Save a picture with \"save bmp\", edit it in any paint program, and load it back with "
    "\"...\". \"Save All\" and \"Load All\" do the same for all pictures at once through a "
    "folder.\n"
    "- To draw a picture pixel by pixel, select a found element and double-click it, press "
    "Return or click \"edit...\": its workbench opens. The left mouse button draws black, the "
    "right one white; P pen, L line, R rectangle, B fill, S select, I invert, H and V mirror, "
    "Ctrl+Z undo, Ctrl+plus and Ctrl+minus zoom; hold C (or Shift+C) to compare with the "
    "fullflash. \"Apply\" (Ctrl+Return) writes the picture into the element: only applied "
    "pictures are saved, and a save asks about edits not applied yet.\n"
    "- An element shown in bold with a red dot differs from the opened fullflash. A save to "
    "another file leaves the opened fullflash as it was, so the mark stays; \"revert\" in the "
    "element's context menu brings back the fullflash's picture.\n"
    "- When you are done, save the new fullflash with \"save file as...\" under a new name, so "
    "that your first file stays as a backup.\n"
    "- Compute the new checksum of the flash image with a checksum tool: the phone will not start "
    "with a wrong one.\n"
    "- Write the firmware back into the phone with the flash-reading tool.\n";

}  // namespace

void MainForm::buildFlashCounterPage(const ui::FormBuilder& page) {
  QLabel* Label1 = page.label("Label1", QStringLiteral("not available at the moment"),
                              QRect(120, 2160, 8535, 255));
  Label1->setAlignment(Qt::AlignCenter);
  // palette() gives a read-only reference, so a copy is changed and set again. Only WindowText,
  // the role a label draws its text with, turns grey; the other roles stay as they were.
  QPalette p = Label1->palette();
  p.setColor(QPalette::WindowText, Qt::gray);
  Label1->setPalette(p);
}

// The boxes are kept in members because the opening and search handlers read them, so this page
// must be built before the first of those runs. The tops go down in steps of 480, from 600 to
// 2520.
void MainForm::buildSetupPage(const ui::FormBuilder& page) {
  // SearchElements asks for both isEnabled() and the check mark, so disabling this box turns the
  // inverse retry off even while it stays checked.
  chkSearchInvers = page.checkBox("chkSearchInvers",
                                  QStringLiteral("Search for invers elements too (may be slower)"),
                                  QRect(240, 600, 2295, 495));
  // Read at the moment a file is chosen and passed on as the autoscan argument; the search then
  // follows only if both files exist.
  chkAutoScan = page.checkBox("chkAutoScan", QStringLiteral("Autoscan for the elements"),
                              QRect(240, 1080, 2175, 495));
  chkHexData =
      page.checkBox("chkHexData", QStringLiteral("View Hex Data"), QRect(240, 1560, 2295, 495));
  chkShowStatus =
      page.checkBox("chkShowStatus", QStringLiteral("Show Status"), QRect(240, 2040, 2055, 495));
  chkFastPrint = page.checkBox(
      "chkFastPrint", QStringLiteral("print pictures faster (may cause problems with win98)"),
      QRect(240, 2520, 2295, 495));
}

void MainForm::buildHelpPage(const ui::FormBuilder& page) {
  auto* txt_help = page.make<QPlainTextEdit>("txt_help", QRect(120, 480, 8535, 3975));
  txt_help->setReadOnly(true);
  txt_help->setFrameShape(QFrame::NoFrame);
  // A bar that is always there keeps the wrapping width the same whether or not the text
  // overflows.
  txt_help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette p = txt_help->palette();
  // Base is the role that fills a text field's background. Taking the widget's own Button colour
  // makes the field blend with the page under whatever theme is active, and setColor without a
  // group applies it to the disabled state too.
  p.setColor(QPalette::Base, p.color(QPalette::Button));
  txt_help->setPalette(p);
  // Set as plain text, so the quotes and signs in the help are never read as markup.
  txt_help->setPlainText(QString::fromUtf8(kHelpText));
}

}  // namespace editor

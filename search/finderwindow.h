// The finder: a window of its own beside Quendal's MainForm that shows the
// open fullflash (mapped read-only) in a FinderView with a scroll bar over
// the whole file, the top row's offset, the row width and the zoom, and the
// hover text. A click copies the row's offset into the visual search's
// offset box; a dragged band can be added to the detect editor's tree as an
// element ("add as element..."), copied as hex, trimmed of blank rows, and
// the detect file saved (Ctrl+S). Ctrl+G goes to an offset typed in hex, or
// in decimal after a "#", which then starts the top row. Further panels (width guess, picture
// finding, text hits) are added in the side column by addPanel. One per MainForm, which opens it
// and tells it about another fullflash; what the finder asks of it goes through FinderHost.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/flashfile.h"
#include "search/finderhost.h"
#include "search/finderlogic.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSpinBox;
class QTabWidget;

namespace core {
class ElementTable;
class NodeTree;
}  // namespace core

namespace ui {
class Prompter;
}

namespace quendal {

class FinderView;
class PicturesPanel;
class TextHitsPanel;
class WidthGuessPanel;

// The group the first "add as element..." proposes.
inline constexpr char kFinderDefaultGroup[] = "Found";

class FinderWindow : public QWidget {
  Q_OBJECT

 public:
  // A top-level window, owned by owner when given (closed and destroyed
  // with it).
  FinderWindow(FinderHost& host, ui::Prompter& prompter, QWidget* owner = nullptr);
  ~FinderWindow() override;
  FinderWindow(const FinderWindow&) = delete;
  FinderWindow& operator=(const FinderWindow&) = delete;

  // Maps the fullflash and shows it from its start; a file that cannot be
  // mapped is reported in a message box and leaves the view empty. False
  // then.
  bool openFlash(const QString& path);
  const QString& flashPath() const { return path_; }
  // The mapped bytes (empty when none).
  std::span<const uint8_t> flashBytes() const;

  // Scrolls so that offset is in view, in the top row (at the view's
  // alignment).
  void showOffset(quint64 offset);
  // The row width in bytes, 1..256 (clamped).
  void setRowWidth(int bytes);
  // Applies the width, puts the region's first row at the top of the view
  // and selects its rows as the band.
  void selectRegion(quint64 offset, int width, int rows);
  // The band's bytes, or the rows in view when no band is selected.
  std::vector<uint8_t> regionBytes() const;
  // The known elements' bytes, tinted in the view.
  void setKnownRanges(std::vector<KnownRange> ranges);
  // Tints the elements of a detect file's table and tree (the search
  // program's rows) where the one-pass multi search finds them in the
  // shown fullflash.
  void setKnownElements(const core::ElementTable& table, const core::NodeTree& tree);
  // Adds a panel to the side column, under the band's buttons.
  void addPanel(QWidget* panel, const QString& title);

  FinderView* view() const { return view_; }
  // The group that "add as element..." proposes next.
  QString proposedGroup() const;

 signals:
  // Another fullflash is shown (path empty: none).
  void flashOpened(const QString& path);
  // The band was selected, changed or dropped.
  void bandChanged();

 private:
  // The window's parts in the order they are made (which is also the tab
  // order): the labels; the bar of width, zoom and go-to boxes; the view in
  // its area beside the scroll bar; the band's box and the panels at the
  // side. Then what the view's signals and the controls do.
  void build();
  void buildLabels();
  QHBoxLayout* buildControlBar();
  QHBoxLayout* buildDrawing();
  QWidget* buildSide();
  void connectView();
  void connectControls();
  void updateControls();  // the buttons and the labels from the state
  void updateScrollBar();
  void scrollBarMoved(int value);
  void goToTyped();
  void addAsElement();
  // After a dialog: the finder is the active window again, the view has the
  // focus (a dialog's parent is not always given the focus back).
  void takeFocusBack();
  // The view is at least as wide as a row, so that the area scrolls it.
  void fitViewToRows();
  void copyHex();
  void trimBand();
  void saveDetectFile();
  // The panels that come with the window, and what their choices do.
  void addOwnPanels();
  void addSimilarPanel();
  void showTextHit(quint64 offset, int length);

  FinderHost& host_;
  ui::Prompter& prompter_;
  // Shared with the picture scans that still read it after the finder has
  // moved on to another fullflash.
  std::shared_ptr<core::MappedFile> file_;
  QString path_;
  QString lastGroup_;
  bool settingScrollBar_ = false;
  bool applyingGuess_ = false;  // a width from the width panel is applied

  FinderView* view_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QLabel* topLabel_ = nullptr;
  QLabel* hoverLabel_ = nullptr;
  QLabel* bandLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QScrollArea* viewArea_ = nullptr;
  QSpinBox* widthBox_ = nullptr;
  QSpinBox* zoomBox_ = nullptr;
  QLineEdit* goTo_ = nullptr;
  QPushButton* addElement_ = nullptr;
  QPushButton* copyHex_ = nullptr;
  QPushButton* trim_ = nullptr;
  QPushButton* save_ = nullptr;
  QTabWidget* panels_ = nullptr;
  PicturesPanel* picturesPanel_ = nullptr;
  TextHitsPanel* textPanel_ = nullptr;
  WidthGuessPanel* widthPanel_ = nullptr;
};

}  // namespace quendal

// Return and Enter on a list: they choose its current item, as a click does.
// The panels take the keys themselves rather than through itemActivated,
// which would also fire on a double-click, after the click has chosen
// already.
#pragma once

#include <functional>

class QEvent;
class QWidget;

namespace ui {

// Whether event is a press of Return or Enter (of the keypad too).
bool isReturnPress(const QEvent* event);

// From now on Return and Enter pressed on widget call chosen() and go no
// further; every other event reaches the widget as before. The filter is a
// child of the widget and lives as long as it.
void chooseOnReturn(QWidget* widget, std::function<void()> chosen);

}  // namespace ui

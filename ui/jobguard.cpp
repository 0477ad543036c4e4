#include "ui/jobguard.h"

#include <QCoreApplication>

namespace ui {

bool JobGuard::Run::pump() const {
  QCoreApplication::processEvents();
  return !stopped();
}

}  // namespace ui

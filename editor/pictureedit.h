// One undo step of the workbench: a frame's picture set from before to
// after, through the function that sets it (and shows it).
#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>

#include "editor/picture.h"

namespace editor {

class PictureEdit : public QUndoCommand {
 public:
  PictureEdit(std::function<void(const Picture&)> set, const QString& text, Picture before,
              Picture after)
      : QUndoCommand(text),
        set_(std::move(set)),
        before_(std::move(before)),
        after_(std::move(after)) {}
  void redo() override { set_(after_); }
  void undo() override { set_(before_); }

 private:
  std::function<void(const Picture&)> set_;
  Picture before_, after_;
};

}  // namespace editor

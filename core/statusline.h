// StatusSink: where a long job writes its status-line texts ("searching
// elements...", "saving ...", "ok"), by the editor's rule: an overwrite
// replaces the line, anything else is appended to it. The window shows them
// in its status line, the command line prints them; the job's progress and
// cancelling go through a core::Progress, not through here.
#pragma once

#include <string>

namespace core {

class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void addStatus(const std::string& text, bool overwrite) = 0;
};

// A status line kept as text by the editor's rule, for the command line and
// tests.
class TextStatusLine : public StatusSink {
 public:
  void addStatus(const std::string& text, bool overwrite) override {
    text_ = overwrite ? text : text_ + text;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace core

// The verdicts every fault case shares: the case ran, nothing in the
// target's folder changed (same names, same bytes: no temporary file, no
// companion detect file), and the last message box names the files and the
// cause.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <ostream>

#include "testing/faultsupport.h"

namespace faults {

// Ends the test when the case could not run; fails it when its set-up broke.
#define FAULT_CASE_RAN(seen)                                                   \
  do {                                                                         \
    if ((seen).skipped) GTEST_SKIP() << (seen).skipReason.toStdString();       \
    ASSERT_TRUE((seen).problems.isEmpty()) << (seen).describe().toStdString(); \
  } while (false)

inline void PrintTo(Fault fault, std::ostream* out) { *out << faultName(fault); }

inline void expectFolderUnchanged(const Seen& seen) {
  EXPECT_TRUE(seen.after.files == seen.before.files) << seen.describe().toStdString();
}

// The last box is an OK box that names every text of mustName and the cause
// (when the fault has a fixed one).
inline void expectReported(const Seen& seen, const QStringList& mustName, const QString& cause) {
  ASSERT_FALSE(seen.boxes.empty()) << seen.describe().toStdString();
  const Box& box = seen.boxes.back();
  EXPECT_EQ(box.buttons, ui::Buttons::Ok) << box.text.toStdString();
  for (const QString& name : mustName) {
    EXPECT_TRUE(box.text.contains(name))
        << "no '" << name.toStdString() << "' in " << box.text.toStdString();
  }
  if (!cause.isEmpty()) {
    EXPECT_TRUE(box.text.contains(cause))
        << "no '" << cause.toStdString() << "' in " << box.text.toStdString();
  }
}

}  // namespace faults

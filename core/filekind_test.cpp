#include "core/filekind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/detectfile.h"
#include "testing/files.h"
#include "testing/tempdir.h"

namespace core {
namespace {

using testing_support::noiseBytes;
using testing_support::utf16Bytes;
using testing_support::writeFile;

const std::string kWritten = "\"[Logos]\"\r\n\"{Alpha}\"\r\n\"F00F0FF0\"\r\n\"2\"\r\n";

struct KindCase {
  const char* name;
  std::string bytes;
  FileKind kind;
};

TEST(KindOfBytes, DetectFilesByTheirRecordsFullflashesOtherwise) {
  std::string flash(4 * 1024 * 1024, '\0');
  flash.replace(0x1000, kWritten.size(), kWritten);  // a detect file's text inside a fullflash
  std::string erased(kKindProbeBytes, '\xFF');       // no NUL within the probe, and no record
  std::string lateRecord(kKindProbeBytes, ' ');
  lateRecord += "\n[Late]\r\n";  // the record starts past the probe
  const KindCase cases[] = {
      {"written form", kWritten, FileKind::DetectFile},
      {"bare fields", "[Logos]\n{Alpha}\nF00F\n2\n", FileKind::DetectFile},
      {"commas", "[Logos],{Alpha},F00F,2", FileKind::DetectFile},
      {"indented, blank in the quotes", "\t  \"  [Logos]\"\r\n", FileKind::DetectFile},
      {"a heading line first", "Detect file of my phone\r\n\"[Logos]\"\r\n", FileKind::DetectFile},
      {"utf-8 mark", "\xEF\xBB\xBF" + kWritten, FileKind::DetectFile},
      {"latin-1 label", "\"[Gr\xFC\xDF\x65]\"\r\n", FileKind::DetectFile},
      {"end-of-file mark", kWritten + "\x1A", FileKind::DetectFile},
      {"utf-16 little-endian", utf16Bytes(u"\"[Logos]\"\r\n\"{\u00C4}\"\r\n", false),
       FileKind::DetectFile},
      {"utf-16 big-endian", utf16Bytes(u"[Logos]\r\n", true), FileKind::DetectFile},
      {"empty", "", FileKind::Empty},
      {"fullflash of zeros with text inside", flash, FileKind::Fullflash},
      {"erased flash", erased, FileKind::Fullflash},
      {"noise", noiseBytes(8192, 3), FileKind::Fullflash},
      {"text without a record", "just some notes\r\nabout [things]\r\n", FileKind::Fullflash},
      {"a record after a NUL", std::string("[Logos]\r\n\0", 10), FileKind::Fullflash},
      {"a record after a control byte", "\x01\n[Logos]\r\n", FileKind::Fullflash},
      {"utf-16 with a NUL character", utf16Bytes(std::u16string(u"[Logos]\r\n") + u'\0', false),
       FileKind::Fullflash},
      {"a bracket only inside a field", "\"x[Logos]\"\r\n", FileKind::Fullflash},
      {"record past the probe", lateRecord, FileKind::Fullflash},
  };
  for (const KindCase& c : cases) EXPECT_EQ(kindOfBytes(c.bytes), c.kind) << c.name;
}

TEST(KindOfBytes, WhatTheWriterWritesIsADetectFile) {
  ElementTable table;
  NodeTree tree;
  ASSERT_TRUE(
      parseDetectFile(kWritten + "\"[More]\"\r\n", DetectVariant::Editor, table, tree).ok());
  EXPECT_EQ(kindOfBytes(formatDetectFile(table, tree, DetectVariant::Editor)),
            FileKind::DetectFile);
}

TEST(ClassifyFile, KindsOfFilesAndWhatIsNoFile) {
  testing_support::TempDir dir;
  const std::string detect = writeFile(dir.path() + "/flash.bin", kWritten);  // the name misleads
  const std::string flash = writeFile(dir.path() + "/detect.txt", std::string(70000, '\0'));
  const std::string empty = writeFile(dir.path() + "/empty.txt", "");
  EXPECT_EQ(classifyFile(detect).kind, FileKind::DetectFile);
  EXPECT_EQ(classifyFile(flash).kind, FileKind::Fullflash);
  EXPECT_EQ(classifyFile(empty).kind, FileKind::Empty);

  const FileClass folder = classifyFile(dir.path());
  EXPECT_EQ(folder.kind, FileKind::Folder);
  EXPECT_EQ(folder.reason, "Is a directory");
  const FileClass missing = classifyFile(dir.path() + "/gone.bin");
  EXPECT_EQ(missing.kind, FileKind::Unreadable);
  EXPECT_EQ(missing.reason, "No such file or directory");

  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(classifyFile(fifo).kind, FileKind::Folder);  // not a regular file; never waits
  EXPECT_EQ(classifyFile(fifo).reason, "not a regular file");
}

TEST(PlanDrop, OneOfEachOrARefusal) {
  testing_support::TempDir dir;
  const std::string detect = writeFile(dir.path() + "/a.bin", kWritten);
  const std::string detect2 = writeFile(dir.path() + "/b.txt", kWritten);
  const std::string flash = writeFile(dir.path() + "/c.txt", std::string(1024, '\0'));
  const std::string flash2 = writeFile(dir.path() + "/d.bin", std::string(1024, '\0'));
  const std::string empty = writeFile(dir.path() + "/e.bin", "");
  const std::string gone = dir.path() + "/gone.bin";

  DropPlan plan = planDrop({{detect}, {flash}});
  EXPECT_EQ(plan.fullflash, flash);
  EXPECT_EQ(plan.detectFile, detect);
  EXPECT_EQ(plan.refusal, "");
  plan = planDrop({{flash}});
  EXPECT_EQ(plan.fullflash, flash);
  EXPECT_FALSE(plan.detectFile);
  plan = planDrop({{detect}});
  EXPECT_FALSE(plan.fullflash);
  EXPECT_EQ(plan.detectFile, detect);

  struct Refused {
    const char* name;
    std::vector<DroppedItem> items;
    std::string refusal;
  };
  const Refused refused[] = {
      {"nothing", {}, "Nothing that was dropped names a file."},
      {"three",
       {{detect}, {flash}, {flash2}},
       "3 files were dropped; drop a fullflash, a detect file or one of each."},
      {"two fullflashes", {{flash}, {flash2}}, "Two fullflashes were dropped; drop one at a time."},
      {"two detect files",
       {{detect}, {detect2}},
       "Two detect files were dropped; drop one at a time."},
      {"remote",
       {{"https://example.org/flash.bin", false}},
       "https://example.org/flash.bin is not a file on this computer; only local files can be "
       "opened."},
      {"empty beside a good one",
       {{flash}, {empty}},
       empty + " is empty: it is neither a fullflash nor a detect file."},
      {"folder",
       {{dir.path()}},
       dir.path() + " is not a file (Is a directory); drop a fullflash or a detect file."},
      {"missing", {{gone}}, gone + " cannot be read: No such file or directory."},
  };
  for (const Refused& r : refused) {
    plan = planDrop(r.items);
    EXPECT_EQ(plan.refusal, r.refusal) << r.name;
    EXPECT_FALSE(plan.fullflash) << r.name;
    EXPECT_FALSE(plan.detectFile) << r.name;
  }
}

}  // namespace
}  // namespace core

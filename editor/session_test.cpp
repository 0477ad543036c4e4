#include "editor/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/elementsearch.h"
#include "core/mathconv.h"
#include "editor/editorlogic.h"
#include "imaging/imageio.h"
#include "imaging/surface.h"
#include "testing/files.h"
#include "testing/tempdir.h"

namespace {

using testing_support::TempDir;

// Written whole; a write that fails stops the test.
void writeFile(const std::string& path, const std::string& bytes) {
  testing_support::writeFile(path, bytes);
  ASSERT_EQ(testing_support::readFile(path), bytes) << path;
}

using testing_support::noiseBytes;
using testing_support::readFile;

// A fullflash of noise and a detect file: group "Logos" (node 1) holding
// "found" (node 2, 2 bytes x 4 rows, at kOffset in the fullflash), "absent"
// (node 3, nowhere in it) and "no width" (node 4, no bytes, 0 bytes per row).
// Whether a drawing went through and drew a picture.
bool drew(const editor::DrawResult& r) { return r.ok() && *r == editor::Drawn::Picture; }

class SessionTest : public ::testing::Test {
 protected:
  static constexpr size_t kOffset = 0x100;

  void SetUp() override {
    flash = noiseBytes(64 * 1024, 1);
    flashPath = dir.file("flash.bin");
    writeFile(flashPath, flash);
    found = flash.substr(kOffset, 8);
    detectPath = dir.file("pictures.txt");
    std::string text;
    for (const std::string& line :
         {std::string("[Logos]"), std::string("{found}"), core::bytesToHex(found), std::string("2"),
          std::string("{absent}"), core::bytesToHex(noiseBytes(6, 2)), std::string("3"),
          std::string("{no width}"), std::string(), std::string("0")})
      text += "\"" + line + "\"\r\n";
    writeFile(detectPath, text);
    const core::Status read = session.openDetectFile(detectPath);
    ASSERT_TRUE(read.ok()) << read.message();
    ASSERT_EQ(session.tree().count(), 4);
  }

  const std::string& hex(int node) const { return session.table().row(node).strErkennung; }

  // The fullflash with the bytes of hex at kOffset.
  std::string flashWith(const std::string& pictureHex) const {
    std::string image = flash;
    image.replace(kOffset, pictureHex.size() / 2, core::hexToBytes(pictureHex));
    return image;
  }

  TempDir dir;
  std::string flash;
  std::string flashPath;
  std::string found;
  std::string detectPath;
  editor::Session session;
  core::TextStatusLine status;
};

TEST(SessionRules, OnlyFourAndSixMebibytesOpenWithoutAQuestion) {
  struct Case {
    std::optional<uint64_t> length;
    bool asks;
  };
  const uint64_t mib = 1024 * 1024;
  for (const Case& c : {Case{4 * mib, false}, Case{6 * mib, false}, Case{4 * mib - 1, true},
                        Case{4 * mib + 1, true}, Case{5 * mib, true}, Case{8 * mib, true},
                        Case{0, true}, Case{std::nullopt, true}}) {
    EXPECT_EQ(editor::Session::sizeNeedsQuestion(c.length), c.asks)
        << (c.length ? std::to_string(*c.length) : "no length");
  }
}

TEST_F(SessionTest, OnlyAnExistingFullflashIsPatchedInPlace) {
  ASSERT_EQ(::symlink(flashPath.c_str(), dir.file("link.bin").c_str()), 0);
  writeFile(dir.file("other.bin"), flash);
  struct Case {
    std::string target;
    bool exists;
    bool isFullflash;
    editor::SaveMode mode;
  };
  for (const Case& c : {
           Case{flashPath, true, true, editor::SaveMode::PatchInPlace},
           Case{dir.file("link.bin"), true, true, editor::SaveMode::PatchInPlace},
           // Its name, in other letters, but no file there: a fresh copy.
           Case{dir.file("FLASH.BIN"), false, true, editor::SaveMode::Copy},
           Case{dir.file("other.bin"), true, false, editor::SaveMode::Copy},
           Case{dir.file("new.bin"), false, false, editor::SaveMode::Copy},
       }) {
    const editor::Session::SaveTarget target = editor::Session::saveTarget(c.target, flashPath);
    EXPECT_EQ(target.exists, c.exists) << c.target;
    EXPECT_EQ(target.isFullflash, c.isFullflash) << c.target;
    EXPECT_EQ(target.mode(), c.mode) << c.target;
  }
}

TEST_F(SessionTest, InvertChangesOnlyAnElement) {
  const std::string before = hex(2);
  for (int node : {0, 1, 5, core::kMaxRows + 1}) {
    EXPECT_FALSE(session.invert(node)) << node;
    EXPECT_FALSE(session.changed()) << node;
  }
  ASSERT_TRUE(session.invert(2));
  EXPECT_TRUE(session.changed());
  std::string inverted;
  for (char c : found) inverted.push_back(static_cast<char>(255 - static_cast<unsigned char>(c)));
  EXPECT_EQ(hex(2), core::bytesToHex(inverted));
  session.markUnchanged();
  EXPECT_FALSE(session.changed());
  ASSERT_TRUE(session.invert(2));
  EXPECT_EQ(hex(2), before);
}

TEST_F(SessionTest, ReplaceFromPictureTakesTheBitmapOrKeepsTheOwnPicture) {
  // The element's own picture as a bitmap, then the element inverted: taking
  // the bitmap brings the bytes back.
  core::Surface box;
  ASSERT_TRUE(drew(session.drawPicture(2, /*fast=*/true, box)));
  const std::string bitmap = dir.file("found.bmp");
  ASSERT_TRUE(
      core::saveBitmap(box, box.width(), box.height(), QString::fromStdString(bitmap)).ok());
  const std::string original = hex(2);
  ASSERT_TRUE(session.invert(2));
  session.markUnchanged();
  ASSERT_TRUE(session.replaceFromPicture(2, bitmap, true, box, core::kWhite));
  EXPECT_EQ(hex(2), original);
  EXPECT_TRUE(session.changed());
  EXPECT_EQ(box.width(), 16);
  EXPECT_EQ(box.height(), 4);

  // A file that is no picture: the element keeps its picture, even with
  // another one in the box.
  session.markUnchanged();
  const std::string text = dir.file("not-a-picture.bmp");
  writeFile(text, "no picture here");
  ASSERT_TRUE(drew(session.drawPicture(3, true, box)));
  ASSERT_TRUE(session.replaceFromPicture(2, text, true, box, core::kWhite));
  EXPECT_EQ(hex(2), original);
  EXPECT_TRUE(session.changed());

  // No usable width, or no element node: nothing changes.
  session.markUnchanged();
  const std::string noWidth = hex(4);
  EXPECT_FALSE(session.replaceFromPicture(4, bitmap, true, box, core::kWhite));
  EXPECT_FALSE(session.replaceFromPicture(5, bitmap, true, box, core::kWhite));
  EXPECT_EQ(hex(4), noWidth);
  EXPECT_FALSE(session.changed());
}

TEST_F(SessionTest, SaveRefusesAFullflashChangedSinceTheSearch) {
  ASSERT_TRUE(session.multiSearchElements(flashPath, status).ok());
  ASSERT_EQ(session.tree().node(2).picture, core::kPictureFound);
  ASSERT_EQ(session.tree().node(3).picture, core::kPictureNotFound);
  ASSERT_TRUE(session.invert(2));

  // Another program puts a new file in its place: the offsets found may not
  // describe it.
  const std::string replacement = dir.file("replacement.bin");
  writeFile(replacement, flash);
  ASSERT_EQ(std::rename(replacement.c_str(), flashPath.c_str()), 0);
  const std::string copy = dir.file("copy.bin");
  const editor::SaveResult refused = session.save(flashPath, copy, editor::SaveMode::Copy, status);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().code(), core::StatusCode::Error);
  EXPECT_NE(refused.status().message().find("has changed since it was searched"), std::string::npos)
      << refused.status().message();
  EXPECT_FALSE(std::ifstream(copy).good());
  EXPECT_TRUE(session.changed());

  // Searched again (for the picture as the fullflash holds it), it saves;
  // the changes count as saved.
  ASSERT_TRUE(session.invert(2));
  ASSERT_TRUE(session.multiSearchElements(flashPath, status).ok());
  ASSERT_EQ(session.tree().node(2).picture, core::kPictureFound);
  ASSERT_TRUE(session.invert(2));
  const editor::SaveResult saved = session.save(flashPath, copy, editor::SaveMode::Copy, status);
  ASSERT_TRUE(saved.ok() && !saved->nothingToSave) << saved.status().message();
  EXPECT_TRUE(readFile(copy) == flashWith(hex(2)));
  EXPECT_FALSE(session.changed());
}

TEST_F(SessionTest, SaveOntoTheSearchedFullflashLetsLaterSavesStartFromIt) {
  ASSERT_TRUE(session.searchElements(flashPath, /*invers=*/false, status).ok());
  ASSERT_EQ(session.tree().node(2).picture, core::kPictureFound);
  ASSERT_TRUE(session.invert(2));
  const std::string inverted = hex(2);
  const editor::SaveResult inPlace =
      session.save(flashPath, flashPath, editor::SaveMode::PatchInPlace, status);
  ASSERT_TRUE(inPlace.ok() && !inPlace->nothingToSave) << inPlace.status().message();
  EXPECT_TRUE(readFile(flashPath) == flashWith(inverted));

  // The fullflash now holds the saved pictures: a save from it goes on.
  ASSERT_TRUE(session.invert(2));
  const std::string copy = dir.file("copy.bin");
  const editor::SaveResult saved = session.save(flashPath, copy, editor::SaveMode::Copy, status);
  ASSERT_TRUE(saved.ok() && !saved->nothingToSave) << saved.status().message();
  EXPECT_TRUE(readFile(copy) == flash);
}

TEST_F(SessionTest, LoadAllCountsAsAChangeOnlyWhenAPictureCameIn) {
  const std::string folder = dir.file("pictures") + "/";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  core::Surface box;
  const editor::LoadAllReport none = session.loadAll(folder, box, status);
  EXPECT_EQ(none.loaded, 0);
  EXPECT_FALSE(session.changed());

  // Node 2's picture as 2.bmp, loaded into the element after it was inverted.
  ASSERT_TRUE(drew(session.drawPicture(2, true, box)));
  ASSERT_TRUE(
      core::saveBitmap(box, box.width(), box.height(), QString::fromStdString(folder + "2.bmp"))
          .ok());
  const std::string original = hex(2);
  ASSERT_TRUE(session.invert(2));
  session.markUnchanged();
  const editor::LoadAllReport loaded = session.loadAll(folder, box, status);
  EXPECT_EQ(loaded.loaded, 1);
  EXPECT_EQ(hex(2), original);
  EXPECT_TRUE(session.changed());
}

// A near element: 20 bytes of the fullflash with one bit changed. The
// search marks it near (NearShare 0: not found); Save All writes its own
// picture as it does a not found one's; accepting takes the fullflash's
// bytes and counts as a change, and taking it back restores all of it.
TEST(SessionNear, SearchMarksSaveAllWritesAcceptAndTakeBack) {
  TempDir dir;
  const std::string flash = noiseBytes(64 * 1024, 3);
  const std::string flashPath = dir.file("flash.bin");
  writeFile(flashPath, flash);
  std::string listed = flash.substr(0x200, 20);
  listed[7] = static_cast<char>(listed[7] ^ 0x10);
  const std::string detectPath = dir.file("near.txt");
  std::string text;
  for (const std::string& line :
       {std::string("[G]"), std::string("{changed}"), core::bytesToHex(listed), std::string("4")})
    text += "\"" + line + "\"\r\n";
  writeFile(detectPath, text);

  for (const int share : {0, 10}) {
    editor::Session session;
    session.setNearShare(share);
    ASSERT_TRUE(session.openDetectFile(detectPath).ok());
    core::TextStatusLine status;
    ASSERT_TRUE(session.multiSearchElements(flashPath, status).ok());
    if (share == 0) {
      EXPECT_EQ(session.tree().node(2).picture, core::kPictureNotFound);
      EXPECT_FALSE(session.nearMatch(2));
      continue;
    }
    EXPECT_EQ(session.tree().node(2).picture, core::kPictureNear);
    EXPECT_EQ(session.nearMatch(2), (core::NearMatch{0x200, 1, 1}));
    EXPECT_EQ(session.nearBytes(2), flash.substr(0x200, 20));

    const std::string folder = dir.file("out") + "/";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    core::Surface box;
    ASSERT_TRUE(session.saveAll(folder, detectPath, true, box, status).ok());
    EXPECT_TRUE(std::filesystem::exists(folder + "2.bmp"));

    const core::DetectEntry before = session.table().row(2);
    const std::optional<editor::Session::AcceptedNear> accepted = session.acceptNear(2);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(session.tree().node(2).picture, core::kPictureFound);
    EXPECT_EQ(session.table().row(2).strErkennung, core::bytesToHex(flash.substr(0x200, 20)));
    EXPECT_EQ(session.table().row(2).strGefunden, "0x200");
    EXPECT_EQ(session.searchedBytes(2), flash.substr(0x200, 20));
    EXPECT_TRUE(session.changed());
    EXPECT_FALSE(session.acceptNear(2));  // accepted once

    session.undoAcceptNear(*accepted);
    EXPECT_EQ(session.table().row(2), before);
    EXPECT_EQ(session.tree().node(2).picture, core::kPictureNear);
    EXPECT_EQ(session.nearMatch(2), (core::NearMatch{0x200, 1, 1}));
    EXPECT_FALSE(session.searchedBytes(2));
    EXPECT_FALSE(session.changed());
  }
}

}  // namespace

namespace {

// A group of three same-sized frames (nodes 2-4, the middle one not in the
// fullflash), a wider picture (node 5), and a second group whose frame has
// the same size (node 7): frames stay within their group and their size.
class SessionFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flash = noiseBytes(16 * 1024, 3);
    flashPath = dir.file("flash.bin");
    writeFile(flashPath, flash);
    const std::string detectPath = dir.file("frames.txt");
    std::string text;
    auto add = [&](const std::string& line) { text += "\"" + line + "\"\r\n"; };
    auto element = [&](const std::string& label, const std::string& bytes, int width) {
      add("{" + label + "}");
      add(core::bytesToHex(bytes));
      add(std::to_string(width));
    };
    add("[Spinner]");
    element("one", flash.substr(0x100, 4), 2);
    element("lost", noiseBytes(4, 9), 2);
    element("three", flash.substr(0x300, 4), 2);
    element("wide", flash.substr(0x400, 4), 4);
    add("[Other]");
    element("alike", flash.substr(0x500, 4), 2);
    writeFile(detectPath, text);
    ASSERT_TRUE(session.openDetectFile(detectPath).ok());
    ASSERT_EQ(session.tree().count(), 7);
    ASSERT_TRUE(session.multiSearchElements(flashPath, status).ok());
    ASSERT_EQ(session.tree().node(2).picture, core::kPictureFound);
    ASSERT_EQ(session.tree().node(3).picture, core::kPictureNotFound);
  }

  TempDir dir;
  std::string flash, flashPath;
  editor::Session session;
  core::TextStatusLine status;
};

TEST_F(SessionFramesTest, ElementBytesSetRevertAndChanged) {
  EXPECT_EQ(session.elementBytes(2), flash.substr(0x100, 4));
  EXPECT_EQ(session.searchedBytes(2), flash.substr(0x100, 4));
  EXPECT_FALSE(session.elementBytes(1));   // a group
  EXPECT_FALSE(session.searchedBytes(3));  // not found
  EXPECT_FALSE(session.elementChanged(2));

  // Only a found element takes bytes, and only as many as its picture has.
  EXPECT_FALSE(session.setElementBytes(3, "abcd"));
  EXPECT_FALSE(session.setElementBytes(1, "abcd"));
  EXPECT_FALSE(session.setElementBytes(2, "abc"));
  EXPECT_FALSE(session.setElementBytes(2, "abcde"));
  EXPECT_FALSE(session.changed());
  ASSERT_TRUE(session.setElementBytes(2, std::string("\x00\xFF\x10\x01", 4)));
  EXPECT_EQ(session.table().row(2).strErkennung, "00FF1001");
  EXPECT_TRUE(session.changed());
  EXPECT_TRUE(session.elementChanged(2));
  EXPECT_FALSE(session.elementChanged(4));

  // Revert gives back what the fullflash held, also after a save cleared
  // the changed flag.
  session.markUnchanged();
  ASSERT_TRUE(session.revert(2));
  EXPECT_EQ(session.elementBytes(2), flash.substr(0x100, 4));
  EXPECT_FALSE(session.elementChanged(2));
  EXPECT_TRUE(session.changed());
  EXPECT_FALSE(session.revert(2));  // nothing left to revert
  EXPECT_FALSE(session.revert(3));
}

TEST_F(SessionFramesTest, ChangedElementsMarksEveryChangedNodeAtOnce) {
  EXPECT_EQ(session.changedElements(), std::vector<bool>(7, false));
  ASSERT_TRUE(session.setElementBytes(2, std::string("\x00\xFF\x10\x01", 4)));
  ASSERT_TRUE(session.invert(4));
  ASSERT_TRUE(session.invert(7));
  ASSERT_TRUE(session.invert(7));  // back to the fullflash's bytes
  const std::vector<bool> changed = session.changedElements();
  EXPECT_EQ(changed, (std::vector<bool>{false, true, false, true, false, false, false}));
  for (int node = 1; node <= 7; ++node)
    EXPECT_EQ(changed[size_t(node - 1)], session.elementChanged(node)) << node;
  // Another detect file has no searched bytes.
  ASSERT_TRUE(session.openDetectFile(dir.file("frames.txt")).ok());
  EXPECT_EQ(session.changedElements(), std::vector<bool>(7, false));
}

TEST_F(SessionFramesTest, SearchedBytesAreTheFullflashsAtTheSearch) {
  // A new search remembers what it finds now: an element changed so that
  // the fullflash no longer holds it has nothing to go back to.
  ASSERT_TRUE(session.invert(4));
  ASSERT_TRUE(session.multiSearchElements(flashPath, status).ok());
  EXPECT_EQ(session.tree().node(4).picture, core::kPictureNotFound);
  EXPECT_FALSE(session.searchedBytes(4));
  EXPECT_EQ(session.searchedBytes(2), flash.substr(0x100, 4));
  // Another detect file forgets them.
  ASSERT_TRUE(session.openDetectFile(dir.file("frames.txt")).ok());
  EXPECT_FALSE(session.searchedBytes(2));
}

TEST_F(SessionFramesTest, FramesAreTheFoundSameSizedElementsOfTheGroup) {
  EXPECT_EQ(session.frames(2), (std::vector<int>{2, 4}));
  EXPECT_EQ(session.frames(4), (std::vector<int>{2, 4}));
  EXPECT_EQ(session.frames(5), (std::vector<int>{5}));
  EXPECT_EQ(session.frames(7), (std::vector<int>{7}));
  EXPECT_TRUE(session.frames(3).empty());  // not found
  EXPECT_TRUE(session.frames(1).empty());  // a group
  EXPECT_TRUE(session.frames(0).empty());
}

}  // namespace

// sorvane-cli as a careful user tries it: exports that would replace the
// user's edits or make folders nobody asked for, file names that are not
// UTF-8, endless standard input, a picture library cut short, and the one
// shape of every message.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/subprocess.h"

namespace {

using testutil::ProcessResult;

std::string quoted(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) out += "\"" + f + "\"\r\n";
  return out;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class CliSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flash_ = makeFile("flash.bin", std::string("\xE0\xE1\xE2\xE3\x11\x22\x33\x44", 8));
    detect_ = makeFile("detect.txt",
                       quoted({"[G]", "{first}", "E0E1E2E3", "2", "{second}", "11223344", "1"}));
  }
  ProcessResult cli(const std::vector<std::string>& args, const std::string& stdinPath = "",
                    const std::string& program = SORVANE_CLI) {
    return testutil::run(program, args, scratch_, "", 60, stdinPath);
  }
  std::string makeFile(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_.file(name);
    testutil::writeWhole(path, bytes);
    return path;
  }
  testutil::ScratchDir scratch_;
  std::string flash_, detect_;
};

// A second export into the same folder would replace the bitmaps the user
// has edited since: refused, naming them, unless --force.
TEST_F(CliSafetyTest, ExportReplacesNoFileWithoutForce) {
  const std::string folder = scratch_.file("pictures");
  ASSERT_EQ(cli({"export", flash_, detect_, folder}).exitCode, 0);
  const std::string edited = folder + "/2.bmp";
  testutil::writeWhole(edited, "the user's edit");

  ProcessResult r = cli({"export", flash_, detect_, folder});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("sorvane-cli: " + edited + ": exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sorvane-cli: " + folder + "/3.bmp: exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(folder + "/erkennfile.txt: exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testutil::readWhole(edited), "the user's edit");

  // One file of them is enough to refuse the lot.
  ASSERT_EQ(::unlink((folder + "/3.bmp").c_str()), 0);
  ASSERT_EQ(::unlink((folder + "/erkennfile.txt").c_str()), 0);
  r = cli({"export", flash_, detect_, folder});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(exists(folder + "/3.bmp"));

  r = cli({"export", flash_, "--force", detect_, folder});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testutil::readWhole(edited).substr(0, 2), "BM");
  EXPECT_TRUE(exists(folder + "/3.bmp"));
}

// FOLDER itself is made, the folders above it never.
TEST_F(CliSafetyTest, ExportMakesTheFolderButNotItsParents) {
  const std::string parent = scratch_.file("missing");
  ProcessResult r = cli({"export", flash_, detect_, parent + "/pictures"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("sorvane-cli: " + parent + ": No such file or directory"), std::string::npos)
      << r.err;
  EXPECT_FALSE(exists(parent));

  // A parent that is a file is named as well.
  r = cli({"export", flash_, detect_, flash_ + "/pictures"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("sorvane-cli: " + flash_ + ": Not a directory"), std::string::npos) << r.err;

  r = cli({"export", flash_, detect_, parent + "/"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(exists(parent + "/2.bmp"));
}

// File and folder names are bytes: one that is no UTF-8 is used as it is.
TEST_F(CliSafetyTest, ExportAndImportTakeNamesThatAreNotUtf8) {
  const std::string folder = scratch_.file("dir\xE9");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string pictures = folder + "/bilder\xFF";
  ProcessResult r = cli({"export", flash_, detect_, pictures});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(exists(pictures + "/2.bmp"));
  EXPECT_TRUE(exists(pictures + "/erkennfile.txt"));

  const std::string out = folder + "/out\xE9.bin";
  r = cli({"import", flash_, detect_, pictures, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testutil::readWhole(out), testutil::readWhole(flash_));
  // Nothing was written under a name with U+FFFD in its place.
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
    EXPECT_EQ(entry.path().filename().string().find("\xEF\xBF\xBD"), std::string::npos);
  }
  // A message about such a name shows its bytes escaped, not raw.
  r = cli({"list", folder + "/none\x1B[2J.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: " + scratch_.path() +
                       "/dir\\xe9/none\\x1b[2J.txt: No such file or directory\n");
}

// Progress goes to standard error, so a reader of the results that stops
// early does not end the job half way.
TEST_F(CliSafetyTest, ExportWritesItsProgressToStandardError) {
  const std::string folder = scratch_.file("pictures");
  const ProcessResult r = cli({"export", flash_, detect_, folder});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("saving " + folder + "/3.bmp...ok"), std::string::npos) << r.err;
}

// Standard input has the limit of a file given by name (1 GiB): an endless
// one is refused, not read until the memory runs out.
TEST_F(CliSafetyTest, EndlessStandardInputIsRefusedAtTheFileLimit) {
  const ProcessResult r = cli({"list", "-"}, "/dev/zero");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: -: the file is larger than 1 GiB\n");
}

// A picture library cut short (a half-copied install) or a FIFO in its
// place: the job says it cannot load its code, instead of a SIGBUS or a hang.
TEST_F(CliSafetyTest, BrokenPictureLibraryIsReportedNotLoaded) {
  const std::filesystem::path built(SORVANE_CLI);
  const std::string library = (built.parent_path() / "libsorvane-cli-pictures.so").string();
  const std::string whole = testutil::readWhole(library);
  ASSERT_GT(whole.size(), 100000u);
  const std::string program = scratch_.file("sorvane-cli");
  std::filesystem::copy_file(built, program);
  const std::string copy = scratch_.file("libsorvane-cli-pictures.so");
  for (size_t length : {whole.size() / 2, whole.size() - 1, size_t{10}}) {
    SCOPED_TRACE(length);
    testutil::writeWhole(copy, whole.substr(0, length));
    const ProcessResult r =
        cli({"export", flash_, detect_, scratch_.file("pictures")}, "", program);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("sorvane-cli: cannot load the picture code: " + copy + ": not a", 0), 0u)
        << r.err;
  }
  ASSERT_EQ(::unlink(copy.c_str()), 0);
  ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
  const ProcessResult r =
      testutil::run(program, {"export", flash_, detect_, scratch_.file("p")}, scratch_, "", 20);
  ASSERT_FALSE(r.timedOut) << "waited for the FIFO";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: cannot load the picture code: " + copy + ": not a regular file\n");
  EXPECT_FALSE(exists(scratch_.file("p")));
}

// Every message is "sorvane-cli: FILE: reason" or "sorvane-cli: reason"; a
// usage error is one line and the hint where to look.
TEST_F(CliSafetyTest, EveryMessageHasTheProgramsShape) {
  const std::string none = scratch_.file("none");
  const std::string folder = scratch_.file("pictures");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"export", none, detect_, folder},
       1,
       "sorvane-cli: " + none + ": No such file or directory\n"},
      {{"export", flash_, none, folder},
       1,
       "sorvane-cli: " + none + ": No such file or directory\n"},
      {{"import", none, detect_, folder, scratch_.file("o")},
       1,
       "sorvane-cli: " + none + ": No such file or directory\n"},
      {{"export", flash_, detect_},
       2,
       "sorvane-cli: expects FULLFLASH DETECTFILE FOLDER\nTry 'sorvane-cli export --help'.\n"},
      {{"import", "--bogus", flash_, detect_, folder, scratch_.file("o")},
       2,
       "sorvane-cli: unknown option '--bogus'\nTry 'sorvane-cli import --help'.\n"},
      {{"list", "--json", "--nope", detect_},
       2,
       "sorvane-cli: unknown option '--nope'\nTry 'sorvane-cli list --help'.\n"},
      {{"frobnicate"}, 2, "sorvane-cli: unknown command 'frobnicate'\nTry 'sorvane-cli --help'.\n"},
      {{"--bogus"}, 2, "sorvane-cli: unknown option '--bogus'\nTry 'sorvane-cli --help'.\n"},
      {{"--bogus", "list", detect_},
       2,
       "sorvane-cli: unknown option '--bogus'\nTry 'sorvane-cli list --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = cli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // The import of a folder that is not there names the folder.
  ASSERT_EQ(cli({"export", flash_, detect_, folder}).exitCode, 0);
  const ProcessResult r = cli({"import", flash_, detect_, none, scratch_.file("o")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("sorvane-cli: " + none + ": No such file or directory\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("LoadAll"), std::string::npos) << r.err;
}

// Options may stand before the command as well.
TEST_F(CliSafetyTest, OptionsBeforeTheCommandAreTheCommands) {
  const ProcessResult after = cli({"list", "--json", detect_});
  ASSERT_EQ(after.exitCode, 0) << after.err;
  const ProcessResult before = cli({"--json", "list", detect_});
  EXPECT_EQ(before.exitCode, 0) << before.err;
  EXPECT_EQ(before.out, after.out);
  EXPECT_EQ(cli({"--force", "export", flash_, detect_, scratch_.file("p")}).exitCode, 0);
}

// Every line of every help fits 80 columns.
TEST_F(CliSafetyTest, HelpLinesFitEightyColumns) {
  for (const char* command : {"", "list", "scan", "export", "import"}) {
    SCOPED_TRACE(command);
    const ProcessResult r = *command != 0 ? cli({command, "--help"}) : cli({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    size_t start = 0;
    for (size_t end = r.out.find('\n'); end != std::string::npos;
         start = end + 1, end = r.out.find('\n', start)) {
      EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
    }
  }
}

}  // namespace

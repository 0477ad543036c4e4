// Runs the built sorvane-cli on detect files and fullflashes made here.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/cutshort.h"
#include "testing/gifwriter.h"
#include "testing/subprocess.h"

namespace {

using testutil::ProcessResult;
using testutil::ScratchDir;

// Each test runs the built program as a child process on files it writes itself, then checks exit
// status, standard output and standard error. CliTest holds the scratch folder and the launch
// helpers; ScanTest derives from it and lays down a generated fullflash with a matching detect
// file; ImportTest goes one step further and exports the pictures first. Nothing passes between
// two runs of the program but files in the scratch folder, so the order of runs inside a test
// matters. Free helpers build detect files and split the line output and the JSON into fields, so
// that the two forms can be compared.
class CliTest : public ::testing::Test {
 protected:
  // With stdoutPath left empty the output comes back in the result's out; a path sends it there
  // instead, which the /dev/full test uses to make writing fail.
  ProcessResult cli(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    return testutil::run(SORVANE_CLI, args, scratch_, stdoutPath);
  }
  // The empty fourth argument is the stdoutPath of cli(), so the output is still captured while
  // standard input comes from stdinPath, which may also name a folder.
  ProcessResult cliWithInput(const std::vector<std::string>& args, const std::string& stdinPath) {
    return testutil::run(SORVANE_CLI, args, scratch_, "", 120, stdinPath);
  }
  // Loops call this again with the same name (bad.txt, big.bin), so a later call has to leave just
  // the new bytes under that name. The bytes may hold zeros, since a std::string carries its own
  // length.
  std::string makeFile(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_.file(name);
    testutil::writeWhole(path, bytes);
    return path;
  }
  // GoogleTest builds a new fixture object for each test, so fixed names such as flash.bin do not
  // meet those of another test.
  ScratchDir scratch_;
};

// One quoted field per line, CR LF after each, as the programs write them.
std::string quoted(const std::vector<std::string>& fields) {
  std::string out;
  // Nothing inside a field is escaped: {"[G]", "{A}"} becomes "[G]" CR LF "{A}" CR LF, and an
  // empty field becomes a line of two quotes.
  for (const std::string& f : fields) out += "\"" + f + "\"\r\n";
  return out;
}

// The tab-separated fields of each line, with the columns' escapes
// (\\t, \\n, \\r, \\\\) undone.
std::vector<std::vector<std::string>> tabLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  // Starts with one empty field so that fields.back() is valid from the first character on; an
  // empty line thus gives one empty field, not none.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      // A line is stored only when its newline is met, so text after the last newline is not
      // returned and output that lacks its final newline comes out one line short.
      lines.push_back(fields);
      fields.assign(1, "");
    } else if (c == '\t') {
      // A tab opens a field at once, so a trailing tab still counts: "E\t5\tNeg\t-7\t" gives five
      // fields, the last one empty.
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < text.size()) {
      // The character after the backslash is consumed here together with it. Without that, an
      // escaped backslash followed by t would be read as a backslash and then a tab.
      const char e = text[++i];
      // Characters other than t, n and r stand for themselves, which is what turns a doubled
      // backslash into a single one.
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      fields.back() += c;
    }
  }
  return lines;
}

// Uses EXPECT, not ASSERT, because a fatal assertion can only stand in a function that returns
// void. After a parse error the test therefore goes on with an empty object, and lookups in it
// give undefined values.
QJsonObject jsonOf(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << text;
  EXPECT_TRUE(doc.isObject()) << text;
  return doc.object();
}

// QJsonValue::toString gives an empty string for a missing key or a value of another type, so a
// number or null compared through here reads as "".
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

struct UsageCase {
  std::vector<std::string> args;
  // Looked for anywhere in standard error, so a case names only the part of the message that tells
  // its reason.
  std::string expectedInStderr;
};

TEST_F(CliTest, BadUsageExitsTwoWithAMessage) {
  // A real file serves as the operand, even as FULLFLASH: a missing one would end with status 1,
  // and the test could not tell a usage error from a failed open.
  const std::string detect = makeFile("d.txt", quoted({"[G]"}));
  const std::vector<UsageCase> cases = {
      {{}, "Usage: sorvane-cli COMMAND"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list"}, "expects one DETECTFILE"},
      {{"list", detect, detect}, "expects one DETECTFILE"},
      {{"list", "--bogus", detect}, "unknown option '--bogus'"},
      {{"scan", detect}, "expects FULLFLASH and DETECTFILE"},
      {{"scan", "--invers", detect, detect}, "--invers needs --single"},
      {{"scan", "--single", "-x", detect, detect}, "unknown option '-x'"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = cli(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.expectedInStderr), std::string::npos) << r.err;
    // Standard output stays empty even for the call without arguments, whose usage text goes to
    // standard error; only a help that was asked for is a result.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliTest, HelpGoesToStandardOutput) {
  ProcessResult r = cli({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("sorvane-cli list [--search-program] [--json] DETECTFILE"),
            std::string::npos);
  EXPECT_NE(
      r.out.find("sorvane-cli scan [--single [--invers]] [--near] [--json] FULLFLASH DETECTFILE\n"),
      std::string::npos);
  EXPECT_EQ(r.err, "");

  // The help wins over the wrong number of operands: "x" alone would otherwise be a usage error
  // with status 2.
  r = cli({"scan", "x", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  // rfind with position 0 tests for a prefix. The usage line breaks before DETECTFILE because it
  // is 73 columns up to FULLFLASH and would be 84 with it; the second line is indented by 24, the
  // width of "Usage: sorvane-cli scan ".
  EXPECT_EQ(
      r.out.rfind("Usage: sorvane-cli scan [--single [--invers]] [--near] [--json] FULLFLASH\n"
                  "                        DETECTFILE\n",
                  0),
      0u)
      << r.out;

  // After "--" it is a file name, not a request for help.
  r = cli({"list", "--", "--help"});
  // Status 1, not 2: the command line was right, and it is the open of a file named --help that
  // failed.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: --help: No such file or directory\n");
}

TEST_F(CliTest, ListPrintsEveryRecordInBothVariants) {
  // Quoted and unquoted forms, a blank-padded width, an odd digit and an
  // incomplete last row (trimmed by the editor only), blanks inside brackets.
  const std::string detect =
      makeFile("d.txt", quoted({"[Logos]", "{Start}", "0102030405", "2"}) +
                            "[ Icons ]\r\n{Battery}\r\nA0B0C0\r\n 3 \r\n; comment\r\n" +
                            quoted({"{Neg}", "", "-7", "{Odd}", "ABC", "1"}));
  // The default variant cuts the bytes to whole rows of the given width. "Start" has 5 bytes at
  // width 2, so two rows of 2 remain and 0102030405 becomes 01020304; "Odd" at width 1 loses its
  // lone digit, ABC to AB. The comment line between Battery and Neg takes no row number, hence 4
  // and then 5.
  const ProcessResult editor = cli({"list", detect});
  EXPECT_EQ(editor.exitCode, 0) << editor.err;
  EXPECT_EQ(editor.err, "");
  EXPECT_EQ(editor.out,
            "G\t1\tLogos\n"
            "E\t2\tStart\t2\t01020304\n"
            "G\t3\t Icons \n"
            "E\t4\tBattery\t3\tA0B0C0\n"
            "E\t5\tNeg\t-7\t\n"
            "E\t6\tOdd\t1\tAB\n");

  // The other variant keeps the hex as it stands, the incomplete row and the odd digit included.
  // Row numbers, labels and widths are the same in both.
  const ProcessResult search = cli({"list", "--search-program", detect});
  EXPECT_EQ(search.exitCode, 0) << search.err;
  EXPECT_EQ(search.out,
            "G\t1\tLogos\n"
            "E\t2\tStart\t2\t0102030405\n"
            "G\t3\t Icons \n"
            "E\t4\tBattery\t3\tA0B0C0\n"
            "E\t5\tNeg\t-7\t\n"
            "E\t6\tOdd\t1\tABC\n");
}

// --json gives the same records as the lines, field by field: labels with
// tabs, backslashes, UTF-8 and Windows-1252 bytes, in both variants.
TEST_F(CliTest, ListJsonHoldsTheSameFieldsAsTheLines) {
  const std::string detect =
      makeFile("d.txt", quoted({"[Lo\tgos \\ \x84]", "{St\xC3\xA4rt}", "0102030405", "2", "{Neg}",
                                "", "-7", "{Odd}", "ABC", "1"}));
  // The two variants differ in the hex of "Start" and "Odd", so the loop shows that the JSON
  // follows the chosen variant and does not print one fixed form.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--search-program"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(detect);
    const ProcessResult lines = cli(args);
    args.push_back("--json");  // after the operand
    const ProcessResult json = cli(args);
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    // The line output is taken as the wanted value, with its escapes undone, because JSON has
    // escapes of its own and only the plain fields can be compared.
    const auto want = tabLines(lines.out);
    const QJsonArray records = jsonOf(json.out)["records"].toArray();
    // Fatal on purpose: the loop below indexes the records by the number of lines.
    ASSERT_EQ(static_cast<size_t>(records.size()), want.size()) << json.out;
    for (size_t i = 0; i < want.size(); ++i) {
      const QJsonObject record = records[static_cast<qsizetype>(i)].toObject();
      const std::vector<std::string>& fields = want[i];
      EXPECT_EQ(str(record["kind"]), fields[0] == "G" ? "group" : "element");
      EXPECT_EQ(std::to_string(record["row"].toInt()), fields[1]);
      EXPECT_EQ(str(record["label"]), fields[2]);
      // A group line has just three fields, so the loop must go on here; fields[3] and fields[4]
      // below would lie past the end of the vector.
      if (fields[0] == "G") {
        EXPECT_EQ(record.size(), 3) << "a group has no width or bytes";
        continue;
      }
      EXPECT_EQ(std::to_string(record["width"].toInt()), fields[3]);
      EXPECT_EQ(str(record["hex"]), fields[4]);
    }
  }
  // The loop only shows that both forms agree; a label decoded wrongly in both would pass it. This
  // pins the decoded text itself. The lone 0x84 makes the label invalid as UTF-8, so it is read as
  // Windows-1252, where 0x84 is U+201E, in UTF-8 E2 80 9E.
  EXPECT_EQ(str(jsonOf(cli({"list", "--json", detect}).out)["records"][0]["label"]),
            "Lo\tgos \\ \xE2\x80\x9E");  // 0x84 in Windows-1252
}

// "-" reads the detect file from standard input; options stand before or
// after the operands, "--" ends them.
TEST_F(CliTest, DetectFileFromStandardInputAndOptionsAnywhere) {
  const std::string detect = makeFile("d.txt", quoted({"[G]", "{A}", "E0E1", "2"}));
  const std::string want = "G\t1\tG\nE\t2\tA\t2\tE0E1\n";
  EXPECT_EQ(cliWithInput({"list", "-"}, detect).out, want);
  // After "--" a lone "-" still means standard input; only the reading of options stops there,
  // which is why "--help" in the same place is a file name.
  EXPECT_EQ(cliWithInput({"list", "--", "-"}, detect).out, want);
  EXPECT_EQ(cliWithInput({"list", "-", "--search-program"}, detect).out, want);
  // Standard input that is no file to read: the reason, in the one shape.
  const ProcessResult r = cliWithInput({"list", "-"}, scratch_.path());
  // A folder can be opened for reading, but read() on it fails, so the reason comes from the read
  // and not from the open.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: -: Is a directory\n");
  EXPECT_EQ(r.out, "");
  // An empty standard input is read as an empty detect file is.
  const std::string empty = makeFile("empty.txt", "");
  // Compares the two ways of reading instead of fixing a status here. The read error test below
  // has the empty file as a case and expects 1.
  EXPECT_EQ(cliWithInput({"list", "-"}, empty).exitCode, cli({"list", empty}).exitCode);
}

TEST_F(CliTest, ListPrintsLabelsAsUtf8InTheirColumns) {
  // A label in UTF-8, one in Windows-1252, one with a tab, a backslash and
  // a carriage return, a hex string with a tab: each stays in its column.
  const std::string detect =
      makeFile("labels.txt", quoted({"[Gr\xC3\xBC\xC3\x9F"
                                     "e]",
                                     "{B\xE4r \x80}", "00", "1", "{a\tb\\c\rd}", "\tFF", "1"}));
  ProcessResult r = cli({"list", "--search-program", detect});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The string literal is split before the "e" because a hex escape takes in all hex digits that
  // follow: \x9Fe would be one escape, not a byte and a letter. In the second label the bytes E4
  // and 80 are Windows-1252 and come out as U+00E4 and U+20AC, each label being judged by itself.
  EXPECT_EQ(r.out,
            "G\t1\tGr\xC3\xBC\xC3\x9F"
            "e\n"
            "E\t2\tB\xC3\xA4r \xE2\x82\xAC\t1\t00\n"
            "E\t3\ta\\tb\\\\c\\rd\t1\t\\tFF\n");
  // 64 zero bytes: the element 00 is found at offset 0, and the one with FF nowhere, so both kinds
  // of row appear with awkward labels.
  const std::string flash = makeFile("flash.bin", std::string(64, '\0'));
  r = cli({"scan", flash, detect});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Cuts off the status line, which starts with "searching", and leaves the two rows.
  EXPECT_EQ(r.out.substr(0, r.out.find("searching")),
            "2\tB\xC3\xA4r \xE2\x82\xAC\t0x0\n"
            "3\ta\\tb\\\\c\\rd\tno\n");
  // A label quoted in a message is shown by the same rule.
  const std::string early = makeFile("early.txt", quoted({"{B\xE4r}", "00", "1"}));
  // The element stands before any group, an error whose message quotes the label; the byte E4 must
  // appear there as UTF-8, as it does in the columns.
  r = cli({"list", early});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "sorvane-cli: " + early +
                ": Error in File (Erkenndatei): element 'B\xC3\xA4r' before the first group\n");
}

TEST_F(CliTest, ListReadsFilesAsTextEditorsSaveThem) {
  const std::string records = "G\t1\tLogos\nE\t2\tB\xC3\xA4r\t1\tF0\n";
  // Writes the byte-order mark FF FE, then each ASCII character with a zero byte after it; tail is
  // added as raw bytes for a character outside ASCII. Every call starts with a mark, so a second
  // piece joined to the first must drop its first two bytes, which the substr(2) in the table
  // below does.
  auto utf16le = [](const std::string& ascii, const std::string& tail) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) out += std::string{c, '\0'};
    return out + tail;
  };
  // The bytes are a std::string because the UTF-16 case is full of zeros, which would end a C
  // string early.
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF" + quoted({"[Logos]", "{B\xC3\xA4r}", "F0", "1"})},
      // "{B", U+00E4, "r}" and the rest.
      {"UTF-16", utf16le("[Logos]\r\n{B", std::string("\xE4\0", 2)) +
                     utf16le("r}\r\nF0\r\n1\r\n", "").substr(2)},
      {"indented with tabs", "\t[Logos]\r\n\t{B\xC3\xA4r}\r\n\t\tF0\r\n\t\t1\r\n"},
  };
  // One expected text for all three encodings: the label must come out the same, and neither the
  // mark nor the tabs may become part of a record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = cli({"list", makeFile("editor.txt", c.bytes)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, records);
    EXPECT_EQ(r.err, "");
  }
  // Content but no record is no empty success.
  const std::string notes = makeFile("notes.txt", "some notes\r\nand more\r\n");
  const ProcessResult r = cli({"list", notes});
  // Status 1, so that a wrong file given by mistake does not pass for a detect file without
  // elements.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "sorvane-cli: " + notes +
          ": Error in File (Erkenndatei): no group (\"[label]\") and no element (\"{label}\") in "
          "the file\n");
}

struct ReadErrorCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> options;
  std::string expectedOut;  // the records before the error
};

TEST_F(CliTest, ListReadErrorPrintsRecordsBeforeItThenTheMessage) {
  // One valid group and element in front of the faulty one, so that a case can tell records kept
  // before the error from none at all.
  const std::string good = quoted({"[G]", "{A}", "00FF", "1"});
  // The faulty element B is missing from the expected output even where its label and hex were
  // read without trouble: a record is printed whole or not at all. 40000 is a number and is
  // refused all the same, so the range counts apart from the digits; the empty file is an error,
  // not an empty list.
  const std::vector<ReadErrorCase> cases = {
      {"empty file", "", {}, ""},
      {"element first", quoted({"{A}", "00", "1"}), {}, ""},
      {"width not a number",
       good + quoted({"{B}", "FFFF", "abc"}),
       {},
       "G\t1\tG\nE\t2\tA\t1\t00FF\n"},
      {"width out of range",
       good + quoted({"{B}", "FFFF", "40000"}),
       {},
       "G\t1\tG\nE\t2\tA\t1\t00FF\n"},
      {"ends after label", good + quoted({"{B}"}), {}, "G\t1\tG\nE\t2\tA\t1\t00FF\n"},
      {"width 0 in the editor",
       good + quoted({"{B}", "FF", "0"}),
       {},
       "G\t1\tG\nE\t2\tA\t1\t00FF\n"},
  };
  for (const ReadErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = makeFile("bad.txt", c.bytes);
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path);
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.expectedOut);
    const std::string prefix = "sorvane-cli: " + path + ": Error in File (Erkenndatei): ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    // The prefix plus one character would be just the prefix and the newline; a longer text means
    // that a description follows. Its wording is left open.
    EXPECT_GT(r.err.size(), prefix.size() + 1) << r.err;
  }
  // The search program's reader has no trouble with width 0.
  const std::string path = makeFile("zero.txt", good + quoted({"{B}", "FF", "0"}));
  // The same element with width 0 that ended the default listing with status 1 is a plain record
  // here, so the check belongs to the variant and not to the file format.
  const ProcessResult r = cli({"list", "--search-program", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "G\t1\tG\nE\t2\tA\t1\t00FF\nE\t3\tB\t0\tFF\n");
}

TEST_F(CliTest, UnreadableDetectFileFailsWithTheReason) {
  ProcessResult r = cli({"list", scratch_.file("missing.txt")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "sorvane-cli: " + scratch_.file("missing.txt") + ": No such file or directory\n");
  EXPECT_EQ(r.out, "");

  r = cli({"list", scratch_.path()});
  EXPECT_EQ(r.exitCode, 1);
  // Only the reason is looked for here, while the missing file above pins the whole message.
  EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;

  if (::geteuid() != 0) {  // root reads everything
    const std::string locked = makeFile("locked.txt", quoted({"[G]"}));
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    r = cli({"list", locked});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string detect = makeFile("d.txt", quoted({"[G]", "{A}", "00FF", "1"}));
  // Writing to /dev/full fails with ENOSPC, however little is written. The output is a single
  // short listing, so with buffered output the error may not show before the last flush, and the
  // exit status must still take it in.
  const ProcessResult r = cli({"list", detect}, "/dev/full");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

// A fullflash whose filler bytes are all in 0x20..0xDF, so that patterns made
// of other bytes occur only where the test puts them.
class ScanTest : public CliTest {
 protected:
  // Builds the image first, then the detect file from it. The planted bytes lie outside the
  // filler's range, so their offsets are known without a search: 4998 is 0x1386, 7000 is 0x1B58,
  // 10000 is 0x2710 and 11999 is 0x2EDF.
  void SetUp() override {
    std::vector<uint8_t> flash(12000);
    // A fixed seed gives the same image on each run, so a failure can be repeated.
    uint32_t x = 12345;
    for (uint8_t& b : flash) {
      x = x * 1103515245u + 12345u;
      // The remainder is 0 to 0xBF, which gives 0x20 to 0xDF. The upper half of x is used because
      // the low bits of such a generator, taken modulo a power of two, repeat after few steps.
      b = static_cast<uint8_t>(0x20 + (x >> 16) % 0xC0);
    }
    // Overwrites in place without a bounds check; at plus the number of bytes must stay within the
    // 12,000.
    auto put = [&](size_t at, std::vector<uint8_t> bytes) {
      std::copy(bytes.begin(), bytes.end(), flash.begin() + static_cast<long>(at));
    };
    put(0, {0xE0, 0xE1, 0xE2, 0xE3});
    // The three bytes lie at 4998, 4999 and 5000, so the last one falls behind the border and a
    // search of each chunk by itself would miss the pattern.
    put(4998, {0xE4, 0xE5, 0xE6});  // across the first 5,000-byte border
    put(7000, {0xE8, 0xE9, 0xEA, 0xEB});
    // The scan must report 7000 and not this one, since the first occurrence counts.
    put(9000, {0xE8, 0xE9, 0xEA, 0xEB});  // a second occurrence
    // The complement of 03 02 01: 0x03 inverted is 0xFC, 0x02 is 0xFD and 0x01 is 0xFE. A search
    // for the plain bytes finds nothing.
    put(10000, {0xFC, 0xFD, 0xFE});       // 03 02 01, inverted
    // A loop over start offsets that ends one too early would miss this.
    put(11999, {0xF0});                   // the very last byte
    // Taken after the last put(), so that the copy in memory and the file are equal; later tests
    // compare whole files with it.
    flashBytes_.assign(flash.begin(), flash.end());
    flash_ = makeFile("flash.bin", flashBytes_);

    // 7,000 bytes from offset 2,500: longer than a chunk, across two borders.
    std::string longHex;
    // Must run after the put() calls: the range 2500 to 9499 takes in the bytes planted at 4998,
    // 7000 and 9000, and hex made earlier would not match the file.
    for (size_t i = 2500; i < 9500; ++i) {
      static const char* kDigits = "0123456789ABCDEF";
      longHex += kDigits[flash[i] >> 4];
      longHex += kDigits[flash[i] & 15];
    }
    // Groups count as rows too: "[Group A]" is 1 and "[Group B]" is 5, so the elements have rows 2
    // to 4 and 6 to 11. Expected offsets and bitmap names in later tests depend on this order, so
    // a new element belongs at the end, and the counts of nine change with it.
    detect_ =
        makeFile("detect.txt",
                 quoted({"[Group A]", "{first}", "E0E1E2E3", "4",     "{border}",  "E4E5E6",
                         "3",         "{twice}", "E8E9EAEB", "2",     "[Group B]", "{last}",
                         "F0",        "1",       "{absent}", "F1F1",  "2",         "{inverted}",
                         "030201",    "3",       "{odd}",    "E4E5E", "1",         "{empty}",
                         "",          "1",       "{long}",   longHex, "100"}));
  }

  // Only the row of "inverted" and the status differ between the searches, so they are the
  // parameters. Row 5 is missing because a group is not searched. "odd" is searched by its two
  // whole bytes E4 E5, which occur at 0x1386 alone, the place of "border".
  static std::string expected(const std::string& inverted, const std::string& status) {
    return "2\tfirst\t0x0\n"
           "3\tborder\t0x1386\n"
           "4\ttwice\t0x1B58\n"
           "6\tlast\t0x2EDF\n"
           "7\tabsent\tno\n"
           "8\tinverted\t" +
           inverted +
           "\n"
           "9\todd\t0x1386\n"
           "10\tempty\tno\n"
           "11\tlong\t0x9C4\n" +
           status + "\n";
  }

  // What the file at flash_ held when SetUp wrote it; tests check against it that the input was
  // left alone and derive patched images from it.
  std::string flashBytes_;
  std::string flash_;
  std::string detect_;
};

TEST_F(ScanTest, BothSearchesReportFirstOccurrencesAndTheStatusLine) {
  // Six of nine: first, border, twice, last, odd and long are found; absent, inverted and empty
  // are not.
  const std::string want = expected("no", "searching elements...ok (6/9)");
  const ProcessResult multi = cli({"scan", flash_, detect_});
  EXPECT_EQ(multi.exitCode, 0) << multi.err;
  EXPECT_EQ(multi.out, want);
  EXPECT_EQ(multi.err, "");

  const ProcessResult single = cli({"scan", "--single", flash_, detect_});
  EXPECT_EQ(single.exitCode, 0) << single.err;
  // The single search must give the very same text, so a change that alters the order, the offsets
  // or the count in one of the two shows up here.
  EXPECT_EQ(single.out, want);

  // The search only reads: the fullflash keeps its bytes.
  EXPECT_EQ(testutil::readWhole(flash_), flashBytes_);
}

// --json: the same rows as the lines, the offsets as numbers and as "0x"
// strings, and the status line; the detect file may come from standard
// input, options after the operands.
TEST_F(ScanTest, JsonHoldsTheSameFieldsAsTheLines) {
  const std::string lines = expected("no", "searching elements...ok (6/9)");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--json", flash_, detect_},
        std::vector<std::string>{"scan", flash_, "-", "--single", "--json"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult r = cliWithInput(args, detect_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject root = jsonOf(r.out);
    // A copy that can be changed, because the status line is the last entry and must be taken off
    // before the rest are compared row by row. It holds no tab, so it is one field.
    auto want = tabLines(lines);
    EXPECT_EQ(str(root["status"]), want.back()[0]);
    want.pop_back();
    const QJsonArray elements = root["elements"].toArray();
    ASSERT_EQ(static_cast<size_t>(elements.size()), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const QJsonObject e = elements[static_cast<qsizetype>(i)].toObject();
      EXPECT_EQ(std::to_string(e["row"].toInt()), want[i][0]);
      EXPECT_EQ(str(e["label"]), want[i][1]);
      EXPECT_EQ(str(e["found"]), want[i][2]);
      // The numeric offset is null for an element not found; 0 would not do, since "first" really
      // lies at offset 0.
      if (want[i][2] == "no") {
        EXPECT_TRUE(e["offset"].isNull());
        EXPECT_TRUE(e["offsetHex"].isNull());
      } else {
        EXPECT_EQ(str(e["offsetHex"]), want[i][2]);
        // JSON numbers are read as doubles, which are exact for whole numbers up to 2^53, far
        // beyond these offsets. substr(2) drops the "0x" before the hex digits are read.
        EXPECT_EQ(static_cast<uint64_t>(e["offset"].toDouble()),
                  std::stoull(want[i][2].substr(2), nullptr, 16));
      }
    }
  }
  // A "--" with nothing after it changes nothing and is not counted as a third operand.
  EXPECT_EQ(cli({"scan", flash_, detect_, "--"}).out, lines);
  // Only the detect file may be "-"; for the fullflash it is a usage error, status 2, and not a
  // search for a file of that name.
  const ProcessResult r = cli({"scan", "-", detect_});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("FULLFLASH cannot be standard input"), std::string::npos) << r.err;
}

// --near: an element of 20 bytes with two of them changed (3 bits) is near
// where the fullflash holds it, one of 7 bytes changed stays "no" (too
// short), found elements stay as they are; without --near nothing changes.
TEST_F(ScanTest, NearReportsTheChangedElementWhereItLies) {
  // The casts to uint8_t are needed because char may be signed: a byte such as 0xE0 would be
  // negative, and its shifted value would index before the digits.
  auto hexOf = [](const std::string& bytes) {
    std::string hex;
    for (char c : bytes) {
      static const char* kDigits = "0123456789ABCDEF";
      hex += kDigits[static_cast<uint8_t>(c) >> 4];
      hex += kDigits[static_cast<uint8_t>(c) & 15];
    }
    return hex;
  };
  // The 20 bytes at 3000 are filler. XOR with 0x01 flips one bit and with 0x30 two, in two
  // different bytes, which makes the 3 in the expected "near 0xBB8 3"; 0xBB8 is 3000.
  std::string changed = flashBytes_.substr(3000, 20);  // two bytes may differ
  changed[1] ^= 0x01;
  changed[10] ^= 0x30;
  // Only one bit of one byte is changed here, less than in the long element, so it is the length
  // of 7 bytes that keeps it from being reported.
  std::string shortChanged = flashBytes_.substr(4000, 7);
  shortChanged[0] ^= 0x01;
  const std::string detect = makeFile(
      "near.txt",
      quoted({"[G]", "{first}", "E0E1E2E3", "4", "{changed}", hexOf(changed), "20", "{short}",
              hexOf(shortChanged), "7", "{absent}", "F1F2F3F4F5F6F7F8F9", "9"}));

  const ProcessResult plain = cli({"scan", flash_, detect});
  // The baseline without the option: the changed element is a plain "no".
  EXPECT_EQ(plain.out,
            "2\tfirst\t0x0\n3\tchanged\tno\n4\tshort\tno\n5\tabsent\tno\n"
            "searching elements...ok (1/4)\n");
  const ProcessResult r = cli({"scan", "--near", flash_, detect});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A near place is no find: the count stays at 1 of 4, and only the third column of the changed
  // element differs from the plain run.
  EXPECT_EQ(r.out,
            "2\tfirst\t0x0\n3\tchanged\tnear 0xBB8 3\n4\tshort\tno\n5\tabsent\tno\n"
            "searching elements...ok (1/4)\n");

  const ProcessResult json = cli({"scan", "--near", "--json", flash_, detect});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const QJsonArray elements = jsonOf(json.out)["elements"].toArray();
  ASSERT_EQ(elements.size(), 4);
  EXPECT_EQ(elements[0].toObject()["found"], QJsonValue(true));
  EXPECT_EQ(elements[0].toObject()["offsetHex"], QJsonValue("0x0"));
  EXPECT_TRUE(elements[0].toObject()["near"].isNull());
  // The near place has an object of its own, while the element's own offset stays null, so a
  // reader that looks only at offset does not take a near place for an exact one.
  const QJsonObject near = elements[1].toObject();
  EXPECT_EQ(near["found"], QJsonValue(false));
  EXPECT_TRUE(near["offset"].isNull());
  EXPECT_EQ(near["near"].toObject()["offset"].toInt(), 3000);
  EXPECT_EQ(str(near["near"].toObject()["offsetHex"]), "0xBB8");
  EXPECT_EQ(near["near"].toObject()["bits"].toInt(), 3);
  // Elements 2 and 3 are "short" and "absent": with the option given the key is null where there
  // is nothing to report.
  for (int i : {2, 3}) {
    EXPECT_EQ(elements[i].toObject()["found"], QJsonValue(false));
    EXPECT_TRUE(elements[i].toObject()["near"].isNull());
  }
  // Without the option the key is left out altogether and not written as null, so the plain JSON
  // keeps its shape.
  EXPECT_EQ(cli({"scan", "--json", flash_, detect}).out.find("\"near\""), std::string::npos);
}

TEST_F(ScanTest, InversOptionFindsThePictureStoredInverted) {
  // The options are given in the other order than in the help, --invers first, so the check that
  // it needs --single must wait until the options have been read.
  const ProcessResult r = cli({"scan", "--invers", "--single", flash_, detect_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The row of "inverted" turns from "no" to 0x2710, which is 10000, and the count from 6 to 7.
  // The other rows stay as they were, so the option adds to the plain search and does not take its
  // place.
  EXPECT_EQ(r.out, expected("0x2710", "searching elements...ok (7/9)"));
}

TEST_F(ScanTest, FailuresExitOneAndSearchNothing) {
  ProcessResult r = cli({"scan", scratch_.file("nope.bin"), detect_});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: " + scratch_.file("nope.bin") + ": No such file or directory\n");
  EXPECT_EQ(r.out, "");

  r = cli({"scan", flash_, scratch_.file("nope.txt")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "sorvane-cli: " + scratch_.file("nope.txt") + ": No such file or directory\n");

  // Unlike list, which prints the records before an error, scan prints nothing: a detect file with
  // a bad width is not searched in part.
  const std::string bad = makeFile("bad.txt", quoted({"[G]", "{A}", "E0", "x"}));
  r = cli({"scan", "--single", flash_, bad});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("sorvane-cli: " + bad + ": Error in File (Erkenndatei): ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(ScanTest, FullflashCutShortWhileSearchedFailsWithTheReason) {
  // A fullflash of 6 MiB, cut to two pages by another program just after the
  // search has mapped it.
  const std::string big = flashBytes_ + std::string((6u << 20) - flashBytes_.size(), '\x11');
  // The file is written anew for each mode, because the run before has left it cut to 8192 bytes.
  for (const char* mode : {"", "--single"}) {
    SCOPED_TRACE(mode);
    const std::string flash = makeFile("big.bin", big);
    std::vector<std::string> args = {"scan"};
    // The empty mode adds no argument at all; an empty string passed on would count as an operand.
    if (*mode) args.emplace_back(mode);
    args.insert(args.end(), {flash, detect_});
    const testing_support::CutRun r =
        testing_support::runCuttingWhenMapped(SORVANE_CLI, args, flash, big.size(), 8192,
                                              scratch_.file(".stdout"), scratch_.file(".stderr"));
    // If the file was not cut in time, the run was an ordinary search and the checks below would
    // say nothing about the case meant here.
    ASSERT_TRUE(r.cut) << "the search never mapped the fullflash";
    // Touching a mapped page that lies behind the new end of the file raises SIGBUS. The program
    // has to turn that into a message and status 1 and not die from the signal.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1);
    const std::string reason = "the file " + flash + " has changed (cut short) while it was read";
    EXPECT_EQ(r.err, "sorvane-cli: " + reason + "\n");
    // No row is reported found, and the status line says why.
    EXPECT_EQ(r.out.find("\t0x"), std::string::npos) << r.out;
    // "twice" lies at 7000, within the 8192 bytes that are left, and still must not be reported:
    // results of a search that broke off are not given out.
    EXPECT_NE(r.out.find("\n4\ttwice\tnot searched yet\n"), std::string::npos) << r.out;
    // Takes the last line. The search for a newline starts at size - 2 to pass over the final one:
    // in "a\nb\n", of size 4, it finds position 1, and the text from 2 on is "b\n".
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "Error: " + reason + "\n");
  }
}

TEST_F(ScanTest, ImportOfAFullflashCutShortWhileSearchedWritesNothing) {
  const std::string big = flashBytes_ + std::string((6u << 20) - flashBytes_.size(), '\x11');
  const std::string flash = makeFile("big.bin", big);
  const std::string folder = scratch_.file("pictures");
  // The export has to come first, while the image is whole, so that the import finds its bitmaps
  // and only the cut image can make it fail.
  ASSERT_EQ(cli({"export", flash, detect_, folder}).exitCode, 0);
  const std::string out = scratch_.file("out.bin");
  const testing_support::CutRun r = testing_support::runCuttingWhenMapped(
      SORVANE_CLI, {"import", flash, detect_, folder, out}, flash, big.size(), 8192,
      scratch_.file(".stdout"), scratch_.file(".stderr"));
  ASSERT_TRUE(r.cut) << "the search never mapped the fullflash";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(
      r.err.find("sorvane-cli: the file " + flash + " has changed (cut short) while it was read\n"),
      std::string::npos)
      << r.err;
  // A stat that fails means that there is no such file: the import must search to the end before
  // it creates its output.
  struct stat st {};
  EXPECT_NE(::stat(out.c_str(), &st), 0) << "the import wrote its output";
}

TEST_F(ScanTest, WithoutRecordsOnlyTheStatusIsPrinted) {
  // Blank lines read as an empty detect file; text that holds no record at
  // all is no detect file.
  const std::string blank = makeFile("blank.txt", "  \r\n\t\r\n");
  const std::string comment = makeFile("comment.txt", "just a comment\r\n");
  for (const char* mode : {"", "--single"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {"scan"};
    if (*mode) args.emplace_back(mode);
    std::vector<std::string> withBlank = args;
    withBlank.insert(withBlank.end(), {flash_, blank});
    ProcessResult r = cli(withBlank);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An empty search is a success with a status line of its own, not "ok (0/0)".
    EXPECT_EQ(r.out, "no elements known\n");

    args.insert(args.end(), {flash_, comment});
    r = cli(args);
    // The file has text but no record, so it is refused before the search, and no status line is
    // printed either.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sorvane-cli: " + comment +
                         ": Error in File (Erkenndatei): no group (\"[label]\") and no element "
                         "(\"{label}\") in the file\n");
  }
}

}  // namespace

namespace {

// Only the picture jobs need Qt (and with it ICU): the program starts
// without them and loads them when export or import runs. The dynamic
// loader names every library it starts (LD_DEBUG=libs), those loaded later
// included, as the export case shows.
TEST_F(ScanTest, OnlyThePictureJobsLoadQt) {
  struct Case {
    std::vector<std::string> args;
    // Whether the run is expected to load Qt; false also for the help of export, which is printed
    // without the picture code.
    bool loadsQt;
  };
  const std::vector<Case> cases = {
      {{"--help"}, false},
      {{"--version"}, false},
      {{"list", detect_}, false},
      {{"scan", flash_, detect_}, false},
      {{"scan", "--single", flash_, detect_}, false},
      {{"export", "--help"}, false},
      {{"export", flash_, detect_, scratch_.file("pictures")}, true},
  };
  ::setenv("LD_DEBUG", "libs", 1);
  // The child inherits LD_DEBUG, and the loader's lines come on its standard error, so that stream
  // can be searched but not compared as a whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = cli(c.args);
    EXPECT_EQ(r.exitCode, 0);
    // Without this check the cases that expect no Qt would pass for the wrong reason if the loader
    // printed nothing.
    ASSERT_NE(r.err.find("calling init: "), std::string::npos) << "the loader said nothing";
    EXPECT_NE(r.err.find("/libc.so"), std::string::npos);
    // Compares "was named" with "should be", so both directions count: a library loaded too early
    // fails, and so does one that the export no longer loads.
    EXPECT_EQ(r.err.find("/libQt6Gui.so") != std::string::npos, c.loadsQt);
    EXPECT_EQ(r.err.find("/libQt6Core.so") != std::string::npos, c.loadsQt);
    EXPECT_EQ(r.err.find("/libicuuc.so") != std::string::npos, c.loadsQt);
  }
  ::unsetenv("LD_DEBUG");
}

// export and import run through the program's own command table: unedited
// bitmaps give back a copy equal to the fullflash, with its companion file.
TEST_F(ScanTest, ExportThenImportGivesBackTheSameImage) {
  // The elements overlap, "long" covering the places of "border" and "twice", but unedited
  // pictures put the same bytes back, so the order of writing does not show in the result.
  const std::string folder = scratch_.file("pictures");
  ProcessResult r = cli({"export", flash_, detect_, folder});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Progress on standard error; standard output is for results.
  EXPECT_NE(r.err.find("saving " + folder + "/2.bmp...ok"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/erkennfile.txt").c_str(), &st), 0);
  // The names follow the row in the detect file, and row 1 is a group, so the bitmaps start at 2.
  EXPECT_NE(::stat((folder + "/1.bmp").c_str(), &st), 0) << "a group row got a bitmap";

  const std::string out = scratch_.file("out.bin");
  r = cli({"import", flash_, detect_, folder, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(out + " saved."), std::string::npos) << r.out;
  EXPECT_EQ(testutil::readWhole(out), flashBytes_);
  EXPECT_EQ(::stat((out + "_1.txt").c_str(), &st), 0);

  // One operand short in each call: a usage error, status 2, where a failure of the job would be
  // 1.
  EXPECT_EQ(cli({"export", flash_, detect_}).exitCode, 2);
  EXPECT_EQ(cli({"import", flash_, detect_, folder}).exitCode, 2);
}

// A picture cut off by a failed copy: Qt's GIF reader fills the rows it does
// not reach, so the wrong bytes would be written into the copy.
TEST_F(ScanTest, ImportDoesNotWriteACutOffPicture) {
  const std::string folder = scratch_.file("pictures");
  ASSERT_EQ(cli({"export", flash_, detect_, folder}).exitCode, 0);
  // "first" is 32 x 1 pixels; this one is all black, cut inside its codes.
  const std::string gif = testing_support::gifFile(32, 1, std::vector<uint8_t>(32, 0));
  const std::string picture = folder + "/2.bmp";
  // Taking off the last four bytes removes the trailer and the end of the data but leaves the
  // header, so the size of the picture is still right and only the check for a cut-off file can
  // refuse it. The GIF keeps the name 2.bmp: the reader goes by content.
  testutil::writeWhole(picture, gif.substr(0, gif.size() - 4));
  const std::string out = scratch_.file("out.bin");
  const ProcessResult r = cli({"import", flash_, detect_, folder, out});
  EXPECT_NE(r.err.find(picture + " (first): cannot read picture: the file is cut off (its GIF "
                                 "blocks end before the trailer)"),
            std::string::npos)
      << r.err;
  // A refused picture fails the job, and nothing is written.
  EXPECT_EQ(r.exitCode, 1);
  // The other bitmaps are good, yet one refused picture is enough for no output at all.
  struct stat st {};
  EXPECT_NE(::stat(out.c_str(), &st), 0);
}

}  // namespace

namespace {

// import and the readers behind every command: what they refuse, and that a
// refusal leaves every file as it was.
class ImportTest : public ScanTest {
 protected:
  // The base SetUp must run first, since it sets flash_ and detect_. A failed ASSERT here makes
  // GoogleTest skip the test body, so no test goes on without its bitmaps.
  void SetUp() override {
    ScanTest::SetUp();
    folder_ = scratch_.file("pictures");
    const ProcessResult r = cli({"export", flash_, detect_, folder_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // "first" (E0E1E2E3 at offset 0, one row of 32 pixels) painted inverted.
  void invertFirstPicture() {
    // Bytes 10 and following of a BMP header hold the offset of the pixel data, lowest byte first;
    // the two low bytes are enough for a file this small. The header has 14 bytes, hence the size
    // check. The casts keep a byte of 0x80 or more from becoming negative before the shift.
    std::string bmp = testutil::readWhole(folder_ + "/2.bmp");
    ASSERT_GE(bmp.size(), 14u);
    const size_t pixels = static_cast<uint8_t>(bmp[10]) | static_cast<uint8_t>(bmp[11]) << 8;
    ASSERT_LT(pixels, bmp.size());
    // Runs to the end of the file. At 32 pixels a row is exactly 4 bytes, so there is no padding
    // that would be inverted along with it: E0 E1 E2 E3 becomes 1F 1E 1D 1C.
    for (size_t i = pixels; i < bmp.size(); ++i) bmp[i] = static_cast<char>(~bmp[i]);
    testutil::writeWhole(folder_ + "/2.bmp", bmp);
  }
  std::string patchedFlash() const {
    std::string bytes = flashBytes_;
    // The image that an import must give after invertFirstPicture(): each byte is the complement
    // of the one at the same place, such as 0xE0 to 0x1F.
    bytes.replace(0, 4, "\x1F\x1E\x1D\x1C");
    return bytes;
  }
  bool exists(const std::string& path) const {
    // lstat does not follow a link, so a symbolic link whose target is missing counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }
  std::string folder_;
};

TEST_F(ImportTest, OutfileThatIsTheFullflashIsRefusedWithoutInPlace) {
  // Needed for the checks to mean something: with unedited pictures a wrongly written fullflash
  // would equal the old one, and the damage would not show.
  invertFirstPicture();
  const std::string sub = scratch_.file("sub");
  // The folder must exist, because "sub/../flash.bin" is resolved through it.
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  const std::string symlink = scratch_.file("link.bin");
  // A hard link has a name of its own and no link to follow; only the identity of the file, not
  // its path, shows that it is the fullflash.
  const std::string hardlink = scratch_.file("hard.bin");
  ASSERT_EQ(::symlink(flash_.c_str(), symlink.c_str()), 0);
  ASSERT_EQ(::link(flash_.c_str(), hardlink.c_str()), 0);
  for (const std::string& out : std::vector<std::string>{
           flash_, scratch_.path() + "/./flash.bin", sub + "/../flash.bin", symlink, hardlink}) {
    SCOPED_TRACE(out);
    // --force alone must not open this way: it allows the replacing of some other file, while
    // overwriting the input needs --in-place.
    for (const char* force : {"", "--force"}) {
      std::vector<std::string> args = {"import"};
      if (*force) args.emplace_back(force);
      args.insert(args.end(), {flash_, detect_, folder_, out});
      const ProcessResult r = cli(args);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_NE(r.err.find("is the fullflash"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--in-place"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  // Checked once after the ten refused runs, five names with and without --force; a write in any
  // one of them would still show.
  EXPECT_EQ(testutil::readWhole(flash_), flashBytes_);
  EXPECT_FALSE(exists(flash_ + "_1.txt"));

  // Asked for: the fullflash itself is patched.
  const ProcessResult r =
      cli({"import", "--in-place", flash_, detect_, folder_, scratch_.path() + "/./flash.bin"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testutil::readWhole(flash_), patchedFlash());
}

TEST_F(ImportTest, ExistingOutfileIsReplacedOnlyWithForce) {
  invertFirstPicture();
  const std::string out = makeFile("older.bin", "another backup");
  ProcessResult r = cli({"import", flash_, detect_, folder_, out});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(out + " exists; give --force"), std::string::npos) << r.err;
  EXPECT_EQ(testutil::readWhole(out), "another backup");
  // The companion detect file belongs to the save, so a refused save must not leave one behind.
  EXPECT_FALSE(exists(out + "_1.txt"));

  // A dangling symbolic link is an existing name too.
  const std::string dangling = scratch_.file("dangling.bin");
  ASSERT_EQ(::symlink(scratch_.file("nowhere.bin").c_str(), dangling.c_str()), 0);
  // The link points to nothing, so a check that follows links would see a free name.
  EXPECT_EQ(cli({"import", flash_, detect_, folder_, dangling}).exitCode, 2);

  r = cli({"import", flash_, detect_, folder_, out, "--force"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testutil::readWhole(out), patchedFlash());
  // --force touches OUTFILE alone; the fullflash keeps its bytes although the picture was edited.
  EXPECT_EQ(testutil::readWhole(flash_), flashBytes_);

  r = cli({"import", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--in-place"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
  EXPECT_EQ(cli({"import", "--bogus", flash_, detect_, folder_, out}).exitCode, 2);
}

TEST_F(ImportTest, PresentBitmapThatIsRefusedFailsWithItsReason) {
  // 3 "border" a folder, 4 "twice" no picture, 6 "last" a FIFO, 7 "absent"
  // another element's bitmap (32 x 1 for 16 x 1); 8 "inverted" is missing.
  ASSERT_EQ(::unlink((folder_ + "/3.bmp").c_str()), 0);
  // The bitmap had to be removed first, since mkdir, like mkfifo below, fails on a name that is
  // taken.
  ASSERT_EQ(::mkdir((folder_ + "/3.bmp").c_str(), 0700), 0);
  testutil::writeWhole(folder_ + "/4.bmp", "BM no picture at all");
  ASSERT_EQ(::unlink((folder_ + "/6.bmp").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder_ + "/6.bmp").c_str(), 0600), 0);
  // A good bitmap of the wrong size: "first" has 4 bytes to the row, 32 pixels, and "absent" 2
  // bytes, 16 pixels.
  testutil::writeWhole(folder_ + "/7.bmp", testutil::readWhole(folder_ + "/2.bmp"));
  ASSERT_EQ(::unlink((folder_ + "/8.bmp").c_str()), 0);
  const std::string out = scratch_.file("out.bin");

  // The nine elements divide into 3 loaded (rows 2, 9 and 11), 2 missing (8, and 10, whose empty
  // pattern gave no picture) and 4 refused (3, 4, 6 and 7). The import goes through all of them
  // before it gives up, so one run names each refused file.
  const ProcessResult r =
      testutil::run(SORVANE_CLI, {"import", flash_, detect_, folder_, out}, scratch_, "", 20);
  ASSERT_FALSE(r.timedOut) << "import waited for the FIFO";
  EXPECT_EQ(r.exitCode, 1);
  const std::string p = folder_ + "/";
  for (const std::string& line : std::vector<std::string>{
           "loading " + p + "2.bmp...ok",
           "loading " + p + "3.bmp...error, is a directory.",
           "loading " + p + "6.bmp...error, not a regular file.",
           "loading " + p + "7.bmp...error, wrong size.",
           "loading " + p + "8.bmp...error, file not found.",
           std::string("Load All: 3 of 9 pictures loaded, 2 missing, 4 refused"),
       }) {
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
  }
  // The file is there, so it must not be counted as missing, which would let the import go on. The
  // reason itself comes from the picture reader and is left open.
  EXPECT_EQ(r.err.find("loading " + p + "4.bmp...error, file not found."), std::string::npos);
  EXPECT_NE(r.err.find("loading " + p + "4.bmp...error, "), std::string::npos) << r.err;
  for (const std::string& line : std::vector<std::string>{
           "sorvane-cli: " + p + "3.bmp (border): Is a directory",
           "sorvane-cli: " + p + "6.bmp (last): not a regular file",
           "sorvane-cli: " + p + "7.bmp (absent): wrong size: the bitmap is 32 x 1 pixels, " +
               "the picture 16 x 1",
           "sorvane-cli: 4 pictures were refused; " + out + " is not written",
       }) {
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
  }
  EXPECT_NE(r.err.find("sorvane-cli: " + p + "4.bmp (twice): "), std::string::npos) << r.err;
  // Three pictures were loaded and could have been written; a refused one still stops the whole
  // save, the companion file included.
  EXPECT_FALSE(exists(out));
  EXPECT_FALSE(exists(out + "_1.txt"));
  EXPECT_EQ(r.out.find(" saved."), std::string::npos) << r.out;
}

TEST_F(ImportTest, EmptyFullflashIsRefusedAndAnOddSizeIsWarnedAbout) {
  const std::string out = scratch_.file("out.bin");
  const std::string empty = makeFile("empty.bin", "");
  ProcessResult r = cli({"import", empty, detect_, folder_, out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("sorvane-cli: " + empty + ": the fullflash is empty (0 bytes)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(exists(out));

  // 12,000 bytes: the window's size question, as a warning, and the job goes on.
  r = cli({"import", flash_, detect_, folder_, out});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The warning must be the first text on standard error, ahead of the progress lines; status 0
  // shows that it does not stop the job.
  EXPECT_EQ(r.err.rfind("sorvane-cli: " + flash_ + ": unknown Fullflash File, open anyway?\n", 0),
            0u)
      << r.err;
  EXPECT_EQ(testutil::readWhole(out), flashBytes_);

  // 4 MiB: no warning. The filler byte 0x20 is not in any pattern.
  const std::string big = makeFile("big.bin", flashBytes_ + std::string((4 << 20) - 12000, ' '));
  // 4,182,304 bytes are added to the 12,000, which makes exactly 4,194,304, or 4 MiB.
  r = cli({"import", big, detect_, folder_, scratch_.file("big-out.bin")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("unknown Fullflash File"), std::string::npos) << r.err;
}

// A FIFO without a writer in the place of any input: refused at once with the
// reason, never waited for, nothing written.
TEST_F(ImportTest, FifoAsAnyInputIsRefusedWithoutWaiting) {
  const std::string fifo = scratch_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = scratch_.file("out.bin");
  // Does not exist yet, so the check at the end shows that the export looks at its inputs before
  // it makes the folder.
  const std::string newFolder = scratch_.file("new-pictures");
  const std::vector<std::vector<std::string>> cases = {
      {"list", fifo},
      {"list", "--search-program", fifo},
      {"scan", fifo, detect_},
      {"scan", flash_, fifo},
      {"scan", "--single", flash_, fifo},
      {"export", fifo, detect_, newFolder},
      {"export", flash_, fifo, newFolder},
      {"import", fifo, detect_, folder_, out},
      {"import", flash_, fifo, folder_, out},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // program that waited would run into the time limit.
    const ProcessResult r = testutil::run(SORVANE_CLI, args, scratch_, "", 20);
    ASSERT_FALSE(r.timedOut) << "waited for the FIFO";
    EXPECT_EQ(r.exitCode, 1);
    // Two wordings are accepted, the name in quotes or bare before the colon, because the readers
    // behind these commands word the message differently.
    const bool named = r.err.find(fifo + "': not a regular file") != std::string::npos ||
                       r.err.find(fifo + ": not a regular file") != std::string::npos;
    EXPECT_TRUE(named) << r.err;
  }
  // Checked after the loop, as all cases share these two names: a file or folder left by any of
  // them would show here.
  EXPECT_FALSE(exists(out));
  EXPECT_FALSE(exists(newFolder));
}

}  // namespace

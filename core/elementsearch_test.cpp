#include "core/elementsearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/mathconv.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// Keeps what a search told its window, with the status line rule: the texts,
// and from its progress the totals it announced, the values and the pumps.
class RecordingObserver : public StatusSink {
 public:
  void addStatus(const std::string& text, bool overwrite) override {
    line.addStatus(text, overwrite);
    statuses.push_back(text);
  }
  Progress progress() {
    return [this](uint64_t done, uint64_t total) {
      if (maxima.empty() || maxima.back() != static_cast<int64_t>(total))
        maxima.push_back(static_cast<int64_t>(total));
      values.push_back(static_cast<int64_t>(done));
      return pump();
    };
  }
  virtual bool pump() { return ++pumps <= pumpsAllowed; }

  TextStatusLine line;
  std::vector<std::string> statuses;
  std::vector<int64_t> maxima;
  std::vector<int64_t> values;
  int pumps = 0;
  int pumpsAllowed = 1 << 30;
};

// A detect table as the editor holds it after reading a file: groups and
// elements, node i for row i, every element "not searched yet".
class ElementSearch : public ::testing::Test {
 protected:
  struct Row {
    bool element;
    std::string hex;
  };

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "elementsearch-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    // 0x11 filler; the pictures are placed in it.
    std::string flash(20000, '\x11');
    auto plant = [&flash](size_t at, const std::string& hex) {
      const std::string bytes = hexToBytes(hex);
      flash.replace(at, bytes.size(), bytes);
    };
    plant(100, kLogo);
    plant(7000, kIcon);
    plant(9000, kIcon);
    plant(12000, kInvertedStored);
    plant(19990, "5AA5");
    flash_ = (dir_ / "flash.bin").string();
    std::ofstream(flash_, std::ios::binary) << flash;

    load({
        {false, ""},                 // 1 group
        {true, kLogo},               // 2 at 100
        {true, "DEADBEEFDEADBEEF"},  // 3 not there
        {true, kIcon},               // 4 twice: the first
        {false, ""},                 // 5 group
        {true, kInvertedRow},        // 6 only its inversion is stored
        {true, ""},                  // 7 empty pattern
        {true, "5AA5"},              // 8 near the end
    });
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void load(const std::vector<Row>& rows) {
    table_ = ElementTable();
    tree_.clear();
    lastGroup_ = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
      DetectEntry& entry = table_.row(static_cast<int>(k) + 1);
      entry.boolElement = rows[k].element;
      entry.strErkennung = rows[k].hex;
      entry.intZeilenumbruch = 2;
      entry.strGefunden = std::string(kNotSearchedYet);
      if (rows[k].element) {
        tree_.appendNode(lastGroup_, "", "element", kPictureNotSearched);
      } else {
        std::string key = "G";
        key += std::to_string(k);
        lastGroup_ = tree_.appendNode(0, std::move(key), "group", kPictureGroup);
      }
    }
    table_.intRowCount = static_cast<int16_t>(rows.size());
  }

  std::vector<std::string> found() const {
    std::vector<std::string> out;
    for (int i = 1; i <= tree_.count(); ++i) out.push_back(table_.row(i).strGefunden);
    return out;
  }
  std::vector<int> pictures() const {
    std::vector<int> out;
    for (int i = 1; i <= tree_.count(); ++i) out.push_back(tree_.node(i).picture);
    return out;
  }

  static constexpr const char* kLogo = "00003C4281818181423C0000";
  static constexpr const char* kIcon = "7E81A5817E";
  static constexpr const char* kInvertedRow = "F00F";  // stored as 0FF0
  static constexpr const char* kInvertedStored = "0FF0";

  fs::path dir_;
  std::string flash_;
  ElementTable table_;
  NodeTree tree_;
  int lastGroup_ = 0;
};

const std::string kNs(kNotSearchedYet);

TEST_F(ElementSearch, SingleSearchSetsFoundTextsPicturesAndStatus) {
  RecordingObserver observer;
  const SearchResult summaryResult =
      SearchElements(table_, tree_, flash_, false, observer, observer.progress());
  ASSERT_TRUE(summaryResult.ok());
  const SearchSummary& summary = *summaryResult;
  EXPECT_EQ(found(),
            (std::vector<std::string>{kNs, "0x64", "no", "0x1B58", kNs, "no", "no", "0x4E16"}));
  EXPECT_EQ(pictures(), (std::vector<int>{2, 1, 3, 1, 2, 3, 3, 1}));
  EXPECT_EQ(observer.line.text(), "searching elements...ok (3/6)");
  EXPECT_EQ(summary.found, 3);
  EXPECT_EQ(summary.elements, 6);
  EXPECT_TRUE(summary.ran);
  EXPECT_FALSE(summary.cancelled);
  // Progress: nodes + 2, one step per element row, hidden at the end.
  EXPECT_EQ(observer.maxima, (std::vector<int64_t>{10}));
  EXPECT_EQ(observer.values, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(table_.row(6).strErkennung, kInvertedRow);
}

TEST_F(ElementSearch, InverseOptionStoresThePictureAsFound) {
  RecordingObserver observer;
  EXPECT_TRUE(SearchElements(table_, tree_, flash_, true, observer, observer.progress()).ok());
  EXPECT_EQ(table_.row(6).strGefunden, "0x2EE0");
  EXPECT_EQ(table_.row(6).strErkennung, kInvertedStored);
  EXPECT_EQ(tree_.node(6).picture, kPictureFound);
  // Not found either way: the row keeps its bytes.
  EXPECT_EQ(table_.row(3).strGefunden, "no");
  EXPECT_EQ(table_.row(3).strErkennung, "DEADBEEFDEADBEEF");
  EXPECT_EQ(observer.line.text(), "searching elements...ok (4/6)");
}

TEST_F(ElementSearch, MultiSearchAgreesAndKeepsElementRows) {
  RecordingObserver observer;
  const SearchResult summaryResult =
      MultiSearchElements(table_, tree_, flash_, observer, observer.progress());
  ASSERT_TRUE(summaryResult.ok());
  const SearchSummary& summary = *summaryResult;
  EXPECT_EQ(found(),
            (std::vector<std::string>{kNs, "0x64", "no", "0x1B58", kNs, "no", "no", "0x4E16"}));
  EXPECT_EQ(pictures(), (std::vector<int>{2, 1, 3, 1, 2, 3, 3, 1}));
  EXPECT_EQ(observer.statuses,
            (std::vector<std::string>{"preloading...", "searching elements...", "ok (3/6)"}));
  EXPECT_EQ(observer.line.text(), "searching elements...ok (3/6)");
  EXPECT_EQ(summary.found, 3);
  EXPECT_EQ(summary.elements, 6);
  // Nodes + 2 while preloading, then the bytes of the file + 10,000.
  EXPECT_EQ(observer.maxima, (std::vector<int64_t>{10, 30000}));
  EXPECT_EQ(observer.values.back(), 20000);
  for (int row : {3, 6, 7}) EXPECT_TRUE(table_.row(row).boolElement) << row;

  // A row not found stays searchable: once the picture is there, it is found.
  std::fstream(flash_, std::ios::binary | std::ios::in | std::ios::out).seekp(50)
      << hexToBytes("DEADBEEFDEADBEEF");
  RecordingObserver again;
  EXPECT_TRUE(MultiSearchElements(table_, tree_, flash_, again, again.progress()).ok());
  EXPECT_EQ(table_.row(3).strGefunden, "0x32");
  EXPECT_EQ(tree_.node(3).picture, kPictureFound);
  EXPECT_EQ(again.line.text(), "searching elements...ok (4/6)");
}

TEST_F(ElementSearch, UnreadableFullflash) {
  const std::string missing = (dir_ / "missing.bin").string();
  RecordingObserver single;
  EXPECT_TRUE(SearchElements(table_, tree_, missing, true, single, single.progress()).ok());
  EXPECT_EQ(found(), (std::vector<std::string>(8, kNs)));
  EXPECT_EQ(pictures(), (std::vector<int>{2, 4, 4, 4, 2, 4, 4, 4}));
  EXPECT_EQ(single.line.text(), "searching elements...ok (0/6)");

  RecordingObserver multi;
  EXPECT_TRUE(MultiSearchElements(table_, tree_, missing, multi, multi.progress()).ok());
  EXPECT_EQ(found(), (std::vector<std::string>{kNs, "no", "no", "no", kNs, "no", "no", "no"}));
  EXPECT_EQ(pictures(), (std::vector<int>{2, 3, 3, 3, 2, 3, 3, 3}));
  EXPECT_EQ(multi.line.text(), "searching elements...ok (0/6)");
}

TEST_F(ElementSearch, EmptyTreeOnlySaysNoElementsKnown) {
  tree_.clear();
  for (bool multi : {false, true}) {
    RecordingObserver observer;
    const SearchResult summaryResult =
        multi ? MultiSearchElements(table_, tree_, flash_, observer, observer.progress())
              : SearchElements(table_, tree_, flash_, false, observer, observer.progress());
    ASSERT_TRUE(summaryResult.ok());
    const SearchSummary& summary = *summaryResult;
    EXPECT_EQ(observer.statuses, (std::vector<std::string>{"no elements known"}));
    EXPECT_TRUE(observer.maxima.empty());
    EXPECT_FALSE(summary.ran);
    EXPECT_EQ(table_.row(2).strGefunden, kNs);
  }
}

TEST_F(ElementSearch, ClosingWindowEndsTheSearch) {
  RecordingObserver single;
  single.pumpsAllowed = 3;  // the start, then two elements
  const SearchResult sResult =
      SearchElements(table_, tree_, flash_, false, single, single.progress());
  ASSERT_TRUE(sResult.ok());
  const SearchSummary& s = *sResult;
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(table_.row(2).strGefunden, "0x64");
  EXPECT_EQ(table_.row(3).strGefunden, "no");
  EXPECT_EQ(table_.row(4).strGefunden, kNs);
  EXPECT_EQ(pictures(), (std::vector<int>{2, 1, 3, 4, 2, 4, 4, 4}));

  load({{true, kLogo}});
  RecordingObserver multi;
  multi.pumpsAllowed = 1;  // the preloading pump only
  const SearchResult mResult = MultiSearchElements(table_, tree_, flash_, multi, multi.progress());
  ASSERT_TRUE(mResult.ok());
  const SearchSummary& m = *mResult;
  EXPECT_TRUE(m.cancelled);
  EXPECT_EQ(table_.row(1).strGefunden, kNs);
}

// Cuts the fullflash short from another thread at one of the search's pumps,
// as another program might while the window handles its events.
class CuttingObserver : public RecordingObserver {
 public:
  CuttingObserver(std::string path, off_t length, int atPump)
      : path_(std::move(path)), length_(length), atPump_(atPump) {}
  bool pump() override {
    if (++pumps == atPump_) {
      std::thread([this] { EXPECT_EQ(::truncate(path_.c_str(), length_), 0); }).join();
    }
    return true;
  }

 private:
  std::string path_;
  off_t length_;
  int atPump_;
};

TEST_F(ElementSearch, SingleSearchOfAFileCutShortKeepsTheRowsAndSaysSo) {
  table_.row(3).strGefunden = "0x5";  // what an earlier search left
  // The start, row 2, then row 3: cut there, between the searches of two
  // elements; the picture of row 4 lay past the cut.
  CuttingObserver observer(flash_, 5000, 3);
  const SearchResult result =
      SearchElements(table_, tree_, flash_, true, observer, observer.progress());
  const std::string expected = "the file " + flash_ + " has changed (cut short) while it was read";
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.status().message(), expected);
  EXPECT_EQ(observer.line.text(), "Error: " + expected);
  EXPECT_EQ(found(), (std::vector<std::string>{kNs, kNs, "0x5", kNs, kNs, kNs, kNs, kNs}));
  EXPECT_EQ(pictures(), (std::vector<int>{2, 4, 4, 4, 2, 4, 4, 4}));
  EXPECT_EQ(table_.row(6).strErkennung, kInvertedRow);
}

TEST_F(ElementSearch, MultiSearchOfAFileCutShortKeepsTheRowsAndSaysSo) {
  // 4 MiB, read in pieces of 1 MiB; the logo lies in the last one.
  {
    std::ofstream out(flash_, std::ios::binary | std::ios::trunc);
    out << std::string(3 << 20, '\x11') << hexToBytes(kLogo) << std::string(1 << 20, '\x22');
  }
  load({{true, kLogo}, {true, "DEADBEEFDEADBEEF"}});
  // Preloading, the start of the reading, the end of its first piece.
  CuttingObserver observer(flash_, 3 << 19, 3);
  const SearchResult result =
      MultiSearchElements(table_, tree_, flash_, observer, observer.progress());
  const std::string expected = "the file " + flash_ + " has changed (cut short) while it was read";
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.status().message(), expected);
  EXPECT_EQ(observer.line.text(), "Error: " + expected);
  EXPECT_EQ(found(), (std::vector<std::string>{kNs, kNs}));
  EXPECT_EQ(pictures(), (std::vector<int>{4, 4}));
  EXPECT_TRUE(table_.row(2).boolElement);
}

TEST(TextStatusLine, OverwriteReplacesOtherwiseAppends) {
  TextStatusLine line;
  line.addStatus("searching elements...", true);
  line.addStatus("ok (1/2)", false);
  EXPECT_EQ(line.text(), "searching elements...ok (1/2)");
  line.addStatus("no elements known", true);
  EXPECT_EQ(line.text(), "no elements known");
  line.addStatus("", true);
  EXPECT_EQ(line.text(), "");
}

}  // namespace
}  // namespace core

#include "core/labeltext.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(LabelTextTest, Utf8StaysAndOtherBytesAreWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // UTF-8
  };
  const Case cases[] = {
      {"ASCII as it is", "Logo 1 [x]", "Logo 1 [x]"},
      {"empty", "", ""},
      {"valid UTF-8 as it is",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x93\xB1",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x93\xB1"},
      {"Windows-1252 umlauts",
       "Gr\xFC\xDF"
       "e",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"0x80-0x9F are the code page's own characters", "\x80\x85\x8A\x93\x94\x99\x9F",
       "\xE2\x82\xAC\xE2\x80\xA6\xC5\xA0\xE2\x80\x9C\xE2\x80\x9D\xE2\x84\xA2\xC5\xB8"},
      {"undefined bytes show as U+FFFD", "a\x81\x8D\x8F\x90\x9D",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // One stray byte makes the whole label 1252, valid pairs included.
      {"mixed: all of it 1252", "\xC3\xBC\xFC", "\xC3\x83\xC2\xBC\xC3\xBC"},
      {"cut-off sequence", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
      {"control characters are kept", "a\tb", "a\tb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(labelText(c.bytes), c.text) << c.name;
    EXPECT_TRUE(isUtf8(labelText(c.bytes))) << c.name;
  }
  EXPECT_EQ(windows1252Char(0x41), U'A');
  EXPECT_EQ(windows1252Char(0xA0), U'\u00A0');
  EXPECT_EQ(windows1252Char(0x80), U'\u20AC');
  EXPECT_EQ(windows1252Char(0x81), U'\uFFFD');
}

TEST(LabelTextTest, ShownPartIsCutAtACharacter) {
  EXPECT_EQ(labelText("abcdef", 6), "abcdef");
  EXPECT_EQ(labelText("abcdef", 4), "abcd\xE2\x80\xA6");
  // Characters, not bytes: three two-byte characters of UTF-8, then of 1252.
  EXPECT_EQ(labelText("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xA4\xC3\xB6\xE2\x80\xA6");
  EXPECT_EQ(labelText("\xE4\xF6\xFC", 2), "\xC3\xA4\xC3\xB6\xE2\x80\xA6");
  EXPECT_EQ(labelText("\xE4\xF6\xFC", 3), "\xC3\xA4\xC3\xB6\xC3\xBC");
  const std::string huge(3000000, 'x');
  EXPECT_EQ(labelText(huge, kLabelShownChars), std::string(kLabelShownChars, 'x') + "\xE2\x80\xA6");
}

TEST(LabelTextTest, TypedLabelsReadBackAsTyped) {
  // What the windows hand over is UTF-8; stored so, it reads back the same,
  // also when it looks like text decoded from another code page.
  for (const std::string typed : {"Logo", "",
                                  "Gr\xC3\xBC\xC3\x9F"
                                  "e",
                                  "\xC3\x83\xC2\xBC", "\xE2\x82\xAC 5", "a\tb"}) {
    EXPECT_EQ(labelBytes(typed), typed);
    EXPECT_EQ(labelText(labelBytes(typed)), typed);
  }
  // Bytes that are no UTF-8 would read back as other characters.
  EXPECT_EQ(labelBytes("a\xFC"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(labelText(labelBytes("a\xFC"
                                 "b")),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(LabelTextTest, ColumnEscapesWhatWouldSplitALine) {
  EXPECT_EQ(labelColumn("plain label"), "plain label");
  EXPECT_EQ(labelColumn("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e");
  EXPECT_EQ(labelColumn("\\t"), "\\\\t");  // a backslash and a t, not a tab
  EXPECT_EQ(labelColumn("\xFC\t"), "\xC3\xBC\\t");
}

}  // namespace
}  // namespace core

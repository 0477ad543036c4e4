/*
 * Builds the demo flash image in memory, together with the detect file and the manifest that
 * describe its pictures. One seeded generator first fills the image with runs of code-like words,
 * erased and zero areas, pointer tables and texts; the pictures are then written over that filler
 * at fixed offsets. Each picture's record is completed along the way: drawing gives its bytes,
 * placing its offset, and writing the detect file its row, which the manifest needs last. Before
 * the detect file is written, each listed picture is confirmed to occur exactly once. The steps
 * therefore depend on their order in buildDemoFlash().
 */
#include "demo/demoflash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "demo/flashwriter.h"
#include "demo/pictures.h"

namespace demo {

namespace {

uint16_t lowRegister(Rng& rng) {
  // Code uses the first registers far more often than the last ones.
  static constexpr std::array<uint16_t, 16> kBiased = {0, 0, 0, 0, 1, 1, 1, 2,
                                                       2, 3, 3, 4, 5, 6, 7, 7};
  // The bound equals the table's size. Register 0 comes up 4 times in 16 and register 4 once; no
  // entry exceeds 7, so the result fits the three-bit fields it is shifted into.
  return kBiased[rng.below(16)];
}

// Words that look like 16-bit two-operand machine code: moves, loads and
// stores, compares, short branches, calls, pushes and pops, a few literals.
void codeSegment(Writer& w, Rng& rng, uint32_t length) {
  w.align(4, 0x00);
  // The count assumes two bytes a round, but calls and literals write more, so the writer can fill
  // up before the count runs out.
  for (uint32_t i = 0; i < length / 2 && !w.full(); ++i) {
    // A percentage: the thresholds below are cumulative, so a branch's share is the difference
    // from the one before. Moves take 14 in 100, and the last branch, plain random words, takes 3.
    const uint32_t pick = rng.below(100);
    const uint32_t rd = lowRegister(rng);
    const uint32_t rn = lowRegister(rng);
    if (pick < 14) {
      w.word16(static_cast<uint16_t>(0x2000 | rd << 8 | rng.below(64)));
    } else if (pick < 24) {
      w.word16(static_cast<uint16_t>(0x4800 | rd << 8 | rng.below(256)));
    } else if (pick < 36) {
      w.word16(
          static_cast<uint16_t>(0x6000 | rng.below(2) << 11 | rng.below(8) << 6 | rn << 3 | rd));
    } else if (pick < 44) {
      w.word16(
          static_cast<uint16_t>(0x1C00 | rng.below(2) << 9 | rng.below(8) << 6 | rn << 3 | rd));
    } else if (pick < 52) {
      w.word16(static_cast<uint16_t>(0x2800 | rn << 8 | rng.below(32)));
    } else if (pick < 60) {
      w.word16(static_cast<uint16_t>(0xD000 | rng.below(14) << 8 | rng.below(256)));
    } else if (pick < 66) {
      w.word16(static_cast<uint16_t>(0x4600 | rng.below(256)));
    } else if (pick < 72) {
      w.word16(static_cast<uint16_t>(rng.below(2) << 11 | rng.below(32) << 6 | rn << 3 | rd));
    } else if (pick < 78) {
      // A 22-bit offset is split over two halfwords of 11 bits each, and its bound keeps the upper
      // half clear of the prefix bits. For 0x12345 the halves are 0x24 and 0x345, giving 0xF024
      // and 0xFB45.
      const uint32_t off = rng.below(1u << 22);
      w.word16(static_cast<uint16_t>(0xF000 | (off >> 11)));
      w.word16(static_cast<uint16_t>(0xF800 | (off & 0x7FF)));
    } else if (pick < 82) {
      w.word16(
          static_cast<uint16_t>((rng.below(2) ? 0xB500u : 0xBD00u) | (0xF0u & rng.below(256))));
    } else if (pick < 86) {
      w.word16(0x4770);
    } else if (pick < 93) {
      w.word16(static_cast<uint16_t>(0x4000 | rng.below(16) << 6 | rn << 3 | rd));
    } else if (pick < 97) {
      // The literal is a 32-bit word among halfwords, so it is first brought to a 4-byte boundary.
      w.align(4, 0x00);
      // Clearing the low two bits makes the value a multiple of 4, from 0xA0000000 to 0xA03FFFFC.
      w.word32(0xA0000000u + (rng.below(0x400000) & ~3u));
    } else {
      w.word16(static_cast<uint16_t>(rng.next()));
    }
  }
}

// Writes addresses that never step back, as a table of sorted pointers would hold, with about one
// entry in twenty 0 and one in twenty all ones. Those two leave base alone, so the sequence goes
// on after them.
void pointerTable(Writer& w, Rng& rng, uint32_t length) {
  w.align(4, 0x00);
  uint32_t base = 0xA0000000u + (rng.below(0x400000) & ~0xFFu);
  for (uint32_t i = 0; i < length / 4 && !w.full(); ++i) {
    const uint32_t pick = rng.below(20);
    if (pick == 0) {
      w.word32(0);
    } else if (pick == 1) {
      w.word32(0xFFFFFFFFu);
    } else {
      // Steps are even and at most 0x1FE; as base starts at a multiple of 0x100, the addresses
      // stay even. A step of 0 repeats the last one.
      base += rng.below(0x200) & ~1u;
      w.word32(base);
    }
  }
}

void stringTable(Writer& w, Rng& rng, uint32_t count) {
  static constexpr std::array<std::string_view, 20> kTexts = {
      "Battery low",     "Charging",   "Enter PIN",     "Call ended",  "Network search",
      "Messages",        "Settings",   "Alarm",         "Phone book",  "Missed calls",
      "Please wait",     "Ringtones",  "Keypad locked", "Switch off?", "Memory full",
      "%d new messages", "Error %02X", "Sending...",    "Sent",        "Not sent"};
  for (uint32_t i = 0; i < count && !w.full(); ++i) {
    for (char ch : kTexts[rng.below(static_cast<uint32_t>(kTexts.size()))]) {
      w.byte(static_cast<uint8_t>(ch));
    }
    // Each text ends in a zero byte and is then padded to an even position: from an even start,
    // "Sent" takes 5 bytes and one of padding, "Alarm" takes 6 and none.
    w.byte(0);
    w.align(2, 0);
  }
}

// Clips the run at the end of the image, so a caller may ask for more than is left.
void fillRun(std::vector<uint8_t>& image, size_t at, size_t length, uint8_t value) {
  const size_t end = std::min(image.size(), at + length);
  // A start at or past the end leaves nothing to fill, and std::fill must not be given a reversed
  // range.
  if (at < end)
    std::fill(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(end), value);
}

// Lays segments of random kind and length end to end until the image is full: half of the draws
// are code, 20 in 100 runs of 0xFF, 15 runs of zeros, 10 pointer tables and 5 texts. Bytes that a
// segment leaves unwritten keep the 0xFF that buildDemoFlash() put there.
void makeFiller(std::vector<uint8_t>& image, Rng& rng) {
  size_t pos = 0;
  while (pos < image.size()) {
    const uint32_t pick = rng.below(100);
    size_t length = 0;
    if (pick < 50) {
      // Lengths are drawn per kind; the writer's end is cut to the image, since the last segment
      // may be longer than the space left.
      length = rng.logUniform(512, 48 * 1024);
      Writer w(image, pos, std::min(image.size(), pos + length));
      codeSegment(w, rng, static_cast<uint32_t>(length));
    } else if (pick < 70) {
      length = rng.logUniform(16, 96 * 1024);
      fillRun(image, pos, length, 0xFF);
    } else if (pick < 85) {
      length = rng.logUniform(8, 12 * 1024);
      fillRun(image, pos, length, 0x00);
    } else if (pick < 95) {
      length = rng.logUniform(64, 4096);
      Writer w(image, pos, std::min(image.size(), pos + length));
      pointerTable(w, rng, static_cast<uint32_t>(length));
    } else {
      length = rng.logUniform(64, 2048);
      Writer w(image, pos, std::min(image.size(), pos + length));
      // The number of texts is only a rough fit at 8 bytes each; stringTable() also stops when the
      // writer is full.
      stringTable(w, rng, static_cast<uint32_t>(length / 8));
    }
    // Moves on by at least one byte, so the loop ends even if a length were 0.
    pos += std::max<size_t>(length, 1);
  }
}

// Leaves offset and detectRow for the placing functions and writeDetectFile() to set.
PlacedPicture picture(std::string group, std::string label, const Canvas& c) {
  PlacedPicture p;
  p.group = std::move(group);
  p.label = std::move(label);
  p.bytesPerRow = c.bytesPerRow();
  p.rows = c.height();
  p.bytes = c.bytes();
  return p;
}

// Copies without clipping, unlike fillRun(): the caller must make sure that the bytes fit in the
// image at that offset.
void put(std::vector<uint8_t>& image, uint64_t at, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(at));
}

// A resource block: each picture behind a small header (width, height,
// bytes per row, a kind byte), as a phone's resource area packs them.
uint64_t placeBlock(std::vector<uint8_t>& image, uint64_t at,
                    const std::vector<PlacedPicture*>& pictures) {
  for (PlacedPicture* p : pictures) {
    // Each value has to fit in one byte. The width is the padded one, so it stays below 256 only
    // up to 31 bytes per row.
    const uint8_t header[4] = {static_cast<uint8_t>(p->bytesPerRow * 8),
                               static_cast<uint8_t>(p->rows), static_cast<uint8_t>(p->bytesPerRow),
                               0x01};
    put(image, at, std::string_view(reinterpret_cast<const char*>(header), 4));
    at += 4;
    // The offset is that of the pixels, not of the header, because the search reports where the
    // picture's bytes start. The first picture of the block at 0x0C4000 thus has offset 0x0C4004.
    p->offset = at;
    put(image, at, p->bytes);
    at += p->bytes.size();
  }
  return at;
}

// Counts the places where bytes occur and sets *first to the lowest. With no occurrence *first is
// left as it was, so the caller must initialise it.
size_t countOccurrences(const std::vector<uint8_t>& image, std::string_view bytes,
                        uint64_t* first) {
  const std::string_view hay(reinterpret_cast<const char*>(image.data()), image.size());
  const std::boyer_moore_horspool_searcher searcher(bytes.begin(), bytes.end());
  size_t count = 0;
  auto it = hay.begin();
  while (true) {
    it = std::search(it, hay.end(), searcher);
    if (it == hay.end()) break;
    if (count == 0) *first = static_cast<uint64_t>(it - hay.begin());
    ++count;
    // Goes on one byte after the match, not after its end, so overlapping occurrences count too:
    // "aa" is found twice in "aaa".
    ++it;
  }
  return count;
}

// The demo's pictures: first those the detect file lists, then the hidden
// ones (from `listed` on) that only the visual search finds.
std::vector<PlacedPicture> drawPictures(size_t& listed) {
  // The order is part of the layout: placeListed() picks pictures by index, and placeHidden()
  // pairs the hidden ones with its offsets. A picture added here needs a place there.
  std::vector<PlacedPicture> pics;
  pics.push_back(picture("Logos", "Startup logo", drawStartupLogo()));
  pics.push_back(picture("Logos", "Shutdown logo", drawShutdownLogo()));
  pics.push_back(picture("Status icons", "Battery full", drawBattery(4)));
  pics.push_back(picture("Status icons", "Battery half", drawBattery(2)));
  pics.push_back(picture("Status icons", "Battery empty", drawBattery(0)));
  pics.push_back(picture("Status icons", "Signal full", drawSignal(4)));
  pics.push_back(picture("Status icons", "Signal none", drawSignal(0)));
  pics.push_back(picture("Messages", "New message", drawEnvelope()));
  pics.push_back(picture("Messages", "Message sent", drawMessageSent()));
  for (int f = 0; f < 6; ++f) {
    pics.push_back(
        picture("Animation", "Please wait " + std::to_string(f + 1), drawSpinnerFrame(f)));
  }
  // Fifteen at this point: two logos, five status icons, two messages and six animation frames, so
  // the hidden pictures start at index 15.
  listed = pics.size();
  pics.push_back(picture("", "Alarm clock", drawAlarmClock()));
  pics.push_back(picture("", "Smiley", drawSmiley()));
  pics.push_back(picture("", "Padlock", drawPadlock()));
  return pics;
}

void placeListed(std::vector<uint8_t>& image, std::vector<PlacedPicture>& pics) {
  placeBlock(image, 0x0C4000, {&pics[0], &pics[1]});
  // An odd start, so the pictures in this block are not aligned: the first one's bytes begin at
  // 0x2A8017.
  placeBlock(image, 0x2A8013,
             {&pics[2], &pics[3], &pics[4], &pics[5], &pics[6], &pics[9], &pics[10], &pics[11],
              &pics[12], &pics[13], &pics[14]});
  placeBlock(image, 0x31F6A2, {&pics[7], &pics[8]});
}

// The pictures for the visual search lie on white (zero bytes) with a
// margin, so that they stand out at their row width.
void placeHidden(std::vector<uint8_t>& image, std::vector<PlacedPicture>& pics, size_t listed) {
  // One offset for each hidden picture, so the two counts must agree. The last lies in the erased
  // top of the image, where the zero margin sets the picture off from 0xFF bytes.
  const uint64_t hiddenAt[] = {0x1E7A40, 0x33C100, 0x3D2207};
  for (size_t i = listed; i < pics.size(); ++i) {
    const uint64_t at = hiddenAt[i - listed];
    // 64 rows of the picture's own width: at 6 bytes per row, 384 bytes on each side. The white is
    // laid down first and the picture copied into its middle.
    const size_t margin = 64 * static_cast<size_t>(pics[i].bytesPerRow);
    fillRun(image, at - margin, pics[i].bytes.size() + 2 * margin, 0x00);
    pics[i].offset = at;
    put(image, at, pics[i].bytes);
  }
}

// Each listed picture's bytes stand exactly once in the image, where it was
// placed: a detect entry then names one place.
core::Status checkListedOnce(const std::vector<uint8_t>& image,
                             const std::vector<PlacedPicture>& pics, size_t listed) {
  for (size_t i = 0; i < listed; ++i) {
    uint64_t first = 0;
    const size_t n = countOccurrences(image, pics[i].bytes, &first);
    // A count of 0 means that a later write damaged the picture; 2 or more means that the filler
    // or another picture repeats its bytes.
    if (n != 1 || first != pics[i].offset) {
      return core::Status::Error("picture '" + pics[i].label + "' occurs " + std::to_string(n) +
                                 " times, first at " + core::hexOffset(first));
    }
  }
  return core::Status::Ok();
}

// The detect file of the listed pictures, grouped in the order the groups
// first appear; each picture learns its detect row.
std::string writeDetectFile(std::vector<PlacedPicture>& pics, size_t listed) {
  core::ElementTable table;
  core::NodeTree tree;
  std::vector<std::string> groups;
  for (size_t i = 0; i < listed; ++i) {
    // A linear search keeps the groups in order of first appearance, which a sorted set would
    // lose.
    if (std::find(groups.begin(), groups.end(), pics[i].group) == groups.end()) {
      groups.push_back(pics[i].group);
    }
  }
  int row = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string key = "c " + std::to_string(g + 1);
    tree.addRoot(key, groups[g], core::kPictureGroup);
    // Group headings use up row numbers too. Logos is row 1 with pictures in 2 and 3, Status icons
    // row 4 with 5 to 9, Messages 10 with 11 and 12, and Animation 13 with 14 to 19. Table rows
    // and tree nodes are added in step so that they stay in the same order.
    table.row(++row).boolElement = false;
    for (size_t i = 0; i < listed; ++i) {
      if (pics[i].group != groups[g]) continue;
      tree.addChild(key, "", pics[i].label, core::kPictureNotSearched);
      core::DetectEntry& entry = table.row(++row);
      entry.strErkennung = core::bytesToHex(pics[i].bytes);
      entry.intZeilenumbruch = static_cast<int16_t>(pics[i].bytesPerRow);
      entry.strGefunden = std::string(core::kNotSearchedYet);
      entry.boolElement = true;
      pics[i].detectRow = row;
    }
  }
  // After the loops row is the number of the last row used, and so the count of headings and
  // pictures together: 19.
  table.intRowCount = static_cast<int16_t>(row);
  return core::formatDetectFile(table, tree, core::DetectVariant::Editor);
}

// Writes six tab-separated fields per picture, the number that the test's reader insists on. A
// detectRow of 0 marks a picture as hidden, so this must run after writeDetectFile(), or the
// listed ones would be called hidden as well.
std::string writeManifest(const std::vector<PlacedPicture>& pics) {
  std::string manifest = "# kind\tdetect row\tlabel\toffset\tbytes per row\trows\n";
  for (const PlacedPicture& p : pics) {
    manifest += std::string(p.detectRow ? "listed" : "hidden") + "\t" +
                (p.detectRow ? std::to_string(p.detectRow) : std::string("-")) + "\t" + p.label +
                "\t" + core::hexOffset(p.offset) + "\t" + std::to_string(p.bytesPerRow) + "\t" +
                std::to_string(p.rows) + "\n";
  }
  return manifest;
}

}  // namespace

// On an error the function returns with the image and pictures in out but before the detect file
// and manifest are made, so a caller must check the status first.
core::Status buildDemoFlash(DemoFlash& out) {
  out = DemoFlash{};
  out.image.assign(kDemoFlashSize, 0xFF);
  // The fixed seed makes repeated runs draw the same filler, which the test comparing two runs
  // relies on. An extra draw anywhere shifts the filler after it.
  Rng rng(0x5EED0D15C0FFEEull);
  makeFiller(out.image, rng);
  // The top of the image is erased flash, as in most dumps.
  fillRun(out.image, 0x3C0000, kDemoFlashSize - 0x3C0000, 0xFF);

  size_t listed = 0;
  out.pictures = drawPictures(listed);
  // Pictures go in after the filler and the erased top, either of which would overwrite them.
  placeListed(out.image, out.pictures);
  placeHidden(out.image, out.pictures, listed);
  // Runs after both placements, because the wide white margins of the hidden pictures could cover
  // a listed one.
  if (core::Status once = checkListedOnce(out.image, out.pictures, listed); !once.ok()) return once;
  out.detectFile = writeDetectFile(out.pictures, listed);
  out.manifest = writeManifest(out.pictures);
  return core::Status::Ok();
}

}  // namespace demo

#include <QBuffer>

#include "imaging/imagecheck.h"

namespace core::imagefile {

// Qt's PNG reader gives no size until it has read every chunk before the
// pixel data, so a huge header without them would be refused with no reason
// given. The size is the first thing in the header chunk. The chunks are then
// walked to the end chunk: the decoder does not miss it.
std::optional<std::string> pngProblem(QIODevice& device) {
  const QByteArray head = peekHead(device, 24);
  if (!head.startsWith("\x89PNG\r\n\x1A\n")) return std::nullopt;
  if (head.size() < 24) return cutOff("its PNG chunks end before the end chunk");
  if (head.mid(12, 4) != "IHDR") return std::nullopt;
  const uint32_t width = readBe(head, 16, 4), height = readBe(head, 20, 4);
  // Zero or more than 2^31 - 1 is no size at all; the decoder says so.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
  if (!withinLimits(width, height)) return tooLarge(width, height);

  KeepPosition keep(device);
  if (!device.seek(8)) return std::nullopt;
  ByteStream in(device);
  for (;;) {
    uint8_t field[8];
    for (uint8_t& byte : field)
      if (!in.next(byte)) return cutOff("its PNG chunks end before the end chunk");
    const uint32_t length = uint32_t{field[0]} << 24 | uint32_t{field[1]} << 16 |
                            uint32_t{field[2]} << 8 | uint32_t{field[3]};
    // A length beyond 2^31 - 1 is the decoder's to refuse.
    if (length > 0x7FFFFFFFu) return std::nullopt;
    if (!in.skip(qint64{length} + 4)) return cutOff("its PNG chunks end before the end chunk");
    if (std::memcmp(field + 4, "IEND", 4) == 0) return std::nullopt;
  }
}

// GIF: blocks after the screen descriptor and its colour table, each image
// and extension a chain of sub-blocks, the whole ended by a trailer byte.
// Qt's decoder stops quietly where the data ends and hands back the rows it
// did not reach in the background colour.
std::optional<std::string> gifProblem(QIODevice& device) {
  const std::string cut = cutOff("its GIF blocks end before the trailer");
  KeepPosition keep(device);
  if (!device.seek(0)) return cut;
  ByteStream in(device);
  auto skipColourTable = [&in](uint8_t packed) {
    return (packed & 0x80) == 0 || in.skip(3 << ((packed & 7) + 1));
  };
  auto skipSubBlocks = [&in] {
    for (;;) {
      uint8_t size;
      if (!in.next(size)) return false;
      if (size == 0) return true;
      if (!in.skip(size)) return false;
    }
  };
  uint8_t packed;
  if (!in.skip(10) || !in.next(packed) || !in.skip(2) || !skipColourTable(packed)) return cut;
  for (;;) {
    const qint64 at = in.offset();
    uint8_t introducer;
    if (!in.next(introducer)) return cut;
    switch (introducer) {
      case 0x3B:  // trailer
        return std::nullopt;
      case 0x21:  // extension: its label, then sub-blocks
        if (!in.skip(1) || !skipSubBlocks()) return cut;
        break;
      case 0x2C:  // image: descriptor, colour table, code size, sub-blocks
        if (!in.skip(8) || !in.next(packed) || !skipColourTable(packed) || !in.skip(1) ||
            !skipSubBlocks())
          return cut;
        break;
      default:
        return "cannot read picture: its GIF blocks are damaged (a block of unknown kind at byte " +
               std::to_string(at) + ")";
    }
  }
}

namespace {

// The marker after a 0xFF, fill bytes 0xFF passed over. False when the data
// ends first.
bool markerAfterFF(ByteStream& in, uint8_t& marker) {
  do {
    if (!in.next(marker)) return false;
  } while (marker == 0xFF);
  return true;
}

// The next marker: decoders pass over stray bytes before one.
bool nextMarker(ByteStream& in, uint8_t& marker) {
  uint8_t byte;
  do {
    if (!in.next(byte)) return false;
  } while (byte != 0xFF);
  return markerAfterFF(in, marker);
}

// A scan's coded data: 0xFF 0x00 is a data byte 0xFF; restart markers lie
// inside it; any other marker ends it, and is read into marker.
bool skipScanData(ByteStream& in, uint8_t& marker) {
  for (;;) {
    uint8_t byte;
    if (!in.next(byte)) return false;
    if (byte != 0xFF) continue;
    if (!markerAfterFF(in, marker)) return false;
    if (marker != 0x00 && (marker < 0xD0 || marker > 0xD7)) return true;
  }
}

}  // namespace

// JPEG: segments of a length each, a scan's coded data after its header
// running to the next marker, the whole ended by the end-of-image marker.
// Qt's decoder fills what a cut-off scan lacks with grey.
std::optional<std::string> jpegProblem(QIODevice& device) {
  const std::string cut = cutOff("its JPEG data ends before the end-of-image marker");
  KeepPosition keep(device);
  if (!device.seek(2)) return cut;  // after the start-of-image marker
  ByteStream in(device);
  uint8_t marker = 0;
  bool markerRead = false;  // a scan's data ended at this marker
  for (;;) {
    if (!markerRead && !nextMarker(in, marker)) return cut;
    markerRead = false;
    if (marker == 0xD9) return std::nullopt;  // end of image
    // Markers without a length: restarts, start of image, and 0xFF 0x00 out of place.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    const qint64 at = in.offset();
    uint8_t high, low;
    if (!in.next(high) || !in.next(low)) return cut;
    const int length = high << 8 | low;
    if (length < 2)
      return "cannot read picture: its JPEG data is damaged (a segment length of " +
             std::to_string(length) + " at byte " + std::to_string(at) + ")";
    if (!in.skip(length - 2)) return cut;
    if (marker != 0xDA) continue;
    if (!skipScanData(in, marker)) return cut;
    markerRead = true;
  }
}

namespace {

// An icon's picture that is a PNG of bytes bytes at offset: Qt hands them to
// its PNG reader, which reads it at its own size.
std::optional<std::string> iconPngProblem(QIODevice& device, uint64_t offset, uint64_t bytes,
                                          uint64_t present) {
  if (offset + bytes > present) return cutOff(bytesOf(present, offset + bytes));
  device.seek(static_cast<qint64>(offset));
  QBuffer png;
  png.setData(device.read(static_cast<qint64>(bytes)));
  png.open(QIODevice::ReadOnly);
  return pngProblem(png);
}

}  // namespace

// ICO and CUR: a directory of pictures, each a PNG or a bitmap without its
// file header whose rows are followed by a 1-bit mask. Qt reads the first.
// The directory has one byte for each side, 0 meaning 256; Qt takes the
// size from there, so a bitmap of 300 rows is read as 44 rows and one of
// another size than the directory says is misread too. It also reads every
// bitmap as uncompressed with a 40-byte header, and a 1-bit one as having
// two colours.
std::optional<std::string> iconProblem(QIODevice& device) {
  const QByteArray head = peekHead(device, 22);
  if (head.size() < 22) return cutOff("it ends inside its directory");
  const int directoryWidth = head[6] != 0 ? static_cast<uint8_t>(head[6]) : 256;
  const int directoryHeight = head[7] != 0 ? static_cast<uint8_t>(head[7]) : 256;
  const uint32_t entryBitCount = readLe(head, 12, 2);
  const uint64_t entryBytes = readLe(head, 14, 4), entryOffset = readLe(head, 18, 4);
  const uint64_t present = static_cast<uint64_t>(device.size());

  KeepPosition keep(device);
  QByteArray header;
  if (entryOffset < present && device.seek(static_cast<qint64>(entryOffset)))
    header = device.read(40);
  if (header.startsWith("\x89PNG\r\n\x1A\n"))
    return iconPngProblem(device, entryOffset, entryBytes, present);
  if (header.size() < 40) return cutOff(bytesOf(present, entryOffset + 40));
  const uint32_t headerSize = readLe(header, 0, 4);
  const int64_t width = static_cast<int32_t>(readLe(header, 4, 4));
  const int64_t height = static_cast<int32_t>(readLe(header, 8, 4)) / 2;  // picture and mask
  const uint32_t headerBitCount = readLe(header, 14, 2);
  const uint32_t compression = readLe(header, 16, 4);
  const uint64_t coloursUsed = readLe(header, 32, 4);
  if (headerSize != 40)
    return "cannot read picture: the icon's bitmap has a header of " + std::to_string(headerSize) +
           " bytes, which is not read";
  if (compression != 0)
    return "cannot read picture: the icon's bitmap is compressed, which is not read";
  if (width <= 0 || height <= 0) return std::nullopt;  // the decoder says so
  if (width > 256 || height > 256)
    return "cannot read picture: the icon is " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, more than the 256 x 256 an icon can have";
  // Qt turns a side of 0 into the bitmap's own, not into 256.
  const int readWidth = head[6] != 0 ? directoryWidth : static_cast<int>(width);
  const int readHeight = head[7] != 0 ? directoryHeight : static_cast<int>(height);
  if (readWidth != width || readHeight != height)
    return "cannot read picture: the icon's directory gives " + std::to_string(directoryWidth) +
           " x " + std::to_string(directoryHeight) + " pixels, its bitmap " +
           std::to_string(width) + " x " + std::to_string(height);
  const uint32_t bitCount = headerBitCount != 0 ? headerBitCount : entryBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return std::nullopt;  // the decoder refuses these
  const uint64_t colours = bitCount > 8 ? 0 : (coloursUsed != 0 ? coloursUsed : 1u << bitCount);
  // Qt reads a 1-bit bitmap of more or fewer colours a byte to a pixel.
  if (bitCount == 1 && colours != 2)
    return "cannot read picture: the icon's 1-bit bitmap has " + std::to_string(colours) +
           " colours, which is not read";
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  const uint64_t maskStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t needed =
      entryOffset + 40 + 4 * colours + (stride + maskStride) * static_cast<uint64_t>(height);
  if (present < needed) return cutOff(bytesOf(present, needed));
  return std::nullopt;
}

}  // namespace core::imagefile

/*
 * Recognises a picture format from the leading bytes of the data and gives the matching name of
 * Qt's reader. kindOf tries fixed signatures first and looser text patterns last, and the first
 * match wins. The answer tells only how the data begins, not that the rest is whole.
 */
#include "imaging/imagekind.h"

#include <cstring>
#include <string_view>

#include "imaging/imagecheck.h"

namespace core::imagefile {

const char* qtFormat(Kind kind) {
  switch (kind) {
    case Kind::Bmp:
      return "bmp";
    case Kind::Png:
      return "png";
    case Kind::Gif:
      return "gif";
    case Kind::Jpeg:
      return "jpeg";
    case Kind::Ico:
      return "ico";
    case Kind::Cur:
      return "cur";
    case Kind::Pbm:
      return "pbm";
    case Kind::Pgm:
      return "pgm";
    case Kind::Ppm:
      return "ppm";
    case Kind::Xbm:
      return "xbm";
    case Kind::Xpm:
      return "xpm";
  }
  return "";
}

std::optional<Kind> kindOf(const QByteArray& head) {
  using namespace std::string_view_literals;
  auto starts = [&head](std::string_view magic) {
    // The length test must precede memcmp, which would otherwise read past a short head. The sv
    // literals carry their own length, so the zero bytes in the icon signatures count.
    return static_cast<size_t>(head.size()) >= magic.size() &&
           std::memcmp(head.constData(), magic.data(), magic.size()) == 0;
  };
  if (starts("BM"sv)) return Kind::Bmp;
  if (starts("\x89PNG\r\n\x1A\n"sv)) return Kind::Png;
  if (starts("GIF87a"sv) || starts("GIF89a"sv)) return Kind::Gif;
  if (starts("\xFF\xD8\xFF"sv)) return Kind::Jpeg;
  // An icon directory holds at least one picture; a Targa file can begin
  // like one of cursors, with a count of 0.
  if (head.size() >= 6 && readLe(head, 4, 2) != 0) {
    if (starts("\0\0\1\0"sv)) return Kind::Ico;
    if (starts("\0\0\2\0"sv)) return Kind::Cur;
  }
  if (starts("/* XPM"sv)) return Kind::Xpm;
  // "P5" and a newline gives Pgm; "P7" leaves the switch and goes on to the XBM scan.
  if (head.size() >= 3 && head[0] == 'P' &&
      (isPnmSpace(static_cast<uint8_t>(head[2])) || head[2] == '#')) {
    switch (head[1]) {
      case '1':
      case '4':
        return Kind::Pbm;
      case '2':
      case '5':
        return Kind::Pgm;
      case '3':
      case '6':
        return Kind::Ppm;
      default:
        break;
    }
  }
  // Qt's XBM reader takes the first line that starts with '#' for the width.
  for (qsizetype at = 0; at < head.size();) {
    // The first line starting with '#' decides: a comment line and then "#define" gives Xbm, while
    // "#include" ends the search.
    if (head[at] == '#') {
      if (head.mid(at, 7) == "#define") return Kind::Xbm;
      break;
    }
    at = head.indexOf('\n', at);
    if (at < 0) break;
    ++at;
  }
  return std::nullopt;
}

}  // namespace core::imagefile

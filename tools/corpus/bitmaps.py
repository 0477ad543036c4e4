"""Readers of 1-bit pictures and bitmap fonts, and the picture layout they are
converted to.

A Bitmap is rows of pixels (lists of 0/1, 1 = black). Its packed form is the
layout the finder looks for: ceil(width / 8) bytes a row, the most significant
bit the leftmost pixel, pad bits 0.

The font readers (PCF, BDF, PSF 1 and 2, .hex) give a Font: a map from a
Unicode code point to a Glyph (its bitmap, where it sits on the baseline and
how far it moves the pen). Only the standard library is used.
"""

import gzip
import re
import struct


class Bitmap:
    def __init__(self, width, rows):
        self.width = width
        self.rows = [list(r) for r in rows]
        for r in self.rows:
            assert len(r) == width

    @property
    def height(self):
        return len(self.rows)

    @staticmethod
    def blank(width, height):
        return Bitmap(width, [[0] * width for _ in range(height)])

    def bytes_per_row(self):
        return (self.width + 7) // 8

    def packed(self):
        out = bytearray()
        for r in self.rows:
            for start in range(0, self.width, 8):
                byte = 0
                for i, bit in enumerate(r[start:start + 8]):
                    if bit:
                        byte |= 0x80 >> i
                out.append(byte)
        return bytes(out)

    def paste(self, other, x, y):
        for j, r in enumerate(other.rows):
            yy = y + j
            if not 0 <= yy < self.height:
                continue
            for i, bit in enumerate(r):
                xx = x + i
                if bit and 0 <= xx < self.width:
                    self.rows[yy][xx] = 1

    def framed(self, margin=1):
        """The picture inside a one-pixel frame, `margin` blank pixels between."""
        w = self.width + 2 * margin + 2
        h = self.height + 2 * margin + 2
        out = Bitmap.blank(w, h)
        out.paste(self, margin + 1, margin + 1)
        for x in range(w):
            out.rows[0][x] = out.rows[h - 1][x] = 1
        for y in range(h):
            out.rows[y][0] = out.rows[y][w - 1] = 1
        return out

    def padded(self, left, top, right, bottom):
        out = Bitmap.blank(self.width + left + right, self.height + top + bottom)
        out.paste(self, left, top)
        return out

    def shifted(self, dx, dy):
        """The same size, the content moved by dx, dy (what leaves is lost)."""
        out = Bitmap.blank(self.width, self.height)
        out.paste(self, dx, dy)
        return out

    def trimmed(self):
        """Without blank rows and columns round the ink (one blank pixel if empty)."""
        ys = [y for y, r in enumerate(self.rows) if any(r)]
        if not ys:
            return Bitmap.blank(1, 1)
        xs = [x for x in range(self.width) if any(r[x] for r in self.rows)]
        return Bitmap(xs[-1] - xs[0] + 1,
                      [r[xs[0]:xs[-1] + 1] for r in self.rows[ys[0]:ys[-1] + 1]])

    def ink(self):
        return sum(sum(r) for r in self.rows)

    def ascii(self):
        return "\n".join("".join("#" if b else "." for b in r) for r in self.rows)


class Glyph:
    """A glyph's bitmap, its left bearing, its ascent above the baseline (rows
    above it) and its advance."""

    def __init__(self, bitmap, left, ascent, advance):
        self.bitmap = bitmap
        self.left = left
        self.ascent = ascent
        self.advance = advance


class Font:
    def __init__(self, name, glyphs, ascent, descent):
        self.name = name
        self.glyphs = glyphs  # code point -> Glyph
        self.ascent = ascent
        self.descent = descent

    @property
    def height(self):
        return self.ascent + self.descent

    def covers(self, text):
        return all(ord(c) in self.glyphs for c in text)


def _read(path):
    """A file's bytes, unpacked if gzip compressed."""
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data


def _bits_msb(data, width):
    row = []
    for byte in data:
        for i in range(8):
            row.append((byte >> (7 - i)) & 1)
    return row[:width]


# --- PCF -------------------------------------------------------------------

_PCF_PROPERTIES, _PCF_METRICS, _PCF_BITMAPS, _PCF_BDF_ENCODINGS = 1, 4, 8, 32
_PCF_ACCELERATORS, _PCF_BDF_ACCELERATORS = 2, 256


def _pcf_tables(data):
    if data[:4] != b"\x01fcp":
        raise ValueError("not a PCF font")
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = (fmt, offset, size)
    return tables


def _pcf_table(data, tables, kind):
    fmt, offset, _ = tables[kind]
    (fmt,) = struct.unpack_from("<i", data, offset)
    endian = ">" if fmt & 4 else "<"
    return fmt, endian, offset + 4


def _pcf_properties(data, tables):
    if _PCF_PROPERTIES not in tables:
        return {}
    _, e, pos = _pcf_table(data, tables, _PCF_PROPERTIES)
    (n,) = struct.unpack_from(e + "i", data, pos)
    pos += 4
    props = []
    for _ in range(n):
        name, is_string, value = struct.unpack_from(e + "ibi", data, pos)
        props.append((name, is_string, value))
        pos += 9
    pos += (4 - (n & 3)) & 3
    (string_size,) = struct.unpack_from(e + "i", data, pos)
    strings = data[pos + 4:pos + 4 + string_size]

    def cstr(off):
        end = strings.index(b"\0", off)
        return strings[off:end].decode("latin-1")

    out = {}
    for name, is_string, value in props:
        out[cstr(name)] = cstr(value) if is_string else value
    return out


def read_pcf(path):
    data = _read(path)
    tables = _pcf_tables(data)
    props = _pcf_properties(data, tables)

    fmt, e, pos = _pcf_table(data, tables, _PCF_METRICS)
    metrics = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(e + "h", data, pos)
        pos += 2
        for i in range(n):
            lsb, rsb, adv, asc, desc = (b - 0x80 for b in data[pos + 5 * i:pos + 5 * i + 5])
            metrics.append((lsb, rsb, adv, asc, desc))
    else:
        (n,) = struct.unpack_from(e + "i", data, pos)
        pos += 4
        for i in range(n):
            metrics.append(struct.unpack_from(e + "hhhhh", data, pos + 12 * i))

    fmt, e, pos = _pcf_table(data, tables, _PCF_BITMAPS)
    (n,) = struct.unpack_from(e + "i", data, pos)
    offsets = struct.unpack_from(e + "%di" % n, data, pos + 4)
    base = pos + 4 + 4 * n + 16
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msb_byte = bool(fmt & 4)
    msb_bit = bool(fmt & 8)

    fmt, e, pos = _pcf_table(data, tables, _PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, _default = struct.unpack_from(e + "hhhhh", data, pos)
    pos += 10
    cols = max2 - min2 + 1
    count = cols * (max1 - min1 + 1)
    indices = struct.unpack_from(e + "%dH" % count, data, pos)

    registry = str(props.get("CHARSET_REGISTRY", "")).lower()
    encoding = str(props.get("CHARSET_ENCODING", "")).lower()
    codec = _codec(registry, encoding)

    glyphs = {}
    for k, index in enumerate(indices):
        if index == 0xFFFF or index >= len(metrics):
            continue
        code = (min1 + k // cols) * 256 + min2 + k % cols
        cp = _to_unicode(code, codec)
        if cp is None or cp in glyphs:
            continue
        lsb, rsb, adv, asc, desc = metrics[index]
        w, h = rsb - lsb, asc + desc
        if w <= 0 or h <= 0:
            glyphs[cp] = Glyph(Bitmap.blank(max(w, 0), 0), lsb, asc, adv)
            continue
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        start = base + offsets[index]
        raw = bytearray(data[start:start + stride * h])
        if msb_byte != msb_bit and unit > 1:
            for u in range(0, len(raw), unit):
                raw[u:u + unit] = raw[u:u + unit][::-1]
        if not msb_bit:
            raw = bytearray(int("{:08b}".format(b)[::-1], 2) for b in raw)
        rows = [_bits_msb(raw[y * stride:(y + 1) * stride], w) for y in range(h)]
        glyphs[cp] = Glyph(Bitmap(w, rows), lsb, asc, adv)

    ascent = props.get("FONT_ASCENT")
    descent = props.get("FONT_DESCENT")
    if not isinstance(ascent, int) or not isinstance(descent, int):
        ascent = max(m[3] for m in metrics)
        descent = max(m[4] for m in metrics)
    return Font(path.rsplit("/", 1)[-1], glyphs, ascent, descent)


def _codec(registry, encoding):
    if registry == "iso10646":
        return "unicode"
    if registry == "iso8859":
        return "iso8859-" + encoding
    if registry in ("koi8", "microsoft"):
        return {"koi8": "koi8-" + encoding, "microsoft": encoding}[registry]
    return None


def _to_unicode(code, codec):
    if codec == "unicode":
        return code
    if codec is None or code > 255:
        return code if code < 128 else None
    try:
        return ord(bytes([code]).decode(codec))
    except (LookupError, UnicodeDecodeError):
        return None


# --- BDF -------------------------------------------------------------------

def read_bdf(path):
    lines = _read(path).decode("latin-1").splitlines()
    glyphs, ascent, descent, codec = {}, 0, 0, None
    registry = encoding = ""
    i = 0
    while i < len(lines):
        f = lines[i].split()
        if not f:
            i += 1
            continue
        if f[0] == "FONT_ASCENT":
            ascent = int(f[1])
        elif f[0] == "FONT_DESCENT":
            descent = int(f[1])
        elif f[0] == "CHARSET_REGISTRY":
            registry = f[1].strip('"').lower()
        elif f[0] == "CHARSET_ENCODING":
            encoding = f[1].strip('"').lower()
            codec = _codec(registry, encoding)
        elif f[0] == "STARTCHAR":
            code, adv, bbx, rows = None, 0, None, []
            i += 1
            while lines[i].split()[0] != "ENDCHAR":
                g = lines[i].split()
                if g[0] == "ENCODING":
                    code = int(g[1])
                elif g[0] == "DWIDTH":
                    adv = int(g[1])
                elif g[0] == "BBX":
                    bbx = [int(v) for v in g[1:5]]
                elif g[0] == "BITMAP":
                    i += 1
                    while lines[i].strip() != "ENDCHAR":
                        rows.append(bytes.fromhex(lines[i].strip()))
                        i += 1
                    break
                i += 1
            cp = _to_unicode(code, codec) if code is not None and code >= 0 else None
            if cp is not None and bbx and cp not in glyphs:
                w, h, x, y = bbx
                bm = Bitmap(w, [_bits_msb(r, w) for r in rows[:h]])
                glyphs[cp] = Glyph(bm, x, y + h, adv)
        i += 1
    return Font(path.rsplit("/", 1)[-1], glyphs, ascent, descent)


# --- PSF -------------------------------------------------------------------

def read_psf(path):
    data = _read(path)
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        width, count, header, stride = 8, 512 if mode & 1 else 256, 4, 1
        table = data[header + count * height:] if mode & 6 else None
        size = height
        utf8 = False
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        stride = (width + 7) // 8
        table = data[header + count * size:] if flags & 1 else None
        utf8 = True
    else:
        raise ValueError("not a PSF font")
    codes = _psf_unicode(table, count, utf8) if table else [[i] for i in range(count)]
    glyphs = {}
    for index in range(count):
        start = header + index * size
        rows = [_bits_msb(data[start + y * stride:start + (y + 1) * stride], width)
                for y in range(height)]
        glyph = Glyph(Bitmap(width, rows), 0, height - height // 4, width)
        for cp in codes[index]:
            glyphs.setdefault(cp, glyph)
    return Font(path.rsplit("/", 1)[-1], glyphs, height - height // 4, height // 4)


def _psf_unicode(table, count, utf8):
    codes = []
    pos = 0
    for _ in range(count):
        mine, in_seq = [], False
        if utf8:
            end = table.index(b"\xff", pos)
            entry = table[pos:end]
            pos = end + 1
            first = entry.split(b"\xfe")[0]
            mine = [ord(c) for c in first.decode("utf-8", "ignore")]
        else:
            while pos + 1 < len(table):
                (v,) = struct.unpack_from("<H", table, pos)
                pos += 2
                if v == 0xFFFF:
                    break
                if v == 0xFFFE:
                    in_seq = True
                if not in_seq:
                    mine.append(v)
        codes.append(mine)
    return codes


# --- GNU Unifont .hex ------------------------------------------------------

def read_hex(path, limit=None):
    glyphs = {}
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            if ":" not in line:
                continue
            code, bits = line.strip().split(":", 1)
            cp = int(code, 16)
            if limit and cp not in limit:
                continue
            width = len(bits) * 4 // 16
            raw = bytes.fromhex(bits)
            stride = width // 8
            rows = [_bits_msb(raw[y * stride:(y + 1) * stride], width) for y in range(16)]
            glyphs[cp] = Glyph(Bitmap(width, rows), 0, 14, width)
    return Font(path.rsplit("/", 1)[-1], glyphs, 14, 2)


# --- XBM -------------------------------------------------------------------

def read_xbm(path):
    text = _read(path).decode("latin-1")
    width = int(re.search(r"#define\s+\S*width\s+(\d+)", text).group(1))
    height = int(re.search(r"#define\s+\S*height\s+(\d+)", text).group(1))
    body = text[text.index("{") + 1:text.index("}")]
    values = [int(v, 16) for v in re.findall(r"0[xX][0-9a-fA-F]+", body)]
    # X11 bitmaps hold bytes; the older X10 form 16-bit words. Both put the
    # leftmost pixel in the lowest bit.
    unit = 16 if re.search(r"\bshort\b", text[:text.index("{")]) else 8
    stride = (width + unit - 1) // unit
    if len(values) < stride * height:
        raise ValueError("short XBM " + path)
    rows = []
    for y in range(height):
        row = []
        for value in values[y * stride:(y + 1) * stride]:
            for i in range(unit):
                row.append((value >> i) & 1)
        rows.append(row[:width])
    return Bitmap(width, rows)


def read_font(path):
    name = path.lower()
    if name.endswith((".pcf", ".pcf.gz")):
        return read_pcf(path)
    if name.endswith((".bdf", ".bdf.gz")):
        return read_bdf(path)
    if name.endswith((".psf", ".psf.gz", ".psfu", ".psfu.gz")):
        return read_psf(path)
    if name.endswith(".hex"):
        return read_hex(path)
    raise ValueError("unknown font kind: " + path)


# --- Rendering --------------------------------------------------------------

def render_line(font, text):
    """The text on one baseline, the font's full height, pen moved by advances."""
    pen, left_edge, right_edge = 0, 0, 0
    placed = []
    for c in text:
        g = font.glyphs[ord(c)]
        x = pen + g.left
        placed.append((g, x))
        left_edge = min(left_edge, x)
        right_edge = max(right_edge, x + g.bitmap.width, pen + g.advance)
        pen += g.advance
    out = Bitmap.blank(max(right_edge - left_edge, 1), font.height)
    for g, x in placed:
        out.paste(g.bitmap, x - left_edge, font.ascent - g.ascent)
    return out


def render_lines(font, lines, align="center", spacing=1):
    rendered = [render_line(font, t) for t in lines]
    width = max(r.width for r in rendered)
    height = sum(r.height for r in rendered) + spacing * (len(rendered) - 1)
    out = Bitmap.blank(width, height)
    y = 0
    for r in rendered:
        x = (width - r.width) // 2 if align == "center" else 0
        out.paste(r, x, y)
        y += r.height + spacing
    return out


def glyph_cell(font, cp, cell_width, cell_height=None):
    """One glyph in a fixed cell of the font's height (as a phone font stores it)."""
    g = font.glyphs[cp]
    h = cell_height or font.height
    out = Bitmap.blank(cell_width, h)
    out.paste(g.bitmap, max(g.left, 0), font.ascent - g.ascent)
    return out

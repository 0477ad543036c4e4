#!/usr/bin/env python3
"""Draws what the evaluator reported, to look at:

  tools/corpus/preview.py RESULT.json IMAGE.bin --what missed|false [--out SHEET.png]
                          [--limit 48] [--zoom 2]

`missed` draws the unlisted pictures of IMAGE that no region found, `false`
the false regions (at most 96 rows each), each at its own width, side by
side on one sheet (black pixels black, grey between the pictures).
RESULT.json is what evaluate.py wrote; IMAGE the image it names.
"""

import argparse
import json
import os
import struct
import zlib

GAP, GREY, WHITE, BLACK = 6, 160, 255, 0
MAX_ROWS = 96


def png(path, width, height, pixels):
    """Writes an 8-bit grey PNG; pixels is a list of rows of byte values."""
    raw = b"".join(b"\0" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0,
                                                                   0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def tile(data, offset, width, rows, zoom):
    out = []
    for y in range(rows):
        row = data[offset + y * width:offset + (y + 1) * width]
        line = []
        for byte in row:
            for bit in range(8):
                line += [BLACK if byte & (0x80 >> bit) else WHITE] * zoom
        out += [line] * zoom
    return out


def sheet(tiles, columns_px=1200):
    """Lays tiles out left to right in rows of at most columns_px pixels."""
    placed, x, y, line_h, width = [], GAP, GAP, 0, GAP
    for t in tiles:
        w, h = len(t[0]) if t else 1, len(t)
        if x + w + GAP > columns_px and x > GAP:
            x, y, line_h = GAP, y + line_h + GAP, 0
        placed.append((x, y, t))
        x += w + GAP
        line_h = max(line_h, h)
        width = max(width, x)
    height = y + line_h + GAP
    pixels = [[GREY] * width for _ in range(height)]
    for px, py, t in placed:
        for j, row in enumerate(t):
            pixels[py + j][px:px + len(row)] = row
    return width, height, pixels


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("result")
    parser.add_argument("image")
    parser.add_argument("--what", choices=("missed", "false"), default="missed")
    parser.add_argument("--out")
    parser.add_argument("--limit", type=int, default=48)
    parser.add_argument("--zoom", type=int, default=2)
    args = parser.parse_args()
    with open(args.result, encoding="utf-8") as f:
        doc = json.load(f)
    name = os.path.basename(args.image)
    rows = [r for r in doc.get("images", []) if r["image"] == name]
    if not rows:
        raise SystemExit("%s: no figures for %s" % (args.result, name))
    items = rows[0]["missed" if args.what == "missed" else "falseSample"][:args.limit]
    with open(args.image, "rb") as f:
        data = f.read()
    tiles = [tile(data, it["offset"], it["width"], min(it["rows"], MAX_ROWS), args.zoom)
             for it in items]
    if not tiles:
        raise SystemExit("nothing to draw")
    out = args.out or "%s-%s.png" % (os.path.splitext(name)[0], args.what)
    png(out, *sheet(tiles))
    print("%d %s drawn into %s" % (len(tiles), args.what, out))


if __name__ == "__main__":
    main()

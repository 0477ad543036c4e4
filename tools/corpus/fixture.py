#!/usr/bin/env python3
"""A tiny corpus in the layout build_images.py writes, made only from bytes
written here (no download), for the tests:

  tools/corpus/fixture.py OUTDIR

OUTDIR/images/fixture-1.{bin,truth.json,detect} (about 12 KiB: Thumb-like
instructions, a table of offsets, UTF-16 text, 0x00/0xFF fill, and ten
pictures set in a small 5 x 7 font drawn below, one of them listed),
OUTDIR/alone/fixture/*.bin with its truth, and two small speed images.
"""

import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bitmaps import Bitmap  # noqa: E402

# A 5 x 7 capital font, drawn for these tests.
FONT = {
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...#####.#...##...##...#####.",
    "C": ".###.#...##....#....#....#...#.###.", "E": "######....####.#....#....#....#####",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "R": "####.#...##...#####.#.#..#..#.#...#", "S": ".#####....#.....###.....#....#####.",
    "T": "#####..#....#....#....#....#....#..", "U": "#...##...##...##...##...##...#.###.",
    "0": ".###.#...##..###.#.###..##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "3": "####.....#....#.###.....#....#####.", ":": "......##...##........##...##.......",
    " ": "." * 35,
}
ICON = [  # an envelope, 12 x 9
    "############", "##........##", "#.#......#.#", "#..#....#..#", "#...#..#...#",
    "#....##....#", "#..........#", "#..........#", "############",
]
# Thumb-like code: pushes, moves, loads, branches and pops as a compiler lays
# them out (written here, not taken from any program).
THUMB = bytes.fromhex(
    "f0b5 0646 0d46 0020 1c4b 1b68 002b 04d0 3046 2946 00f0 12f8 0446 0134"
    "a542 f8db 2046 f0bd 10b5 0446 2068 0028 02d0 ff f7 e8ff 2060 10bd 0000"
    "2de9 f041 0646 8846 1746 0024 0ae0 56f8 2400 00f0 1bf8 0028 02db 0134"
    "bc42 f4db 2046 bde8 f081 08b5 0148 00f0 07f8 08bd c046 0000 0000 0000".replace(" ", ""))
TEXT = ["Nachrichten", "Bitte warten", "Kontakte", "Einstellungen", "Zurück", "Сообщения"]


def word(text, frame=False):
    bm = Bitmap.blank(6 * len(text) + 1, 9)
    for i, c in enumerate(text):
        cell = FONT[c]
        glyph = Bitmap(5, [[1 if cell[y * 5 + x] == "#" else 0 for x in range(5)]
                           for y in range(7)])
        bm.paste(glyph, 1 + 6 * i, 1)
    return bm.framed(1) if frame else bm


def icon():
    return Bitmap(12, [[1 if c == "#" else 0 for c in row] for row in ICON])


def code(n):
    out = bytearray()
    k = 0
    while len(out) < n:
        chunk = bytearray(THUMB)
        # Vary the branch targets and registers a little from copy to copy.
        for i in range(0, len(chunk), 16):
            chunk[i] ^= (k * 7 + i) & 0x07
        out += chunk
        k += 1
    return bytes(out[:n])


def table(n):
    return b"".join(struct.pack("<I", 0x0800_1000 + 0x34 * i + (i * i) % 13)
                    for i in range(n // 4))


def utf16(n):
    out = bytearray()
    i = 0
    while len(out) < n:
        out += TEXT[i % len(TEXT)].encode("utf-16-le") + b"\0\0"
        i += 1
    return bytes(out[:n])


class Builder:
    def __init__(self):
        self.data = bytearray()
        self.pictures = []

    def add(self, chunk):
        self.data += chunk

    def picture(self, bm, kind, listed=False, inverted=False, header=b""):
        self.data += header
        bits = bm.packed()
        if inverted:
            bits = bytes(b ^ 0xFF for b in bits)
        self.pictures.append({"offset": len(self.data), "width": bm.bytes_per_row(),
                              "rows": bm.height, "pixelWidth": bm.width, "listed": listed,
                              "inverted": inverted, "kind": kind, "placement": "fixture",
                              "source": "fixture", "headerBytes": len(header)})
        self.data += bits


def build(out):
    b = Builder()
    b.add(code(1536))
    b.picture(word("MENU"), "word")
    b.add(code(1024))
    b.add(table(512))
    b.picture(word("BACK", frame=True), "word-framed", header=struct.pack("<HH", 27, 11))
    b.add(table(256))
    b.add(bytes(700))
    b.picture(word("ALARM 07:30"), "word")
    b.add(bytes(900))
    b.add(utf16(1500))
    b.add(b"\xff" * 600)
    b.picture(icon(), "icon", inverted=True)
    b.add(b"\xff" * 600)
    b.add(code(1200))
    b.picture(word("CONTACTS"), "word", listed=True)
    b.add(code(800))
    for k in range(3):  # an animation: the icon moving right
        b.picture(icon().padded(0, 0, 2, 0).shifted(k, 0), "animation-frame")
    b.add(utf16(1000))
    b.picture(word("SELECT"), "word", header=bytes([37, 9]))
    b.picture(word("OK"), "word", header=bytes([13, 9]))
    b.add(code(1000))
    images = os.path.join(out, "images")
    os.makedirs(images, exist_ok=True)
    with open(os.path.join(images, "fixture-1.bin"), "wb") as f:
        f.write(b.data)
    lines = ["[fixture-1]"]
    for k, p in enumerate(b.pictures):
        if p["listed"]:
            n = p["width"] * p["rows"]
            lines += ["{picture %d}" % (k + 1),
                      b.data[p["offset"]:p["offset"] + n].hex().upper(), str(p["width"])]
    with open(os.path.join(images, "fixture-1.detect"), "wb") as f:
        f.write("".join('"%s"\r\n' % line for line in lines).encode("ascii"))
    write_json(os.path.join(images, "fixture-1.truth.json"), {
        "image": "fixture-1.bin", "detect": "fixture-1.detect", "split": "fixture",
        "size": len(b.data), "packages": [], "pictures": b.pictures, "segments": []})

    alone = os.path.join(out, "alone", "fixture")
    os.makedirs(alone, exist_ok=True)
    cases = []
    for k, (bm, fill, inverted) in enumerate([(word("MENU"), 0x00, False),
                                              (word("BACK", True), 0xFF, True),
                                              (icon(), 0x00, False)]):
        bits = bm.packed()
        if inverted:
            bits = bytes(x ^ 0xFF for x in bits)
        name = "%03d.bin" % k
        with open(os.path.join(alone, name), "wb") as f:
            f.write(bytes([fill]) * 4096 + bits + bytes([fill]) * 4096)
        cases.append({"file": "fixture/" + name, "offset": 4096, "width": bm.bytes_per_row(),
                      "rows": bm.height, "fill": "%02X" % fill, "framed": k == 1,
                      "inverted": inverted, "kind": "word", "source": "fixture"})
    write_json(os.path.join(out, "alone", "fixture.truth.json"),
               {"split": "fixture", "cases": cases})

    speed = os.path.join(out, "speed")
    os.makedirs(speed, exist_ok=True)
    with open(os.path.join(speed, "thumb-code-1MiB.bin"), "wb") as f:
        f.write(code(1 << 16))
    with open(os.path.join(speed, "fill00-1MiB.bin"), "wb") as f:
        f.write(bytes(1 << 16))
    return b


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: fixture.py OUTDIR")
    build(sys.argv[1])

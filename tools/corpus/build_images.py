#!/usr/bin/env python3
"""Builds the picture corpus from the packages that fetch.sh unpacked:

  tools/corpus/build_images.py [--cache DIR] [--images N] [--size MiB] [--seed S]

writes into DIR (default /work/cache/corpus):

  images/<split>-<n>.bin          6 MiB images laid out as a phone's flash
  images/<split>-<n>.truth.json   every picture in it (see docs/picture-corpus.md)
  images/<split>-<n>.detect       a detect file listing about a third of them
  alone/<split>/<k>-<v>.bin       one picture alone between 4 KiB of fill, 8 ways
  alone/<split>.truth.json
  speed/<content>-<1|6>MiB.bin    one kind of content only, for the time table
  train/tuning-pictures.json      the tuning split's pictures, to learn from
  train/tuning-<kind>.bin         the tuning split's background contents

The tuning and validation splits use disjoint packages and fonts
(pictures.SPLITS). Everything is drawn from one seeded random source: the
same packages and seed give the same bytes.
"""

import argparse
import json
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from material import build_pools  # noqa: E402
from pictures import SPLITS, catalogue, package_root  # noqa: E402

MIB = 1 << 20

# What the space between pictures is made of, and how often (weights).
CONTENT_WEIGHTS = [("thumb", 16), ("arm", 12), ("data", 18), ("table32", 6),
                   ("compressed", 12), ("utf16", 14), ("ascii", 4), ("fill00", 9), ("fillFF", 9)]
# Where a picture sits, and how often.
PLACEMENTS = [("code", 5), ("data", 5), ("header", 4), ("fill00", 3), ("fillFF", 3)]


def weighted(rng, table):
    total = sum(w for _, w in table)
    x = rng.uniform(0, total)
    for name, w in table:
        x -= w
        if x <= 0:
            return name
    return table[-1][0]


class Image:
    def __init__(self):
        self.data = bytearray()
        self.pictures = []
        self.segments = []

    def content(self, pools, rng, kind, length):
        start = len(self.data)
        if kind == "fill00":
            self.data += bytes(length)
            sources = []
        elif kind == "fillFF":
            self.data += b"\xff" * length
            sources = []
        else:
            align = {"thumb": 2, "arm": 4, "table32": 4, "utf16": 2}.get(kind, 1)
            piece, sources = pools[kind].take(rng, length, align)
            self.data += piece
        self.segments.append({"offset": start, "length": length, "kind": kind,
                              "sources": sources})

    def align(self, to, value=0):
        self.data += bytes([value]) * ((-len(self.data)) % to)

    def picture(self, pic, inverted, placement, header=None):
        if header:
            self.data += header
        bits = pic.packed()
        if inverted:
            bits = bytes(b ^ 0xFF for b in bits)
        entry = {"offset": len(self.data), "width": pic.width, "rows": pic.rows,
                 "pixelWidth": pic.bitmap.width, "listed": False, "inverted": inverted,
                 "kind": pic.kind, "placement": placement, "source": pic.source,
                 "headerBytes": len(header) if header else 0}
        self.data += bits
        self.pictures.append(entry)
        return entry


def header_for(rng, pic):
    """A small header as firmware puts before a bitmap: sizes in bytes or
    pixels, 8 or 16 bits."""
    w, h = pic.bitmap.width, pic.rows
    form = rng.randrange(4)
    if form == 0:
        return bytes([w & 0xFF, h & 0xFF])
    if form == 1:
        return struct.pack("<HH", w, h)
    if form == 2:
        return bytes([pic.width, h, 0, 0])
    return struct.pack("<HHI", w, h, pic.width * h)


def place_one(img, pools, rng, pic, inverted):
    placement = weighted(rng, PLACEMENTS)
    if placement == "code":
        kind = rng.choice(["thumb", "arm"])
        img.content(pools, rng, kind, rng.randrange(512, 16384) // 4 * 4)
        img.picture(pic, inverted, "in " + kind + " code")
        img.content(pools, rng, kind, rng.randrange(512, 16384) // 4 * 4)
    elif placement == "data":
        img.content(pools, rng, "data", rng.randrange(256, 8192))
        if rng.random() < 0.7:
            img.align(4)
        img.picture(pic, inverted, "in data")
        img.content(pools, rng, "data", rng.randrange(256, 8192))
    elif placement == "header":
        img.content(pools, rng, "data", rng.randrange(256, 8192))
        img.align(4)
        img.picture(pic, inverted, "behind a header", header_for(rng, pic))
        img.content(pools, rng, "data", rng.randrange(256, 8192))
    else:
        img.content(pools, rng, placement, rng.randrange(16, 2048))
        img.picture(pic, inverted, "on " + placement[4:] + " fill")
        img.content(pools, rng, placement, rng.randrange(16, 2048))


def place_block(img, pools, rng, pics, inverted):
    """A resource block: pictures back to back, each behind a small header,
    between data."""
    img.content(pools, rng, "data", rng.randrange(256, 4096))
    img.align(4)
    count = len(pics)
    img.data += struct.pack("<I", count)
    form = rng.randrange(3)
    for pic in pics:
        if form == 0:
            header = bytes([pic.bitmap.width & 0xFF, pic.rows & 0xFF])
        elif form == 1:
            header = struct.pack("<HH", pic.bitmap.width, pic.rows)
        else:
            header = bytes([pic.width, pic.rows])
        img.picture(pic, inverted, "in a resource block", header)
    img.content(pools, rng, "data", rng.randrange(256, 4096))


def place_animation(img, pools, rng, frames, inverted):
    img.content(pools, rng, "data", rng.randrange(256, 4096))
    img.align(4)
    for frame in frames:
        img.picture(frame, inverted, "animation frames back to back")
    img.content(pools, rng, "data", rng.randrange(256, 4096))


def mark_listed(img, rng, share=1 / 3):
    """Lists about `share` of the pictures: only pictures of 16 bytes or more
    whose bytes stand nowhere else in the image, so that the element search
    finds exactly this one."""
    data = bytes(img.data)
    order = list(range(len(img.pictures)))
    rng.shuffle(order)
    want = round(len(img.pictures) * share)
    listed = 0
    for i in order:
        if listed >= want:
            break
        p = img.pictures[i]
        n = p["width"] * p["rows"]
        if n < 16:
            continue
        bits = data[p["offset"]:p["offset"] + n]
        if data.find(bits) != p["offset"] or data.find(bits, p["offset"] + 1) != -1:
            continue
        p["listed"] = True
        listed += 1


def detect_file(img, name):
    lines = ["[" + name + "]"]
    data = bytes(img.data)
    for k, p in enumerate(img.pictures):
        if not p["listed"]:
            continue
        n = p["width"] * p["rows"]
        lines += ["{picture %d at 0x%X}" % (k + 1, p["offset"]),
                  data[p["offset"]:p["offset"] + n].hex().upper(), str(p["width"])]
    return "".join('"%s"\r\n' % line for line in lines).encode("ascii")


def build_image(pools, rng, pictures, animations, size):
    img = Image()
    singles = list(pictures)
    rng.shuffle(singles)
    blocks = []
    # Four resource blocks of 5 to 10 pictures of any size.
    for _ in range(4):
        n = rng.randint(5, 10)
        blocks.append(("block", [singles.pop() for _ in range(min(n, len(singles)))]))
    anims = [("animation", a) for a in rng.sample(animations, min(3, len(animations)))]
    events = [("single", [singles.pop()]) for _ in range(min(45, len(singles)))] + blocks + anims
    rng.shuffle(events)
    # Content between the events so that they spread over the whole image.
    budget = size - 512 * 1024
    gap = budget // (len(events) + 1)
    for kind, pics in events:
        target = len(img.data) + rng.randrange(gap // 2, gap * 3 // 2)
        while len(img.data) < min(target, budget):
            kind_c = weighted(rng, CONTENT_WEIGHTS)
            img.content(pools, rng, kind_c, min(rng.randrange(4096, 131072),
                                                max(target - len(img.data), 256)))
        if len(img.data) > size - 256 * 1024:
            break
        inverted = rng.random() < 0.2
        if kind == "single":
            place_one(img, pools, rng, pics[0], inverted)
        elif kind == "block":
            place_block(img, pools, rng, pics, inverted)
        else:
            place_animation(img, pools, rng, pics, inverted)
    while len(img.data) < size:
        kind_c = weighted(rng, CONTENT_WEIGHTS)
        img.content(pools, rng, kind_c, min(rng.randrange(4096, 131072), size - len(img.data)))
    assert len(img.data) == size, len(img.data)
    return img


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=1, ensure_ascii=False)
        f.write("\n")


def build_split_images(cache, split, pools, rng, pictures, animations, count, size):
    out = os.path.join(cache, "images")
    os.makedirs(out, exist_ok=True)
    for n in range(1, count + 1):
        img = build_image(pools, rng, pictures, animations, size)
        mark_listed(img, rng)
        name = "%s-%d" % (split, n)
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(img.data)
        with open(os.path.join(out, name + ".detect"), "wb") as f:
            f.write(detect_file(img, name))
        write_json(os.path.join(out, name + ".truth.json"), {
            "image": name + ".bin", "detect": name + ".detect", "split": split,
            "size": size, "packages": SPLITS[split]["code"] + [
                p for p, _ in SPLITS[split]["fonts"] + SPLITS[split]["icons"]],
            "pictures": img.pictures, "segments": img.segments})
        listed = sum(p["listed"] for p in img.pictures)
        print("%s: %d pictures, %d listed" % (name, len(img.pictures), listed))


def build_alone(cache, split, rng, pictures, count):
    """Each picture of the split (`count` of them if not 0) alone between
    4 KiB of 0x00 or 0xFF, in all eight ways: on either fill, framed or bare,
    inverted or plain. A picture that has a frame of its own keeps it as its
    framed form."""
    out = os.path.join(cache, "alone", split)
    os.makedirs(out, exist_ok=True)
    chosen = rng.sample(pictures, count) if 0 < count < len(pictures) else list(pictures)
    cases = []
    for k, pic in enumerate(chosen):
        for variant in range(8):
            fill = (0x00, 0xFF)[variant % 2]
            framed = variant // 2 % 2 == 1
            inverted = variant // 4 == 1
            bm = pic.bitmap
            if framed and not pic.kind.endswith("-framed"):
                bm = bm.framed(1)
            if bm.bytes_per_row() > 32:
                continue
            bits = bm.packed()
            if inverted:
                bits = bytes(b ^ 0xFF for b in bits)
            name = "%03d-%d.bin" % (k, variant)
            with open(os.path.join(out, name), "wb") as f:
                f.write(bytes([fill]) * 4096 + bits + bytes([fill]) * 4096)
            cases.append({"file": split + "/" + name, "offset": 4096,
                          "width": bm.bytes_per_row(), "rows": bm.height, "fill": "%02X" % fill,
                          "framed": framed, "inverted": inverted, "kind": pic.kind,
                          "source": pic.source})
    write_json(os.path.join(cache, "alone", split + ".truth.json"), {"split": split,
                                                                    "cases": cases})
    print("alone/%s: %d cases of %d pictures" % (split, len(cases), len(chosen)))


def build_speed(cache, pools, rng):
    """Images of one content each, 1 and 6 MiB: real bytes of that kind laid
    one after another (the pool again from its start when it runs out)."""
    out = os.path.join(cache, "speed")
    os.makedirs(out, exist_ok=True)
    # Short patterns of two byte values: which ones a scan finds hard depends
    # on the values, so there are several (each drawn with seed 0).
    patterns = {}
    for pair in ((0x0F, 0xF0), (0x18, 0x3C), (0x00, 0xFF), (0x00, 0x11)):
        prng = random.Random(0)
        patterns["pattern35-%02X%02X" % pair] = bytes(prng.choice(pair) for _ in range(35))
    # UTF-16 of one language: the German catalogues, and English text (the
    # messages' originals and the packages' documents).
    german = [b for b in pools["utf16"].blobs if "[de as" in b[1]]
    english = [(data.decode("latin-1").encode("utf-16-le"), source)
               for data, source in pools["ascii"].blobs]
    contents = {
        "utf16-text": "utf16", "ascii-text": "ascii", "arm-code": "arm", "thumb-code": "thumb",
        "table32": "table32", "compressed": "compressed", "data": "data",
    }
    for mib in (1, 6):
        size = mib * MIB
        for name, kind in list(contents.items()) + [("utf16-german", german),
                                                    ("utf16-english", english)]:
            data = bytearray()
            blobs = kind if isinstance(kind, list) else pools[kind].blobs
            i = 0
            while len(data) < size:
                data += blobs[i % len(blobs)][0]
                i += 1
            write_bytes(os.path.join(out, "%s-%dMiB.bin" % (name, mib)), data[:size])
        write_bytes(os.path.join(out, "fill00-%dMiB.bin" % mib), bytes(size))
        write_bytes(os.path.join(out, "byte5A-%dMiB.bin" % mib), b"\x5a" * size)
        write_bytes(os.path.join(out, "fillFF-%dMiB.bin" % mib), b"\xff" * size)
        for name, pattern in patterns.items():
            write_bytes(os.path.join(out, "%s-%dMiB.bin" % (name, mib)),
                        (pattern * (size // len(pattern) + 1))[:size])
    print("speed: %d images" % len(os.listdir(out)))


def build_training(cache, split, pools, pictures, animations):
    """What a model may learn from, of the tuning split only: every picture of
    its catalogue (train/<split>-pictures.json: width, rows, pixel width, kind,
    source, bytes as hex) and its background contents, one file per kind
    (train/<split>-<kind>.bin, at most 4 MiB each, its pieces end to end)."""
    out = os.path.join(cache, "train")
    os.makedirs(out, exist_ok=True)
    entries = [{"width": p.width, "rows": p.rows, "pixelWidth": p.bitmap.width, "kind": p.kind,
                "source": p.source, "hex": p.packed().hex().upper()}
               for p in pictures + [f for a in animations for f in a]]
    write_json(os.path.join(out, split + "-pictures.json"), {"split": split, "pictures": entries})
    for kind, pool in pools.items():
        data = bytearray()
        for blob, _ in pool.blobs:
            data += blob
            if len(data) >= 4 * MIB:
                break
        write_bytes(os.path.join(out, "%s-%s.bin" % (split, kind)), data[:4 * MIB])
    print("train/%s: %d pictures, %d background kinds" % (split, len(entries), len(pools)))


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cache", default="/work/cache/corpus")
    parser.add_argument("--images", type=int, default=3, help="images per split")
    parser.add_argument("--size", type=int, default=6, help="MiB per image")
    parser.add_argument("--alone", type=int, default=0,
                        help="pictures per split alone on fill, each in 8 ways (0: all)")
    parser.add_argument("--seed", type=int, default=19)
    parser.add_argument("--no-speed", action="store_true")
    args = parser.parse_args()
    for split in ("tuning", "validation"):
        rng = random.Random("%d-%s" % (args.seed, split))
        roots = []
        for package in SPLITS[split]["code"]:
            base = package_root(args.cache, package).rsplit("_", 1)[0]
            roots += [base + "_armhf", base + "_armel"]
        pools = build_pools(roots)
        for kind, pool in pools.items():
            print("%s %s: %d KiB in %d pieces" % (split, kind, pool.total() // 1024,
                                                   len(pool.blobs)))
        pictures, animations = catalogue(rng, args.cache, split)
        print("%s: %d pictures, %d animations" % (split, len(pictures), len(animations)))
        build_split_images(args.cache, split, pools, rng, pictures, animations, args.images,
                           args.size * MIB)
        build_alone(args.cache, split, rng, pictures, args.alone)
        if split == "tuning":
            build_training(args.cache, split, pools, pictures, animations)
            if not args.no_speed:
                build_speed(args.cache, pools, rng)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Tests of the picture corpus tools: the measure of found pictures and false
regions, the picture and font readers, the detect files and truth that the
builders write, and (given --cli) the whole evaluator run on the small
fixture that fixture.py makes; given --sorvane-cli, that the element search
finds the fixture's listed picture where its truth says.

  tools/corpus/test_corpus.py [--cli PATH-OF-quendal-cli] [--sorvane-cli PATH]
"""

import gzip
import json
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bitmaps  # noqa: E402
import build_images  # noqa: E402
import evaluate  # noqa: E402
import fixture  # noqa: E402
import pictures  # noqa: E402
from pictures import Picture  # noqa: E402

def pic(offset, width, rows, listed=False):
    return {"offset": offset, "width": width, "rows": rows, "listed": listed, "kind": "word",
            "source": "test"}


def region(offset, width, rows):
    return {"offset": offset, "width": width, "rows": rows, "score": 0.5}


class FoundRule(unittest.TestCase):
    def test_cases(self):
        p = pic(1000, 4, 10)  # bytes 1000..1039, rows start every 4 bytes
        cases = [
            ("exactly the picture", region(1000, 4, 10), True, True),
            ("longer on both sides, on the grid", region(992, 4, 20), False, True),
            ("starting at its second row, 90 % covered", region(1004, 4, 9), True, True),
            ("starting at its third row, 80 % covered", region(1008, 4, 8), True, True),
            ("starting at its fourth row, 70 % covered", region(1012, 4, 7), False, False),
            ("short: 70 % covered", region(1000, 4, 7), False, False),
            ("off the row grid by a byte", region(1001, 4, 10), False, False),
            ("twice the width", region(1000, 8, 5), False, False),
            ("half the width", region(1000, 2, 20), False, False),
            ("one row before, aligned", region(996, 4, 11), False, True),
            ("elsewhere", region(5000, 4, 10), False, False),
        ]
        for name, r, strict, aligned in cases:
            with self.subTest(name):
                self.assertEqual(evaluate.finds(r, p), strict)
                self.assertEqual(evaluate.finds(r, p, aligned=True), aligned)


class Scoring(unittest.TestCase):
    def test_counts(self):
        pictures = [pic(100, 2, 10), pic(400, 3, 10), pic(800, 4, 10, listed=True),
                    pic(2000, 1, 8)]
        regions = [
            region(100, 2, 10),    # finds the first picture
            region(400, 1, 30),    # overlaps the second at the wrong width: not false
            region(800, 4, 10),    # the listed picture: reported, and false
            region(3000, 2, 50),   # over nothing: false
            region(1995, 1, 13),   # starts 5 rows before the fourth: found only aligned
        ]
        got = evaluate.score_regions(pictures, regions)
        self.assertEqual(got["unlisted"], 3)
        self.assertEqual(got["listed"], 1)
        self.assertEqual(got["found"], 1)
        self.assertEqual(got["foundAligned"], 2)
        self.assertEqual(got["falseRegions"], 2)
        self.assertEqual(got["listedReported"], 1)
        self.assertEqual(sorted(m["offset"] for m in got["missed"]), [400, 2000])

    def test_a_long_region_far_before_still_overlaps(self):
        pictures = [pic(100_000, 4, 10)]
        regions = [region(0, 4, 25_010)] + [region(200_000 + 64 * i, 4, 2) for i in range(50)]
        got = evaluate.score_regions(pictures, regions)
        self.assertEqual(got["falseRegions"], 50)
        self.assertEqual(got["foundAligned"], 1)
        self.assertEqual(got["found"], 0)

    def test_false_regions_by_the_content_they_start_in(self):
        segments = [{"offset": 150, "length": 50, "kind": "data"},
                    {"offset": 0, "length": 100, "kind": "thumb"}]
        regions = [region(10, 2, 8), region(60, 4, 4), region(110, 1, 8), region(160, 2, 8),
                   region(300, 1, 8)]
        got = evaluate.score_regions([pic(100, 1, 20)], regions, segments)
        # 110 lies in the picture (not false); 300 lies past every segment.
        self.assertEqual(got["falseByContent"], {"between": 1, "data": 1, "thumb": 2})

    def test_nothing_found(self):
        got = evaluate.score_regions([pic(0, 1, 8)], [])
        self.assertEqual((got["found"], got["falseRegions"], got["regions"]), (0, 0, 0))


class GuessMisses(unittest.TestCase):
    def test_kinds(self):
        cases = [(6, [], "no width"), (6, [1, 6], "width 1"), (6, [12], "twice"),
                 (6, [18], "a multiple"), (6, [3], "a divisor"), (6, [7], "other"),
                 (1, [2], "twice")]
        for true_width, guessed, kind in cases:
            with self.subTest(true_width=true_width, guessed=guessed):
                self.assertEqual(evaluate.guess_miss_kind(true_width, guessed), kind)


class Readers(unittest.TestCase):
    GLYPH_A = [0x00, 0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x00]

    def write(self, folder, name, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_psf1_with_unicode_table(self):
        glyphs = bytearray(256 * 8)
        glyphs[1 * 8:2 * 8] = bytes(self.GLYPH_A)
        table = bytearray()
        for i in range(256):
            table += (struct.pack("<H", 0x0410) if i == 1 else b"") + struct.pack("<H", 0xFFFF)
        with tempfile.TemporaryDirectory() as d:
            path = self.write(d, "t.psf.gz", gzip.compress(b"\x36\x04\x02\x08" + glyphs + table))
            font = bitmaps.read_psf(path)
        self.assertIn(0x0410, font.glyphs)  # CYRILLIC CAPITAL A sits at glyph 1
        self.assertEqual(font.glyphs[0x0410].bitmap.packed(), bytes(self.GLYPH_A))

    def test_psf2_wide_glyphs(self):
        width, height = 10, 3
        rows = [0b1100000001 << 6, 0b0011111100 << 6, 0b1000000001 << 6]
        glyph = b"".join(struct.pack(">H", r) for r in rows)
        header = b"\x72\xb5\x4a\x86" + struct.pack("<7I", 0, 32, 0, 1, 6, height, width)
        with tempfile.TemporaryDirectory() as d:
            font = bitmaps.read_psf(self.write(d, "w.psf", header + glyph))
        bm = font.glyphs[0].bitmap
        self.assertEqual((bm.width, bm.height, bm.bytes_per_row()), (10, 3, 2))
        self.assertEqual(bm.packed(), glyph)

    def test_xbm_x11_and_x10(self):
        x11 = ("#define t_width 10\n#define t_height 2\nstatic char t_bits[] = {\n"
               "0x01, 0x02, 0xff, 0x03};\n")
        x10 = ("#define t_width 10\n#define t_height 2\nstatic short t_bits[] = {\n"
               "0x0201, 0x03ff};\n")
        with tempfile.TemporaryDirectory() as d:
            a = bitmaps.read_xbm(self.write(d, "a.xbm", x11.encode()))
            b = bitmaps.read_xbm(self.write(d, "b.xbm", x10.encode()))
        # Lowest bit leftmost in the file; leftmost pixel in the highest bit packed.
        self.assertEqual(a.packed(), bytes([0x80, 0x40, 0xFF, 0xC0]))
        self.assertEqual(b.packed(), a.packed())

    def test_bdf_places_glyphs_on_the_baseline(self):
        bdf = ("STARTFONT 2.1\nFONT_ASCENT 6\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\n"
               "CHARSET_ENCODING \"1\"\nSTARTCHAR g\nENCODING 103\nDWIDTH 5 0\n"
               "BBX 4 5 0 -2\nBITMAP\n70\n90\n70\n10\nE0\nENDCHAR\n"
               "STARTCHAR i\nENCODING 105\nDWIDTH 3 0\nBBX 1 4 1 0\nBITMAP\n80\n00\n80\n80\n"
               "ENDCHAR\nENDFONT\n")
        with tempfile.TemporaryDirectory() as d:
            font = bitmaps.read_bdf(self.write(d, "f.bdf", bdf.encode()))
        line = bitmaps.render_line(font, "gi")
        self.assertEqual(line.height, 8)
        self.assertEqual(line.width, 8)
        self.assertEqual(line.ascii().split("\n"), [
            "........", "........", "......#.", ".###....", "#..#..#.", ".###..#.",
            "...#....", "###....."])

    def test_hex_font(self):
        with tempfile.TemporaryDirectory() as d:
            path = self.write(d, "u.hex", b"0041:0000000018242442427E424242420000\n"
                                          b"3042:" + b"00FF" * 16 + b"\n")
            font = bitmaps.read_hex(path)
        self.assertEqual(font.glyphs[0x41].bitmap.width, 8)
        self.assertEqual(font.glyphs[0x3042].bitmap.bytes_per_row(), 2)
        self.assertEqual(font.glyphs[0x3042].bitmap.packed(), b"\x00\xff" * 16)

    def test_packing_pads_with_zeros_and_frames(self):
        bm = bitmaps.Bitmap(3, [[1, 0, 1], [0, 1, 0]])
        self.assertEqual(bm.packed(), bytes([0xA0, 0x40]))
        framed = bm.framed(1)
        self.assertEqual((framed.width, framed.height), (7, 6))
        self.assertEqual(framed.packed()[0], 0xFE)


class Split(unittest.TestCase):
    def test_the_splits_share_no_package_and_use_none_held_out(self):
        tuning, validation = pictures.split_packages("tuning"), pictures.split_packages("validation")
        self.assertEqual(tuning & validation, set())
        self.assertEqual((tuning | validation) & pictures.HELD_OUT, set())
        fetched = open(os.path.join(HERE, "fetch.sh")).read()
        for package in tuning | validation:
            self.assertIn(" " + package, fetched.replace("(", " "), package)


class Builders(unittest.TestCase):
    def test_detect_file_lists_only_unique_pictures(self):
        img = build_images.Image()
        word = fixture.word("MENU")
        img.data += bytes(64)
        img.picture(Picture(word, "word", "t"), False, "test")
        img.data += bytes(64)
        img.picture(Picture(word, "word", "t"), False, "test")  # the same bytes again
        img.picture(Picture(fixture.word("OK"), "word", "t"), True, "test")
        img.picture(Picture(bitmaps.Bitmap(8, [[1] * 8] * 5), "word", "t"), False, "small")
        build_images.mark_listed(img, random.Random(1), share=1.0)
        self.assertEqual([p["listed"] for p in img.pictures], [False, False, True, False])
        text = build_images.detect_file(img, "t").decode("ascii")
        lines = text.split("\r\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual(lines[0], '"[t]"')
        ok = img.pictures[2]
        n = ok["width"] * ok["rows"]
        self.assertEqual(lines[2], '"%s"' % bytes(img.data[ok["offset"]:ok["offset"] + n])
                         .hex().upper())
        self.assertEqual(lines[3], '"%d"' % ok["width"])
        self.assertTrue(all(b ^ 0xFF == a for a, b in zip(
            fixture.word("OK").packed(), img.data[ok["offset"]:ok["offset"] + n])))

    def test_fixture_truth_matches_its_bytes(self):
        with tempfile.TemporaryDirectory() as d:
            built = fixture.build(d)
            truth = json.load(open(os.path.join(d, "images", "fixture-1.truth.json")))
        self.assertEqual(truth["size"], len(built.data))
        self.assertEqual(len(truth["pictures"]), 10)
        self.assertEqual(sum(p["listed"] for p in truth["pictures"]), 1)
        for p in truth["pictures"]:
            end = p["offset"] + p["width"] * p["rows"]
            self.assertLessEqual(end, len(built.data))
            self.assertEqual(p["width"], (p["pixelWidth"] + 7) // 8)


class EvaluatorRun(unittest.TestCase):
    def test_whole_run_on_the_fixture(self):
        cli = os.environ.get("QUENDAL_CLI")
        if not cli:
            self.skipTest("needs --cli (quendal-cli)")
        with tempfile.TemporaryDirectory() as d:
            fixture.build(d)
            out = os.path.join(d, "result.json")
            run = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), "--cli", cli,
                                  "--cache", d, "--json", out, "--core", "-1", "--jobs", "2"],
                                 capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            doc = json.load(open(out))
            regions = json.loads(subprocess.run(
                [cli, "find-pictures", "--json", os.path.join(d, "images", "fixture-1.bin"),
                 "--detect", os.path.join(d, "images", "fixture-1.detect")],
                capture_output=True, check=True).stdout)["regions"]
            truth = json.load(open(os.path.join(d, "images", "fixture-1.truth.json")))
            table = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"),
                                    "--markdown", out], capture_output=True, text=True,
                                   check=True).stdout
        [image] = doc["images"]
        self.assertNotIn("error", image)
        self.assertEqual((image["unlisted"], image["listed"]), (9, 1))
        # The run's figures are the measure of the program's own regions.
        again = evaluate.score_regions(truth["pictures"], regions)
        for key in ("found", "foundAligned", "falseRegions", "listedReported", "regions"):
            self.assertEqual(image[key], again[key], key)
        [guess] = doc["guess"]
        self.assertEqual(guess["pictures"], 10)
        self.assertEqual(guess["firstRight"] + len(guess["misses"]), 10)
        self.assertTrue(all(m["error"] is None for m in guess["misses"]))
        [alone] = doc["alone"]
        self.assertEqual(alone["cases"], 3)
        self.assertEqual(len(doc["speed"]), 2)
        self.assertTrue(all(s["error"] is None and s["msPerMiB"] > 0 for s in doc["speed"]))
        self.assertIn("fixture", run.stdout)
        self.assertIn("| | fixture |", table)
        self.assertIn("| found | %d / 9 " % image["found"], table)

    def test_the_element_search_finds_the_listed_picture_where_the_truth_says(self):
        sorvane = os.environ.get("SORVANE_CLI")
        if not sorvane:
            self.skipTest("needs --sorvane-cli")
        with tempfile.TemporaryDirectory() as d:
            fixture.build(d)
            images = os.path.join(d, "images")
            truth = json.load(open(os.path.join(images, "fixture-1.truth.json")))
            scan = json.loads(subprocess.run(
                [sorvane, "scan", "--json", os.path.join(images, "fixture-1.bin"),
                 os.path.join(images, "fixture-1.detect")], capture_output=True,
                check=True).stdout)
        self.assertEqual([e["offset"] for e in scan["elements"]],
                         [p["offset"] for p in truth["pictures"] if p["listed"]])

    def test_preview_draws_the_missed_pictures(self):
        with tempfile.TemporaryDirectory() as d:
            fixture.build(d)
            result = os.path.join(d, "r.json")
            image = os.path.join(d, "images", "fixture-1.bin")
            truth = json.load(open(os.path.join(d, "images", "fixture-1.truth.json")))
            missed = [p for p in truth["pictures"] if not p["listed"]][:2]
            with open(result, "w") as f:
                json.dump({"images": [{"image": "fixture-1.bin", "missed": missed,
                                       "falseSample": []}]}, f)
            sheet = os.path.join(d, "s.png")
            subprocess.run([sys.executable, os.path.join(HERE, "preview.py"), result, image,
                            "--out", sheet, "--zoom", "1"], check=True, capture_output=True)
            data = open(sheet, "rb").read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        # Two pictures side by side with gaps of 6: MENU (25 pixels, 4 bytes wide: 32) and BACK
        # framed (29 pixels: 32).
        self.assertEqual((width, height), (6 + 32 + 6 + 32 + 6, 6 + 13 + 6))


if __name__ == "__main__":
    for option, variable in (("--cli", "QUENDAL_CLI"), ("--sorvane-cli", "SORVANE_CLI")):
        if option in sys.argv:
            i = sys.argv.index(option)
            os.environ[variable] = os.path.abspath(sys.argv[i + 1])
            del sys.argv[i:i + 2]
    unittest.main()

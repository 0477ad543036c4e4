#!/usr/bin/env python3
"""Measures quendal-cli's picture scan and width guess on the picture corpus:

  tools/corpus/evaluate.py --cli build/bin/quendal-cli [--cache DIR] [--json OUT]
                           [--only images,guess,alone,speed] [--split tuning] [--core 0]
  tools/corpus/evaluate.py --markdown RESULT.json [OTHER.json ...]

For every image of images/ (tuning and validation side by side):
  found            unlisted pictures found: a region of the picture's width whose
                   start is one of the picture's row starts and that covers at
                   least 80 % of its bytes
  found (aligned)  the same, but the region may also start a whole number of rows
                   before the picture (one region over pictures stored back to
                   back at one width, such as animation frames)
  false regions    regions that overlap no unlisted picture
  listed reported  listed pictures of which a region covers half or more
  time             processor time (user + system) of find-pictures, pinned to one
                   core (taskset)
guess-width: the share of the images' pictures, each given exactly (its offset
and its bytes), whose true width comes first. alone: the share of the pictures
alone between 4 KiB of fill that are found. speed: ms per MiB for each content
of speed/, one core.

Prints a table and writes all figures as JSON (default CACHE/results/latest.json).
"""

import argparse
import bisect
import concurrent.futures
import glob
import json
import os
import resource
import shutil
import subprocess
import sys
import time

COVER = 0.8  # share of a picture's bytes a region must cover for it to be found
LISTED_COVER = 0.5  # share of a listed picture covered for it to count as reported


# --- Scoring (pure functions, tested by test_evaluate.py) -------------------

def span(item):
    return item["offset"], item["offset"] + item["width"] * item["rows"]


def overlap(a, b):
    (a0, a1), (b0, b1) = span(a), span(b)
    return max(0, min(a1, b1) - max(a0, b0))


def finds(region, picture, aligned=False):
    """Whether the region finds the picture: its width, a start at one of the
    picture's row starts (or, aligned, any start on the picture's row grid
    before it), and COVER of its bytes."""
    w = picture["width"]
    if region["width"] != w:
        return False
    delta = region["offset"] - picture["offset"]
    if delta % w:
        return False
    if delta < 0 and not aligned:
        return False
    if delta >= w * picture["rows"]:
        return False
    return overlap(region, picture) >= COVER * w * picture["rows"]


def content_at(segments, offset):
    """The kind of background content at offset ("between" inside a picture's
    header or a gap that no segment covers)."""
    starts = [sg["offset"] for sg in segments]
    i = bisect.bisect_right(starts, offset) - 1
    if i >= 0 and offset < segments[i]["offset"] + segments[i]["length"]:
        return segments[i]["kind"]
    return "between"


def score_regions(pictures, regions, segments=None):
    """Counts of one scan's regions against the truth's pictures; with the
    truth's segments also where the false regions start."""
    unlisted = [p for p in pictures if not p["listed"]]
    listed = [p for p in pictures if p["listed"]]
    by_start = sorted(regions, key=lambda r: r["offset"])
    starts = [r["offset"] for r in by_start]

    longest = max((r["width"] * r["rows"] for r in regions), default=0)

    def near(p):
        # The regions that can overlap p: those that start less than the
        # longest region's length before it and before its end.
        lo, hi = span(p)
        i = bisect.bisect_left(starts, lo - longest)
        j = bisect.bisect_left(starts, hi)
        return [r for r in by_start[i:j] if span(r)[1] > lo]

    found = found_aligned = 0
    missed = []
    for p in unlisted:
        cands = near(p)
        if any(finds(r, p) for r in cands):
            found += 1
            found_aligned += 1
        elif any(finds(r, p, aligned=True) for r in cands):
            found_aligned += 1
            missed.append(p)
        else:
            missed.append(p)
    touched = set()
    for p in unlisted:
        for r in near(p):
            if overlap(r, p) > 0:
                touched.add(id(r))
    false_regions = [r for r in regions if id(r) not in touched]
    by_content = {}
    if segments:
        ordered = sorted(segments, key=lambda sg: sg["offset"])
        for r in false_regions:
            kind = content_at(ordered, r["offset"])
            by_content[kind] = by_content.get(kind, 0) + 1
    reported = sum(1 for p in listed
                   if any(overlap(r, p) >= LISTED_COVER * p["width"] * p["rows"]
                          for r in near(p)))
    kinds = {}
    missed_ids = {id(p) for p in missed}
    for p in unlisted:
        k = kinds.setdefault(p["kind"], [0, 0])
        k[0] += id(p) not in missed_ids
        k[1] += 1
    return {"unlisted": len(unlisted), "listed": len(listed), "found": found,
            "byKind": {k: {"found": v[0], "unlisted": v[1]} for k, v in sorted(kinds.items())},
            "foundAligned": found_aligned, "falseRegions": len(false_regions),
            "falseByContent": dict(sorted(by_content.items())),
            "listedReported": reported, "regions": len(regions),
            "missed": [{"offset": p["offset"], "width": p["width"], "rows": p["rows"],
                        "kind": p["kind"], "source": p["source"]} for p in missed],
            "falseSample": [{"offset": r["offset"], "width": r["width"], "rows": r["rows"],
                             "score": r.get("score")} for r in false_regions[:20]]}


def guess_hit(widths, picture):
    return bool(widths) and widths[0]["width"] == picture["width"]


def guess_miss_kind(true_width, guessed):
    """How a wrong first width relates to the true one."""
    if not guessed:
        return "no width"
    g = guessed[0]
    if g == 1:
        return "width 1"
    if g == 2 * true_width:
        return "twice"
    if g > true_width and g % true_width == 0:
        return "a multiple"
    if true_width % g == 0:
        return "a divisor"
    return "other"


# --- Running the program ----------------------------------------------------

class Runner:
    def __init__(self, cli, core, timeout):
        self.cli = cli
        self.core = core
        self.timeout = timeout
        self.pin = ["taskset", "-c", str(core)] if shutil.which("taskset") and core >= 0 else []

    def run(self, args, pinned=False):
        """Runs the program; its JSON answer, the seconds it took and an error
        (None when it worked). Pinned runs are timed by the processor time
        they used (user and system), which other work on a shared machine
        does not inflate as it does the wall time; they must not run beside
        other children of this process."""
        cmd = (self.pin if pinned else []) + [self.cli] + args
        start = time.perf_counter()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        try:
            done = subprocess.run(cmd, capture_output=True, timeout=self.timeout)
        except subprocess.TimeoutExpired:
            return None, self.timeout, "timed out after %d s" % self.timeout
        seconds = time.perf_counter() - start
        if pinned:
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            seconds = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        if done.returncode != 0:
            return None, seconds, done.stderr.decode("utf-8", "replace").strip()
        return json.loads(done.stdout), seconds, None

    def find(self, image, detect=None, pinned=False):
        args = ["find-pictures", "--json", image] + (["--detect", detect] if detect else [])
        doc, seconds, error = self.run(args, pinned)
        return (doc["regions"] if doc else None), seconds, error

    def guess(self, image, picture):
        args = ["guess-width", "--json", image, "--offset", "%X" % picture["offset"],
                "--bytes", str(picture["width"] * picture["rows"])]
        doc, _, error = self.run(args)
        return (doc["widths"] if doc else None), error


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def truth_files(cache, folder, splits):
    """The truth files of a folder of the corpus, of the given splits only (all when None)."""
    paths = sorted(glob.glob(os.path.join(cache, folder, "*.truth.json")))
    return [p for p in paths if splits is None or load(p)["split"] in splits]


def evaluate_images(runner, cache, jobs, splits=None):
    results = []
    for truth_path in truth_files(cache, "images", splits):
        truth = load(truth_path)
        folder = os.path.dirname(truth_path)
        image = os.path.join(folder, truth["image"])
        regions, seconds, error = runner.find(image, os.path.join(folder, truth["detect"]),
                                              pinned=True)
        row = {"image": truth["image"], "split": truth["split"], "pictures":
               len(truth["pictures"]), "seconds": round(seconds, 3)}
        if error:
            row["error"] = error
        else:
            row.update(score_regions(truth["pictures"], regions, truth.get("segments")))
        results.append(row)
        print("  %s: %s" % (truth["image"], error or "%d/%d found, %d false, %.2f s" % (
            row["found"], row["unlisted"], row["falseRegions"], seconds)), file=sys.stderr)
    return results


def evaluate_guess(runner, cache, jobs, splits=None):
    results = []
    for truth_path in truth_files(cache, "images", splits):
        truth = load(truth_path)
        image = os.path.join(os.path.dirname(truth_path), truth["image"])
        pics = truth["pictures"]
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            answers = list(pool.map(lambda p: runner.guess(image, p), pics))
        hits, misses = 0, []
        for p, (widths, error) in zip(pics, answers):
            if widths is not None and guess_hit(widths, p):
                hits += 1
            else:
                misses.append({"offset": p["offset"], "width": p["width"], "rows": p["rows"],
                               "kind": p["kind"], "inverted": p["inverted"],
                               "guessed": [w["width"] for w in widths or []][:3],
                               "error": error})
        results.append({"image": truth["image"], "split": truth["split"], "pictures": len(pics),
                        "firstRight": hits, "misses": misses})
    return results


def evaluate_alone(runner, cache, jobs, splits=None):
    results = []
    for truth_path in truth_files(cache, "alone", splits):
        truth = load(truth_path)
        folder = os.path.dirname(truth_path)
        cases = truth["cases"]

        def one(case):
            regions, _, error = runner.find(os.path.join(folder, case["file"]))
            pic = dict(case, listed=False)
            return (error is None and any(finds(r, pic) for r in regions)), (
                len(regions) if regions else 0)

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            answers = list(pool.map(one, cases))
        groups = {}
        for case, (hit, _) in zip(cases, answers):
            key = "%s fill, %s, %s" % (case["fill"], "framed" if case["framed"] else "bare",
                                       "inverted" if case["inverted"] else "plain")
            g = groups.setdefault(key, [0, 0])
            g[0] += hit
            g[1] += 1
        results.append({"split": truth["split"], "cases": len(cases),
                        "found": sum(h for h, _ in answers),
                        "extraRegions": sum(max(n - 1, 0) for _, n in answers),
                        "byVariant": {k: {"found": v[0], "cases": v[1]}
                                      for k, v in sorted(groups.items())},
                        "missed": [c["file"] + " " + c["kind"] + " " + c["source"]
                                   for c, (h, _) in zip(cases, answers) if not h]})
    return results


def evaluate_speed(runner, cache):
    results = []
    for path in sorted(glob.glob(os.path.join(cache, "speed", "*.bin"))):
        name = os.path.basename(path)[:-4]
        content, size = name.rsplit("-", 1)
        mib = os.path.getsize(path) / (1 << 20)
        regions, seconds, error = runner.find(path, pinned=True)
        results.append({"content": content, "mib": mib, "seconds": round(seconds, 3),
                        "msPerMiB": None if error else round(seconds * 1000 / mib, 1),
                        "regions": None if regions is None else len(regions), "error": error})
        print("  %s: %s" % (name, error or "%.0f ms/MiB, %d regions" % (
            seconds * 1000 / mib, len(regions))), file=sys.stderr)
    return results


# --- Report -----------------------------------------------------------------

def pct(a, b):
    return "%d / %d (%.0f %%)" % (a, b, 100.0 * a / b) if b else "-"


def split_totals(rows, keys):
    out = {}
    for row in rows:
        if "error" in row and row["error"]:
            continue
        t = out.setdefault(row["split"], {k: 0 for k in keys})
        for k in keys:
            t[k] += row[k]
    return out


def report(doc):
    lines = []
    if "images" in doc:
        lines.append("find-pictures on the 6 MiB images")
        lines.append("%-18s %8s %8s %9s %8s %7s %8s" % ("image", "unlisted", "found", "aligned",
                                                      "false", "listed", "time s"))
        for r in doc["images"]:
            if r.get("error"):
                lines.append("%-18s %s" % (r["image"], r["error"]))
                continue
            lines.append("%-18s %8d %8d %9d %8d %7d %8.2f" % (
                r["image"], r["unlisted"], r["found"], r["foundAligned"], r["falseRegions"],
                r["listedReported"], r["seconds"]))
        keys = ["unlisted", "found", "foundAligned", "falseRegions", "listedReported", "listed"]
        for split, t in sorted(split_totals(doc["images"], keys).items()):
            lines.append("%-10s found %s, aligned %s, false regions %d (%.1f per found), "
                         "listed reported %d of %d" % (
                             split, pct(t["found"], t["unlisted"]),
                             pct(t["foundAligned"], t["unlisted"]), t["falseRegions"],
                             t["falseRegions"] / max(t["found"], 1), t["listedReported"],
                             t["listed"]))
        by = {}
        for r in doc["images"]:
            for kind, v in r.get("byKind", {}).items():
                t = by.setdefault(kind, {}).setdefault(r["split"], [0, 0])
                t[0] += v["found"]
                t[1] += v["unlisted"]
        splits = sorted({r["split"] for r in doc["images"]})
        lines.append("found by kind    " + "".join("%22s" % s for s in splits))
        for kind, t in sorted(by.items()):
            lines.append("  %-14s" % kind + "".join(
                "%22s" % pct(*t.get(s, [0, 0])) for s in splits))
        content = {}
        for r in doc["images"]:
            for kind, n in r.get("falseByContent", {}).items():
                t = content.setdefault(kind, {})
                t[r["split"]] = t.get(r["split"], 0) + n
        if content:
            lines.append("false regions by where they start" + "".join(
                "%12s" % s for s in splits))
            for kind, t in sorted(content.items()):
                lines.append("  %-31s" % kind + "".join("%12d" % t.get(s, 0) for s in splits))
    if "guess" in doc:
        for split, t in sorted(split_totals(doc["guess"], ["pictures", "firstRight"]).items()):
            kinds = {}
            for r in doc["guess"]:
                if r["split"] == split:
                    for m in r["misses"]:
                        k = guess_miss_kind(m["width"], m["guessed"])
                        kinds[k] = kinds.get(k, 0) + 1
            lines.append("guess-width %-10s true width first %s; misses: %s" % (
                split, pct(t["firstRight"], t["pictures"]),
                ", ".join("%s %d" % kv for kv in sorted(kinds.items())) or "none"))
    if "alone" in doc:
        for r in doc["alone"]:
            lines.append("alone on fill %-10s found %s" % (r["split"], pct(r["found"],
                                                                           r["cases"])))
            for k, v in r["byVariant"].items():
                lines.append("    %-32s %s" % (k, pct(v["found"], v["cases"])))
    if "speed" in doc:
        lines.append("speed, one core (ms per MiB; regions)")
        table = {}
        for r in doc["speed"]:
            table.setdefault(r["content"], {})[r["mib"]] = r
        sizes = sorted({r["mib"] for r in doc["speed"]})
        lines.append("%-16s" % "content" + "".join("%18s" % ("%g MiB" % m) for m in sizes))
        for content, by in sorted(table.items()):
            cells = []
            for mib in sizes:
                r = by.get(mib)
                if not r:
                    cells.append("-")
                elif r["error"]:
                    cells.append(r["error"][:16])
                else:
                    cells.append("%.0f; %d" % (r["msPerMiB"], r["regions"]))
            lines.append("%-16s" % content + "".join("%18s" % c for c in cells))
    return "\n".join(lines)


def _summary_cells(doc, split):
    """The summary figures of one run for one split, in the order of SUMMARY_ROWS."""
    keys = ["unlisted", "found", "foundAligned", "falseRegions", "listedReported", "listed"]
    t = split_totals(doc.get("images", []), keys).get(split)
    times = [r["seconds"] for r in doc.get("images", []) if r["split"] == split]
    g = split_totals(doc.get("guess", []), ["pictures", "firstRight"]).get(split)
    a = {r["split"]: r for r in doc.get("alone", [])}.get(split)
    return [
        pct(t["found"], t["unlisted"]) if t else "-",
        pct(t["foundAligned"], t["unlisted"]) if t else "-",
        "%d (%.1f per found)" % (t["falseRegions"], t["falseRegions"] / max(t["found"], 1))
        if t else "-",
        "%d / %d" % (t["listedReported"], t["listed"]) if t else "-",
        "%.2f - %.2f s" % (min(times), max(times)) if times else "-",
        pct(g["firstRight"], g["pictures"]) if g else "-",
        pct(a["found"], a["cases"]) if a else "-",
    ]


SUMMARY_ROWS = ["found", "found (aligned)", "false regions", "listed reported",
                "time per image, one core", "guess-width, true width first",
                "alone on fill, found"]


def markdown(docs):
    """The figures of one or more runs, given as (label, doc) pairs, as
    Markdown tables: each split side by side (and each run beside the other
    within a split), then the time for each content."""
    out = []
    splits = sorted({r["split"] for _, doc in docs for part in ("images", "guess", "alone")
                     for r in doc.get(part, [])})
    columns = [(s, label, doc) for s in splits for label, doc in docs]
    if columns:
        out.append("| | " + " | ".join(s if len(docs) == 1 else "%s (%s)" % (s, label)
                                         for s, label, _ in columns) + " |")
        out.append("|---" * (len(columns) + 1) + "|")
        cells = [_summary_cells(doc, s) for s, _, doc in columns]
        for i, name in enumerate(SUMMARY_ROWS):
            if any(c[i] != "-" for c in cells):
                out.append("| %s | %s |" % (name, " | ".join(c[i] for c in cells)))
    speed = [(label, doc) for label, doc in docs if doc.get("speed")]
    if speed:
        table, sizes = {}, set()
        for label, doc in speed:
            for r in doc["speed"]:
                table.setdefault(r["content"], {})[(r["mib"], label)] = r
                sizes.add(r["mib"])
        heads = [(m, label) for m in sorted(sizes) for label, _ in speed]
        out.append("")
        out.append("| content | " + " | ".join(
            "%g MiB: ms/MiB (regions)" % m if len(speed) == 1 else "%g MiB (%s)" % (m, label)
            for m, label in heads) + " |")
        out.append("|---" * (len(heads) + 1) + "|")
        for content, by in sorted(table.items()):
            row = []
            for head in heads:
                r = by.get(head)
                row.append("-" if not r else r["error"] if r["error"] else "%.0f (%d)" % (
                    r["msPerMiB"], r["regions"]))
            out.append("| %s | %s |" % (content, " | ".join(row)))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", help="path of quendal-cli")
    parser.add_argument("--cache", default="/work/cache/corpus")
    parser.add_argument("--json", help="where to write the figures")
    parser.add_argument("--only", default="images,guess,alone,speed")
    parser.add_argument("--split", help="only these splits' images and alone cases "
                                         "(comma-separated, e.g. tuning)")
    parser.add_argument("--core", type=int, default=0, help="core for timed runs; -1 none")
    parser.add_argument("--jobs", type=int, default=6, help="parallel untimed runs")
    parser.add_argument("--timeout", type=int, default=180, help="seconds per run")
    parser.add_argument("--markdown", metavar="RESULT.json", nargs="+",
                        help="print the figures of earlier runs as Markdown tables (several: "
                             "side by side, labelled by file name), run nothing")
    args = parser.parse_args()
    if args.markdown:
        print(markdown([(os.path.splitext(os.path.basename(p))[0], load(p))
                        for p in args.markdown]))
        return
    if not args.cli:
        parser.error("--cli is needed to run the program")
    runner = Runner(os.path.abspath(args.cli), args.core, args.timeout)
    parts = args.only.split(",")
    splits = set(args.split.split(",")) if args.split else None
    doc = {"cli": runner.cli, "when": time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime())}
    if "images" in parts:
        doc["images"] = evaluate_images(runner, args.cache, args.jobs, splits)
    if "guess" in parts:
        doc["guess"] = evaluate_guess(runner, args.cache, args.jobs, splits)
    if "alone" in parts:
        doc["alone"] = evaluate_alone(runner, args.cache, args.jobs, splits)
    if "speed" in parts:
        doc["speed"] = evaluate_speed(runner, args.cache)
    out = args.json or os.path.join(args.cache, "results", "latest.json")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
    print(report(doc))
    print("figures written to " + out)


if __name__ == "__main__":
    main()

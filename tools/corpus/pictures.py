"""Real 1-bit pictures for the corpus: words and banners set in real bitmap
fonts, glyph strips (glyphs stored one after another, as a phone font keeps
them), single symbols, X bitmap icons and animation frames.

Each split draws on its own packages and fonts (SPLITS); nothing of one
split's sources is used by the other.
"""

import glob
import os
import re

from bitmaps import Bitmap, glyph_cell, read_font, read_xbm, render_lines, render_line

# Phone words in several languages, one to three lines.
WORDS = [
    "Messages", "Please wait", "Contacts", "Alarm 07:30", "Settings", "Menu", "Options",
    "Back", "Select", "Battery low", "Network", "Missed calls", "Calendar", "Profiles",
    "Silent", "Inbox", "New message", "Camera", "Games", "Call ended", "Searching...",
    "No service", "Charging", "Switch off?", "Enter PIN", "Sent", "Delete?", "Saved",
    "Nachrichten", "Bitte warten", "Kontakte", "Wecker 07:30", "Einstellungen", "Zurück",
    "Akku schwach", "Anrufe", "Löschen?", "Gespeichert", "Netzsuche",
    "Veuillez patienter", "Répertoire", "Réglages", "Retour", "Appels manqués", "Réveil 07:30",
    "Mensajes", "Espere por favor", "Contactos", "Ajustes", "Atrás", "Llamadas perdidas",
    "Wiadomości", "Proszę czekać", "Kontakty", "Ustawienia", "Połączenia",
    "Mesajlar", "Lütfen bekleyin", "Rehber", "Ayarlar", "Geri",
    "Mensagens", "Aguarde", "Definições", "Voltar",
    "Сообщения", "Подождите", "Контакты", "Будильник 07:30", "Настройки", "Назад", "Вызовы",
    "Μηνύματα", "Επαφές", "Ρυθμίσεις", "Πίσω",
    "メッセージ", "お待ちください", "設定", "电话簿", "信息",
]
BANNERS = [
    ["Welcome"], ["Please wait"], ["Insert", "SIM card"], ["Alarm", "07:30"],
    ["Call", "ended"], ["Battery", "low"], ["Switch", "off?"], ["Message", "sent"],
    ["Bitte", "warten"], ["Nachricht", "gesendet"], ["SIM-Karte", "einlegen"],
    ["Veuillez", "patienter"], ["Espere", "por favor"], ["Proszę", "czekać"],
    ["Подождите"], ["Вставьте", "SIM-карту"], ["Сообщение", "отправлено"],
    ["Keypad", "locked", "Press *"], ["Tastatur", "gesperrt"], ["Clavier", "verrouillé"],
    ["12:45"], ["Mo 03.01."], ["PIN:", "****"], ["Power", "off"], ["Good", "bye!"],
]
GLYPH_RUNS = [
    "0123456789", "0123456789:", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz",
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя",
    "ÄÖÜäöüß", "àâçéèêëîïôùûü", "!\"#$%&'()*+,-./", "+-*/=%", "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ",
    "0123456789ABCDEF",
]
# Symbols that phones show as small icons, where a font has them.
SYMBOLS = "←↑→↓↔↕♥♦♣♠♪♫☎✉☺☻☼►◄▲▼■□●○◊√∞≡"

SPLITS = {
    "tuning": {
        "code": ["libbz2-1.0", "liblzma5", "libzstd1", "libgmp10", "coreutils", "grep"],
        "fonts": [
            ("xfonts-100dpi", "usr/share/fonts/X11/100dpi/*.pcf.gz"),
            ("console-data", "usr/share/consolefonts/*.psf*.gz"),
            ("xfonts-efont-unicode", "usr/share/fonts/X11/misc/*.pcf.gz"),
        ],
        "icons": [("tk8.6-doc", "usr/share/doc/tk8.6-doc/demos/images/*.xbm"),
                  ("tix", "usr/share/tcltk/tcl8.6/Tix8.4.3/bitmaps/*.xbm"),
                  ("bwidget", "usr/share/tcltk/bwidget*/images/*.xbm"),
                  ("bwidget", "usr/share/doc/bwidget/examples/*.xbm")],
    },
    "validation": {
        "code": ["libxml2", "libmpfr6", "libpcre2-8-0", "libncursesw6", "sed", "libgcrypt20",
                 "tar"],
        "fonts": [
            ("xfonts-terminus", "usr/share/fonts/X11/misc/*.pcf.gz"),
            ("unifont", "usr/share/unifont/unifont.hex"),
            ("xfonts-jmk", "usr/share/fonts/X11/misc/*.pcf.gz"),
        ],
        "icons": [("openbox", "usr/share/themes/*/openbox-3/*.xbm"),
                  ("openbox", "usr/share/doc/openbox/xbm/*.xbm"),
                  ("blt-demo", "usr/share/blt2.5/demos/bitmaps/*.xbm"),
                  ("blt-demo", "usr/share/blt2.5/demos/bitmaps/*/*.xbm")],
    },
}

# The packages of the project's own held-out measure: never used here, so that
# its figures stay honest.
HELD_OUT = {"busybox", "libc6", "zlib1g", "libssl3", "libpng16-16", "libstdc++6", "libfreetype6",
            "libsqlite3-0", "libexpat1", "libjpeg62-turbo", "xbitmaps", "xfonts-base",
            "xfonts-75dpi", "console-setup-linux", "emacs-common", "xboard"}


def split_packages(split):
    s = SPLITS[split]
    return set(s["code"]) | {p for p, _ in s["fonts"] + s["icons"]}


MAX_WIDTH_BYTES = 32
MIN_ROWS, MAX_ROWS = 5, 128


class Picture:
    def __init__(self, bitmap, kind, source):
        self.bitmap = bitmap
        self.kind = kind
        self.source = source

    @property
    def width(self):
        return self.bitmap.bytes_per_row()

    @property
    def rows(self):
        return self.bitmap.height

    def packed(self):
        return self.bitmap.packed()

    def usable(self):
        return (1 <= self.width <= MAX_WIDTH_BYTES and MIN_ROWS <= self.rows <= MAX_ROWS
                and self.bitmap.ink() >= 6)


def package_root(cache, package):
    if package in HELD_OUT:
        raise SystemExit("package %s belongs to the held-out measure" % package)
    hits = sorted(glob.glob(os.path.join(cache, "root", package + "_*")))
    if not hits:
        raise SystemExit("package %s is not unpacked in %s: run fetch.sh" % (package, cache))
    return hits[0]


def font_files(cache, split):
    out = []
    for package, pattern in SPLITS[split]["fonts"]:
        for path in sorted(glob.glob(os.path.join(package_root(cache, package), pattern))):
            out.append((package, path))
    return out


def icon_files(cache, split):
    out = []
    for package, pattern in SPLITS[split]["icons"]:
        for path in sorted(glob.glob(os.path.join(package_root(cache, package), pattern))):
            out.append((package, path))
    return out


def _label(package, path):
    return package + ":" + os.path.basename(path)


def _with_margin(rng, bm):
    bm = bm.trimmed()
    m = rng.choice([0, 0, 1, 1, 2])
    return bm.padded(m, rng.choice([0, 1]), m, rng.choice([0, 1]))


def font_pictures(rng, package, path, font):
    """A few pictures of every kind the font can set."""
    src = _label(package, path)
    out = []
    words = [w for w in WORDS if font.covers(w)]
    for w in rng.sample(words, min(len(words), 3)):
        bm = _with_margin(rng, render_line(font, w))
        framed = rng.random() < 0.3
        if framed:
            bm = bm.framed(rng.choice([1, 2]))
        out.append(Picture(bm, "word-framed" if framed else "word", "%s '%s'" % (src, w)))
    banners = [b for b in BANNERS if all(font.covers(t) for t in b) and len(b) > 1]
    for lines in rng.sample(banners, min(len(banners), 1)):
        bm = render_lines(font, lines, spacing=rng.choice([0, 1, 2])).trimmed()
        framed = rng.random() < 0.5
        bm = bm.framed(rng.choice([1, 2, 3])) if framed else bm.padded(1, 1, 1, 1)
        out.append(Picture(bm, "banner-framed" if framed else "banner",
                           "%s '%s'" % (src, " / ".join(lines))))
    runs = [r for r in GLYPH_RUNS if font.covers(r)]
    for run in rng.sample(runs, min(len(runs), 1)):
        cell = max(max(font.glyphs[ord(c)].advance, font.glyphs[ord(c)].bitmap.width
                       + max(font.glyphs[ord(c)].left, 0)) for c in run)
        cells = [glyph_cell(font, ord(c), cell) for c in run]
        strip = Bitmap(cell, [r for c in cells for r in c.rows])
        if strip.height > MAX_ROWS:
            keep = MAX_ROWS // font.height
            strip = Bitmap(cell, strip.rows[:keep * font.height])
            run = run[:keep]
        out.append(Picture(strip, "glyph-strip", "%s glyphs '%s'" % (src, run)))
    symbols = [c for c in SYMBOLS if font.covers(c) and font.glyphs[ord(c)].bitmap.ink() > 8]
    for c in rng.sample(symbols, min(len(symbols), 1)):
        # Trimmed to its ink with one blank row above and below: a glyph's cell
        # can be mostly blank rows, which no scan can tell from 0x00 fill.
        bm = font.glyphs[ord(c)].bitmap.trimmed().padded(0, 1, 0, 1)
        out.append(Picture(bm, "symbol", "%s symbol U+%04X" % (src, ord(c))))
    return out


def animation(rng, picture, frames):
    """The picture moved a pixel or two per frame inside a fixed frame size."""
    bm = picture.bitmap
    dx, dy = rng.choice([(1, 0), (2, 0), (0, 1), (1, 1)])
    canvas = bm.padded(0, 0, dx * (frames - 1), dy * (frames - 1))
    if canvas.bytes_per_row() > MAX_WIDTH_BYTES or canvas.height > MAX_ROWS:
        return []
    return [Picture(canvas.shifted(dx * k, dy * k), "animation-frame",
                    "%s, frame %d of %d" % (picture.source, k + 1, frames))
            for k in range(frames)]


def catalogue(rng, cache, split, calls_per_package=24):
    """Every picture of the split: a list of Picture, and the animations
    (lists of frames). Each font package gives about the same number of
    pictures, however many font files it has."""
    pictures = []
    by_package = {}
    for package, path in font_files(cache, split):
        by_package.setdefault(package, []).append(path)
    for package, paths in sorted(by_package.items()):
        chosen = rng.sample(paths, min(len(paths), calls_per_package))
        repeat = max(1, calls_per_package // len(chosen))
        for path in chosen:
            try:
                font = read_font(path)
            except (ValueError, OSError, KeyError, IndexError) as e:
                print("skipping font %s: %s" % (path, e))
                continue
            for _ in range(repeat):
                pictures += [p for p in font_pictures(rng, package, path, font) if p.usable()]
    sets = {}
    for package, path in icon_files(cache, split):
        bm = read_xbm(path)
        pictures.append(Picture(bm, "icon", _label(package, path)))
        # Numbered bitmaps of one size in one folder are the frames of an
        # animation (hand01.xbm, hand02.xbm, ...).
        m = re.match(r"(.*?)(\d+)(m?)\.xbm$", path)
        if m:
            key = (m.group(1), m.group(3), bm.width, bm.height)
            sets.setdefault(key, []).append((int(m.group(2)), package, path, bm))
    pictures = [p for p in pictures if p.usable()]
    # Icons whose bytes another icon has already (themes share buttons) only once.
    seen, unique = set(), []
    for p in pictures:
        key = (p.width, p.packed())
        if key not in seen:
            seen.add(key)
            unique.append(p)
    animations = []
    for key, frames in sorted(sets.items()):
        if len(frames) >= 3:
            frames.sort()
            animations.append([Picture(bm, "animation-frame", _label(package, path))
                               for _, package, path, bm in frames])
    bases = [p for p in unique if p.kind in ("icon", "symbol", "word") and p.width <= 6]
    for base in rng.sample(bases, min(len(bases), 12)):
        frames = animation(rng, base, rng.randint(3, 6))
        if frames:
            animations.append(frames)
    return unique, animations

"""What surrounds pictures in a phone's flash, cut out of unpacked Debian
packages: code and data sections of 32-bit ARM ELF files, 32-bit tables,
compressed members, message catalogues as UTF-16LE and ASCII strings.

Each kind is a Pool: a list of (bytes, source) blobs from which chunks of
real contiguous bytes are taken.
"""

import bz2
import gzip
import lzma
import os
import struct

ELF_MAGIC = b"\x7fELF"
SHT_NOBITS = 8


def elf_sections(path):
    """{name: bytes} of a 32-bit little-endian ELF file's sections with contents."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != ELF_MAGIC or data[4] != 1 or data[5] != 1:
        return {}
    shoff, = struct.unpack_from("<I", data, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x2E)
    if not shoff or shstrndx >= shnum:
        return {}
    headers = [struct.unpack_from("<10I", data, shoff + i * shentsize) for i in range(shnum)]
    strtab = headers[shstrndx]
    names = data[strtab[4]:strtab[4] + strtab[5]]
    out = {}
    for h in headers:
        name_off, kind, _flags, _addr, offset, size = h[:6]
        if kind == SHT_NOBITS or size == 0:
            continue
        end = names.index(b"\0", name_off)
        out[names[name_off:end].decode("latin-1")] = data[offset:offset + size]
    return out


def walk_files(root):
    for base, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(base, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


def mo_messages(path):
    """(msgid, msgstr) pairs of a GNU .mo message catalogue (plural forms split)."""
    data = open(path, "rb").read()
    magic, = struct.unpack_from("<I", data, 0)
    e = "<" if magic == 0x950412DE else ">"
    _rev, n, orig, trans = struct.unpack_from(e + "4I", data, 4)
    out = []
    for i in range(n):
        ol, oo = struct.unpack_from(e + "II", data, orig + 8 * i)
        tl, to = struct.unpack_from(e + "II", data, trans + 8 * i)
        msgid = data[oo:oo + ol].split(b"\0")[0]
        msgstr = data[to:to + tl].split(b"\0")
        if not msgid:
            continue  # the header entry
        out.append((msgid.decode("utf-8", "replace"),
                    [s.decode("utf-8", "replace") for s in msgstr if s]))
    return out


class Pool:
    def __init__(self, kind):
        self.kind = kind
        self.blobs = []  # (bytes, source)

    def add(self, data, source):
        if data:
            self.blobs.append((bytes(data), source))

    def total(self):
        return sum(len(b) for b, _ in self.blobs)

    def take(self, rng, length, align=1):
        """`length` real bytes from one blob (several if none is long enough),
        starting at an `align`-aligned offset; and the sources used."""
        out, sources = bytearray(), []
        while len(out) < length:
            big = [b for b in self.blobs if len(b[0]) >= min(length - len(out), 65536)]
            data, source = rng.choice(big or self.blobs)
            need = length - len(out)
            start = 0
            if len(data) > need:
                start = rng.randrange(0, len(data) - need + 1) // align * align
            piece = data[start:start + need]
            out += piece
            sources.append(source)
        return bytes(out), sorted(set(sources))


def build_pools(roots):
    """Pools of each kind from the unpacked package folders `roots`
    (each named <package>_<arch>)."""
    pools = {k: Pool(k) for k in ("thumb", "arm", "data", "table32", "compressed",
                                  "utf16", "ascii")}
    for root in roots:
        package, arch = os.path.basename(root).rsplit("_", 1)
        for path in walk_files(root):
            rel = package + ":" + os.path.relpath(path, root)
            with open(path, "rb") as f:
                head = f.read(6)
            if head[:4] == ELF_MAGIC:
                sections = elf_sections(path)
                text = sections.get(".text")
                if text and arch == "armhf":
                    pools["thumb"].add(text, rel + "[.text]")
                elif text and arch == "armel":
                    pools["arm"].add(text, rel + "[.text]")
                for name in (".rodata", ".data"):
                    pools["data"].add(sections.get(name), rel + "[" + name + "]")
                for name in (".rel.dyn", ".data.rel.ro", ".ARM.exidx", ".got", ".init_array",
                             ".dynsym"):
                    pools["table32"].add(sections.get(name), rel + "[" + name + "]")
            elif head[:2] == b"\x1f\x8b" and arch == "armhf":
                data = open(path, "rb").read()
                pools["compressed"].add(data, rel + "[gzip]")
                # The same text, xz and bzip2 compressed here: real text, other coders.
                try:
                    plain = gzip.decompress(data)
                except (OSError, EOFError):
                    continue
                if path.endswith((".1.gz", ".8.gz", "changelog.gz", "NEWS.gz", "README.gz")):
                    pools["ascii"].add(plain, rel + "[text]")
                if len(plain) > 2048:
                    pools["compressed"].add(lzma.compress(plain), rel + "[xz of the text]")
                    pools["compressed"].add(bz2.compress(plain), rel + "[bzip2 of the text]")
            elif path.endswith(".mo") and arch == "armhf":
                lang = path.split("/locale/")[1].split("/")[0] if "/locale/" in path else "?"
                utf16, ascii_ = bytearray(), bytearray()
                for msgid, msgstrs in mo_messages(path):
                    for s in msgstrs:
                        utf16 += s.encode("utf-16-le") + b"\0\0"
                    if lang.startswith("de"):  # each English message once
                        ascii_ += msgid.encode("ascii", "replace") + b"\0"
                pools["utf16"].add(utf16, rel + "[" + lang + " as UTF-16LE]")
                pools["ascii"].add(ascii_, rel + "[msgid as ASCII]")
    return pools

#!/usr/bin/env python3
"""Export pypinyin's reading tables into the binary blob the C++ pinyin core embeds.

    export_pinyin.py OUT_BIN OUT_CPP

Reads pypinyin's own data (the per-character table PINYIN_DICT, the phrase table PHRASES_DICT
and the Han-character pattern RE_HANS) through the installed package, so the C++ side reproduces
exactly the version pinned in the build requirements. Writes:

  OUT_BIN  the blob (layout below; every field a little-endian uint32);
  OUT_CPP  a C++ source that embeds OUT_BIN with the assembler's .incbin.

Blob layout: a header of 16 words: magic "VXPY", format version, then (offset, count) pairs in
words for each section, in this order:

  han       [lo, hi] inclusive code-point ranges of characters RE_HANS accepts
  digit     [lo, hi] inclusive ranges of characters re's \\d matches (tone-number removal)
  pool      code points of every string below
  syllable  (pool offset, length) of each distinct toned reading
  dict      (code point, pool offset, length, syllable id of the first reading), sorted by code
            point: PINYIN_DICT's raw comma-separated value and the reading lazy_pinyin uses
  node      trie over every PHRASES_DICT key, nodes in breadth-first order with each node's
            children sorted by label: (label, first child, reading); the children of node i are
            nodes [first child of i, first child of i + 1) (a sentinel node closes the array);
            reading is an offset into `reading` where that key's syllable ids start (one per
            character), or 0xFFFFFFFF when the node's prefix is not itself a key
  reading   syllable ids of each phrase's first readings
"""
from __future__ import annotations

import hashlib
import re
import struct
import sys
from pathlib import Path

MAGIC = 0x59505856  # "VXPY" read as a little-endian word
VERSION = 1
NO_READING = 0xFFFFFFFF


def _ranges(pred) -> list[tuple[int, int]]:
    out: list[tuple[int, int]] = []
    start = None
    for cp in range(0x110000):
        if pred(cp):
            if start is None:
                start = cp
        elif start is not None:
            out.append((start, cp - 1))
            start = None
    if start is not None:
        out.append((start, 0x10FFFF))
    return out


def build() -> bytes:
    import pypinyin
    from pypinyin.constants import PHRASES_DICT, PINYIN_DICT, RE_HANS

    if pypinyin.__version__ != "0.55.0":
        raise SystemExit(f"pypinyin 0.55.0 is required, found {pypinyin.__version__}")
    if not PHRASES_DICT:
        raise SystemExit("pypinyin's phrase table is empty (PYPINYIN_NO_PHRASES set?)")

    han = _ranges(lambda cp: RE_HANS.match(chr(cp)) is not None)
    digit_re = re.compile(r"\d")
    digit = _ranges(lambda cp: digit_re.match(chr(cp)) is not None)

    pool: list[int] = []
    pool_index: dict[str, tuple[int, int]] = {}

    def intern(s: str) -> tuple[int, int]:
        if s not in pool_index:
            pool_index[s] = (len(pool), len(s))
            pool.extend(ord(c) for c in s)
        return pool_index[s]

    syllables: list[tuple[int, int]] = []
    syllable_id: dict[str, int] = {}

    def syl(s: str) -> int:
        if s not in syllable_id:
            syllable_id[s] = len(syllables)
            syllables.append(intern(s))
        return syllable_id[s]

    dict_rows = []
    for cp in sorted(PINYIN_DICT):
        raw = PINYIN_DICT[cp]
        off, n = intern(raw)
        dict_rows.append((cp, off, n, syl(raw.split(",")[0])))

    # Trie over the phrase keys. The segmenter walks it one character at a time; a node exists
    # for every prefix of a key, which is exactly pypinyin's prefix set.
    children: list[dict[str, int]] = [{}]
    reading_at: list[int] = [NO_READING]
    readings: list[int] = []
    for key, items in PHRASES_DICT.items():
        if len(items) != len(key) or any(not item for item in items):
            raise SystemExit(f"phrase {key!r} does not give one reading per character")
        node = 0
        for c in key:
            nxt = children[node].get(c)
            if nxt is None:
                nxt = len(children)
                children[node][c] = nxt
                children.append({})
                reading_at.append(NO_READING)
            node = nxt
        reading_at[node] = len(readings)
        readings.extend(syl(item[0]) for item in items)

    # Breadth-first renumbering so each node's children are contiguous and sorted by label.
    order = [0]
    label = {0: 0}
    i = 0
    while i < len(order):
        for c in sorted(children[order[i]], key=ord):
            child = children[order[i]][c]
            label[child] = ord(c)
            order.append(child)
        i += 1
    new_id = {old: new for new, old in enumerate(order)}
    nodes = []
    next_child = 1
    for old in order:
        nodes.append((label[old], next_child, reading_at[old]))
        next_child += len(children[old])
    nodes.append((0, next_child, NO_READING))  # sentinel: closes the last node's child range
    assert next_child == len(order) and all(new_id[o] == n for n, o in enumerate(order))

    sections = [
        [w for r in han for w in r],
        [w for r in digit for w in r],
        pool,
        [w for r in syllables for w in r],
        [w for r in dict_rows for w in r],
        [w for r in nodes for w in r],
        readings,
    ]
    header_words = 2 + 2 * len(sections)
    header = [MAGIC, VERSION]
    body: list[int] = []
    offset = header_words
    for words in sections:
        header += [offset, len(words)]
        body += words
        offset += len(words)
    words = header + body
    return struct.pack(f"<{len(words)}I", *words)


def main() -> None:
    out_bin, out_cpp = Path(sys.argv[1]), Path(sys.argv[2])
    blob = build()
    out_bin.parent.mkdir(parents=True, exist_ok=True)
    out_bin.write_bytes(blob)
    digest = hashlib.sha256(blob).hexdigest()
    path = str(out_bin.resolve()).replace("\\", "\\\\").replace('"', '\\"')
    out_cpp.write_text(
        f"""// generated by tools/export_pinyin.py; do not edit.
// Embeds pypinyin's reading tables ({len(blob)} bytes) for src/core/pinyin.cpp. The digest below
// makes the compiler cache see a new object whenever the embedded file changes.
#include <cstddef>

__asm__(
    ".section .rodata.vx_pinyin_blob,\\"a\\"\\n"
    ".balign 16\\n"
    ".globl vx_pinyin_blob\\n"
    ".hidden vx_pinyin_blob\\n"
    "vx_pinyin_blob:\\n"
    ".incbin \\"{path}\\"\\n"
    ".previous\\n");

extern "C" const unsigned char vx_pinyin_blob[];
namespace vx::pinyin::detail {{
extern const unsigned char* const blob = vx_pinyin_blob;
extern const std::size_t blob_size = {len(blob)};
extern const char blob_sha256[] = "{digest}";
}}  // namespace vx::pinyin::detail
""",
        encoding="utf-8",
    )


if __name__ == "__main__":
    main()

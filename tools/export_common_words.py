#!/usr/bin/env python3
"""Build the word lists of voxtrel.polish.rhymes from jieba's dictionary.

    python3 tools/export_common_words.py [--dict PATH] [--check]

Writes, in the lists' format (a line whose first character is "#" is a comment; other lines
hold words separated by white space; a word counts at its first appearance):

  voxtrel/polish/common_han.txt   the candidates: common words that a sound-alike hint may
                                  propose, in order of preference
  voxtrel/data/common_zh.txt      further known words: spans a hint must not cut

Both come from jieba 0.42.1's dict.txt (the dictionary the build already reads for
voxtrel.hanwords), read as jieba reads it (a later line of a word replaces its frequency and
tag), taken in frequency order (highest first; equal frequencies in dictionary order).

Candidates, in this order:
  1. tools/common_han_extra.txt, hand-reviewed words of modern work and life that jieba's
     corpus saw rarely, in file order;
  2. jieba words of two or three Han characters (U+4E00-U+9FFF), tagged as nouns, noun-verbs or
     other proper nouns (n, vn, nz), with a frequency of 100 to 199: just below the frequency at
     which voxtrel.hanwords calls a word everyday (200; an everyday candidate would never be
     indexed), so words a speaker uses but that a recogniser's language model meets too seldom
     to write whole, and above the long tail of literary, dialect and name-like entries.
     Two rules keep out words that correct text mimics all the time, which would otherwise be
     proposed over ordinary speech: a two-character word whose reading two frequent
     one-character words also have (救星 sounds like 就行, 来者 like 来着, 隔阂 like 个和), and a
     three-character word that is an everyday word and one character more (市场部 sounds like
     市场不, 实用性 like 使用性). Without them, 9 of 573 sentences of correct text in tests/data
     got a hint; with them, none of about 1,360.
  Both parts leave out a word that holds a pronoun or number character (the search never tries
  such spans), a word that voxtrel.hanwords' rule calls everyday (it would never be indexed),
  and a word whose toneless reading a more frequent dictionary word of two or three characters
  already has (a span with that sound more likely stands for the other word). For an extra only
  an everyday rival counts: jieba's frequencies below the everyday threshold say little about
  modern speech (日活 is said far more often than 日货, whatever the old corpus counted). Every
  refused extra is named on the report. A jieba word whose reading an extra already has is left
  to the known words (买点 beside the extras 埋点 and 卖点), and so is every word of
  tools/common_han_refuse.txt (coarse, insulting or loaded words, old offices and classical
  phrasing, and fragments of jieba's dictionary that no hint should propose).

Known words (common_zh.txt): jieba words of two to six Han characters with a frequency of at
least 20 that are not tagged as person names (nr, nrt, nrfg) and are not candidates. Below 20
jieba's entries are mostly rare names, classical phrases and segmentation leftovers; windows that
cut any of these words are never tried, so the list holds the everyday vocabulary whose spans a
hint must leave whole.

--check rebuilds both lists in memory and fails when a file differs (for CI). The tool is
deterministic: the same dictionary, extras and pypinyin give the same bytes.
"""
import argparse
import functools
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTRA = os.path.join(ROOT, "tools", "common_han_extra.txt")
REFUSE = os.path.join(ROOT, "tools", "common_han_refuse.txt")
CANDIDATES = os.path.join(ROOT, "voxtrel", "polish", "common_han.txt")
KNOWN = os.path.join(ROOT, "voxtrel", "data", "common_zh.txt")
SEALED = os.path.join(ROOT, "src", "polish", "rhymes", "sealed.txt")

HAN = re.compile(r"[\u4e00-\u9fff]+")
NAME_TAGS = ("nr", "nrt", "nrfg")
CANDIDATE_TAGS = ("n", "vn", "nz")
BAND = (100, 199)
EVERYDAY_MIN_FREQ = 200  # voxtrel.hanwords' everyday threshold
KNOWN_MIN_FREQ = 20
SINGLE_MIN_FREQ = 5000  # a character this frequent as a word of its own is ordinary text
PER_LINE = 20


def jieba_dict_path():
    import jieba

    return os.path.join(os.path.dirname(jieba.__file__), "dict.txt")


def read_dict(path):
    """word -> (freq, tag, line number of its first entry), read the way jieba reads it."""
    words = {}
    with open(path, "rb") as f:
        for lineno, raw in enumerate(f, 1):
            parts = raw.strip().decode("utf-8").split(" ")
            tag = parts[2] if len(parts) > 2 else ""
            first = words[parts[0]][2] if parts[0] in words else lineno
            words[parts[0]] = (int(parts[1]), tag, first)
    return words


def frequency_order(words):
    return sorted(words, key=lambda w: (-words[w][0], words[w][2]))


def pronouns_numbers():
    """The characters of the sealed _PRONOUNS_NUMBERS, read from the module's sealed.txt."""
    with open(SEALED, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("=== 0 _PRONOUNS_NUMBERS"))
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("=== "))
    return set("\n".join(lines[start + 1:end]))


def is_everyday(word, words):
    """voxtrel.hanwords' rule: a Han dictionary word at or above the threshold, unless a name of
    three or more characters."""
    if word not in words or not HAN.fullmatch(word):
        return False
    freq, tag, _ = words[word]
    return freq >= EVERYDAY_MIN_FREQ and not (len(word) >= 3 and tag in NAME_TAGS)


def read_list(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("#"):
                continue
            out.extend(line.split())
    return out


def build(words, report):
    from pypinyin import lazy_pinyin

    @functools.cache
    def reading(w):
        return tuple(lazy_pinyin(w))

    held = pronouns_numbers()
    order = frequency_order(words)
    # The highest frequency of any dictionary word of two or three Han characters per reading.
    loudest = {}
    for w in order:
        if 2 <= len(w) <= 3 and HAN.fullmatch(w):
            loudest.setdefault(reading(w), (words[w][0], w))

    def refusal(w, rival_floor=0):
        if not HAN.fullmatch(w) or not 2 <= len(w) <= 3:
            return "not two or three Han characters"
        if set(w) & held:
            return "holds a pronoun or number character"
        if is_everyday(w, words):
            return f"everyday (jieba frequency {words[w][0]})"
        freq = words[w][0] if w in words else 0
        top_freq, top = loudest.get(reading(w), (0, w))
        if top != w and top_freq > max(freq, rival_floor):
            return f"its reading is that of {top} (jieba frequency {top_freq})"
        return None

    # The readings of ordinary text made of two frequent one-character words (就行, 来着, 个和):
    # a jieba word of two characters with such a reading would be proposed all over correct text.
    by_sound = {}
    for w in order:
        if len(w) == 1 and HAN.fullmatch(w) and words[w][0] >= SINGLE_MIN_FREQ:
            by_sound.setdefault(reading(w)[0], []).append(w)
    plain_pairs = {}
    for first in by_sound.values():
        for a in first:
            for second in by_sound.values():
                for b in second:
                    plain_pairs.setdefault(reading(a + b), a + b)

    def jieba_refusal(w):
        why = refusal(w)
        if why:
            return why
        if len(w) == 2:
            plain = plain_pairs.get(reading(w))
            if plain and plain != w:
                return f"sounds like the ordinary text {plain}"
        elif is_everyday(w[:2], words) or is_everyday(w[1:], words):
            return "an everyday word and one character more"
        return None

    candidates, seen, taken = [], set(), {}
    never = set(read_list(REFUSE))
    for w in read_list(EXTRA):
        why = refusal(w, EVERYDAY_MIN_FREQ - 1)
        if why:
            report.append(f"extra {w} refused: {why}")
        elif w not in seen:
            seen.add(w)
            candidates.append(w)
            taken.setdefault(reading(w), w)
    extras = len(candidates)
    for w in order:
        freq, tag, _ = words[w]
        if tag in CANDIDATE_TAGS and BAND[0] <= freq <= BAND[1] and w not in seen \
                and w not in never and not jieba_refusal(w) and reading(w) not in taken:
            seen.add(w)
            candidates.append(w)
            taken[reading(w)] = w
    known = [w for w in order
             if 2 <= len(w) <= 6 and HAN.fullmatch(w) and words[w][0] >= KNOWN_MIN_FREQ
             and words[w][1] not in NAME_TAGS and w not in seen]
    report.append(f"candidates: {len(candidates)} ({extras} extras, "
                  f"{len(candidates) - extras} from jieba); known words: {len(known)}")
    return candidates, known


def render(words, header):
    lines = [f"# {h}" if h else "#" for h in header]
    for i in range(0, len(words), PER_LINE):
        lines.append(" ".join(words[i:i + PER_LINE]))
    return "\n".join(lines) + "\n"


CANDIDATES_HEADER = [
    "generated by tools/export_common_words.py; do not edit (edit tools/common_han_extra.txt",
    "or the tool, then run it again).",
    "The common words a sound-alike hint of voxtrel.polish.rhymes may propose, in order of",
    "preference: the hand-reviewed extras, then jieba nouns of frequency 100 to 199.",
]
KNOWN_HEADER = [
    "generated by tools/export_common_words.py; do not edit.",
    "Further known words of voxtrel.polish.rhymes: jieba words of two to six Han characters,",
    "frequency 20 or more, no person names, in frequency order. A hint never cuts one.",
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dict", default=None, help="jieba's dict.txt (default: the installed one)")
    ap.add_argument("--check", action="store_true", help="fail when a list is out of date")
    args = ap.parse_args()

    report = []
    candidates, known = build(read_dict(args.dict or jieba_dict_path()), report)
    outputs = {CANDIDATES: render(candidates, CANDIDATES_HEADER), KNOWN: render(known, KNOWN_HEADER)}
    stale = []
    for path, text in outputs.items():
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    for line in report:
        print(line)
    if stale:
        sys.exit("out of date: " + ", ".join(os.path.relpath(p, ROOT) for p in stale))


if __name__ == "__main__":
    main()

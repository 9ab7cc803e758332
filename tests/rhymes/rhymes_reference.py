"""A plain Python reading of the rhymes module: its word-list reader, its tables and its search,
step by step, over the module's own word lists and outside services. Slow and obvious; the
tests compare the C++ module against it.

`Tables` holds what the search reads; `tables_of(module)` takes them from the loaded module
(so the search alone is compared), `build_tables(...)` builds them from texts as the module's
load does. `search(tables, raw, glossary, limit=, reserved=, split_pattern=, everyday=,
replaceable=)` is the search; the outside services can be swapped to count their calls.
"""
import itertools
import re
from dataclasses import dataclass, field

from pypinyin import lazy_pinyin
from pypinyin.contrib.tone_convert import to_normal
from pypinyin.pinyin_dict import pinyin_dict as PINYIN_DICT

from voxtrel import assets, hanwords

MAX_WINDOWS = 2048
MAX_PROBES = 8192
MAX_CHECKS = 24
MAX_ALTERNATIVES = 2
HAN_RUN = re.compile("[\u4e00-\u9fff]+")


def load_words(text):
    words, seen = [], set()
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        for w in line.split():
            if w not in seen:
                seen.add(w)
                words.append(w)
    return tuple(words)


@dataclass
class Tables:
    pronouns_numbers: frozenset
    candidates: tuple
    known: frozenset
    index: dict
    char_sounds: dict = field(repr=False)


def char_sounds():
    out = {}
    for cp, readings in PINYIN_DICT.items():
        if 0x4E00 <= cp <= 0x9FFF:
            seen = []
            for r in readings.split(","):
                n = to_normal(r)
                if n not in seen:
                    seen.append(n)
            out[chr(cp)] = tuple(seen)
    return out


def build_tables(pronouns_numbers, common_han, common_zh, everyday=hanwords.everyday_han,
                 sounds=None):
    held = frozenset(pronouns_numbers)
    candidates = load_words(common_han)
    known = frozenset(candidates) | frozenset(load_words(common_zh))
    index = {}
    for w in candidates:
        if any(c in held for c in w) or everyday(w):
            continue
        key = tuple(lazy_pinyin(w))
        index[key] = (index.get(key, ()) + (w,))[:MAX_ALTERNATIVES]
    return Tables(held, candidates, known, index, sounds if sounds is not None else char_sounds())


def tables_of(module):
    return Tables(module._PRONOUNS_NUMBERS, module._CANDIDATES, module._KNOWN,
                  dict(module._INDEX), dict(module._CHAR_SOUNDS))


def split_pattern_of(module):
    return assets._voxtrel_s(module._VOXTREL_SEALED[1])


def glossary_words(glossary, split_pattern):
    words = []
    for line in glossary.splitlines():
        for piece in re.split(split_pattern, line):
            piece = piece.strip()
            if piece:
                words.append(piece)
    return words


def search(t, raw, glossary="", *, limit=8, reserved=(), split_pattern,
           everyday=hanwords.everyday_han, replaceable=hanwords.replaceable, pinyin=lazy_pinyin,
           counters=None):
    """The search; `counters`, when given, is a dict that ends holding the budgets' counts
    (windows, probes, checks) as they stood when the search ended."""
    if counters is None:
        counters = {}
    counters.update(windows=0, probes=0, checks=0)
    if limit <= 0:
        return ()
    words = glossary_words(glossary, split_pattern)
    blocked = set()
    for text in list(words) + list(reserved):
        if not text:
            continue
        p = raw.find(text)
        while p != -1:
            blocked.update(range(p, p + len(text)))
            p = raw.find(text, p + 1)
    excluded = set(words)
    hints = {}
    seen = set()
    windows = probes = checks = 0
    for m in HAN_RUN.finditer(raw):
        run, base = m.group()[:MAX_WINDOWS + 6], m.start()
        n = len(run)
        left, right = list(range(n)), [i + 1 for i in range(n)]
        for s in range(n):
            for size in range(2, 7):
                if s + size <= n and run[s:s + size] in t.known:
                    for a in range(s, s + size):
                        left[a] = min(left[a], s)
                        right[a] = max(right[a], s + size)
        for start in range(n - 1):
            for size in (3, 2):
                end = start + size
                if end > n:
                    continue
                windows += 1
                counters["windows"] = windows
                if windows > MAX_WINDOWS:
                    return tuple(hints)
                heard = run[start:end]
                if (heard in seen or heard in t.known or everyday(heard)
                        or any(c in t.pronouns_numbers for c in heard)
                        or left[start] < start or right[end - 1] > end
                        or any(base + i in blocked for i in range(start, end))):
                    continue
                seen.add(heard)
                readings = [t.char_sounds.get(c, ()) for c in heard]
                for combination in itertools.product(*readings):
                    probes += 1
                    counters["probes"] = probes
                    if probes > MAX_PROBES:
                        return tuple(hints)
                    terms = t.index.get(combination)
                    if terms is None:
                        continue
                    checks += 1
                    counters["checks"] = checks
                    if checks > MAX_CHECKS:
                        return tuple(hints)
                    if tuple(pinyin(heard)) != combination:
                        continue
                    if not replaceable(raw, base + start, base + end):
                        seen.discard(heard)
                        continue
                    for term in terms:
                        if term in excluded:
                            continue
                        hints[(heard, term)] = None
                        blocked.update(range(base + start, base + end))
                        if len(hints) >= limit:
                            return tuple(hints)
    return tuple(hints)

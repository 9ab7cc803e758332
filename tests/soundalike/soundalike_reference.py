"""A slow, plain Python reference of the glossary sound-alikes, for differential tests of the
C++ module: written straight from the module's documented behaviour with Python's `re`, `str`,
`functools.lru_cache` and pypinyin itself. The alias-tail pattern is the module's own (its text
is sealed); the everyday-word tests are voxtrel.hanwords' unless a test passes others."""
import functools
import re

from voxtrel import hanwords
from voxtrel.polish import soundalike as S

MIN_LENGTH = 4
MAX_LENGTH_GAP = 2
MAX_HINTS = 5
_WORD = re.compile("[A-Za-z][A-Za-z0-9]*")
_VOWELS = set("aeiou")
_ALIAS_TAIL = re.compile(S._ALIAS_TAIL.pattern)
_HAN_RUN = re.compile("[\u4e00-\u9fff]+")
HAN_MIN, HAN_MAX = 2, 4


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def alike(word, name):
    a, b = word.lower(), name.lower()
    if a == b:
        return False
    if min(len(a), len(b)) < MIN_LENGTH:
        return False
    if abs(len(a) - len(b)) > MAX_LENGTH_GAP:
        return False
    if a[0] != b[0] and not (a[0] in _VOWELS and b[0] in _VOWELS):
        return False
    return edit_distance(a, b) <= min(3, max(1, max(len(a), len(b)) // 2))


def glossary_words(glossary, common):
    entered = {}
    for line in glossary.splitlines():
        words = _WORD.findall(_ALIAS_TAIL.sub("", line))
        for word in words:
            if len(words) > 1 and common(word.lower()):
                continue
            entered.setdefault(word.lower(), word)
    return tuple(entered.values())


def sound_alikes(raw, glossary, common):
    names = glossary_words(glossary, common)
    known = {n.lower() for n in names}
    hints = []
    for word in dict.fromkeys(_WORD.findall(raw)):
        low = word.lower()
        if low in known or common(low):
            continue
        hints.extend((word, name) for name in names if alike(word, name))
        if len(hints) >= MAX_HINTS:
            break
    return tuple(hints[:MAX_HINTS])


def han_glossary_terms(glossary):
    kept = {}
    for line in glossary.splitlines():
        term = _ALIAS_TAIL.sub("", line).strip()
        if HAN_MIN <= len(term) <= HAN_MAX and _HAN_RUN.fullmatch(term):
            kept.setdefault(term, None)
    return tuple(kept)


@functools.lru_cache(maxsize=8)
def _han_index(terms):
    from pypinyin import lazy_pinyin
    index = {}
    for term in terms:
        index.setdefault(tuple(lazy_pinyin(term)), term)
    return index


def han_sound_alikes(raw, glossary, everyday_han=hanwords.everyday_han,
                     starts_a_word=hanwords.starts_a_word):
    terms = han_glossary_terms(glossary)
    if not terms:
        return ()
    from pypinyin import lazy_pinyin
    index = _han_index(terms)
    hints = {}
    for m in _HAN_RUN.finditer(raw):
        run, base = m.group(), m.start()
        syllables = lazy_pinyin(run)
        for n in range(HAN_MIN, HAN_MAX + 1):
            for i in range(len(run) - n + 1):
                term = index.get(tuple(syllables[i:i + n]))
                heard = run[i:i + n]
                if (term and term != heard and term not in raw and not everyday_han(heard)
                        and not everyday_han(term) and starts_a_word(raw, base + i)):
                    hints.setdefault((heard, term), None)
    return tuple(list(hints)[:MAX_HINTS])

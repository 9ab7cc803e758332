"""The C++ pinyin core against pypinyin itself: lazy_pinyin, PINYIN_DICT and to_normal."""
import random
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import jieba
import pytest
from hypothesis import given
from hypothesis import strategies as st
from pypinyin import lazy_pinyin as py_lazy_pinyin
from pypinyin.constants import PHRASES_DICT, PINYIN_DICT, RE_HANS
from pypinyin.contrib.tone_convert import to_normal as py_to_normal

from helpers import ROOT
from voxtrel import _core

CORPUS = ROOT / "tests" / "data" / "pinyin_corpus.txt"
JIEBA_DICT = Path(jieba.__file__).parent / "dict.txt"


def mismatches(texts):
    bad = []
    for t in texts:
        want, got = py_lazy_pinyin(t), _core.lazy_pinyin(t)
        if want != got:
            bad.append((t, want, got))
    return bad


def assert_same(texts):
    bad = mismatches(texts)
    assert not bad, f"{len(bad)} mismatches, first: {bad[:3]}"


@pytest.fixture(scope="module")
def natural():
    lines = CORPUS.read_text(encoding="utf-8").splitlines()
    return [ln for ln in lines if ln and not ln.startswith("#")]


@pytest.fixture(scope="module")
def words():
    jieba_words = [ln.split(" ")[0] for ln in JIEBA_DICT.read_text(encoding="utf-8").splitlines()]
    return sorted(set(jieba_words)), sorted(PHRASES_DICT)


LATIN = ["hello", "OK", "API", "Python", "iPhone", "bug", "GitHub", "ü", "café", "C++", "e-mail"]
NUMBERS = ["2024", "3.14", "100%", "1,234", "07:30", "¥59", "第3", "０９", "٣"]
PUNCT = list("，。！？；：、“”‘’（）《》【】…—～·,.!?;:'\"()[]-_/") + ["……", "——"]
SPACES = [" ", "  ", "\t", "\n", "\u3000", "\xa0"]
EMOJI = ["😀", "👍", "❤️", "🎉", "🇨🇳"]


def generated(words, n, seed):
    """Sentences from real words (jieba's and pypinyin's dictionaries) mixed with the rest."""
    jieba_words, phrases = words
    rng = random.Random(seed)
    fillers = [LATIN, NUMBERS, PUNCT, SPACES, EMOJI]
    out = []
    for _ in range(n):
        parts = []
        for _ in range(rng.randint(2, 14)):
            r = rng.random()
            if r < 0.45:
                parts.append(rng.choice(jieba_words))
            elif r < 0.75:
                parts.append(rng.choice(phrases))
            else:
                parts.append(rng.choice(rng.choice(fillers)))
        out.append("".join(parts))
    return out


def test_natural_sentences(natural):
    assert len(natural) >= 300
    assert_same(natural)
    # The same sentences read as one text: reading depends only on each Han run's neighbours.
    assert_same(["".join(natural), "\n".join(natural)])


def test_generated_sentences(words):
    texts = generated(words, 6000, seed=20240315)
    assert_same(texts)


def test_long_han_runs(words):
    # Words glued without separators make long Han runs, where segmentation decides readings.
    jieba_words, phrases = words
    rng = random.Random(7)
    han_words = [w for w in jieba_words if all(RE_HANS.match(c) for c in w)]
    texts = ["".join(rng.choice(rng.choice([han_words, phrases])) for _ in range(rng.randint(2, 30)))
             for _ in range(2000)]
    assert_same(texts)


def test_phrase_fragments():
    # Cut-off phrases: a run that ends inside a phrase's prefix is read character by character,
    # and a phrase that starts mid-run competes with the one before it.
    rng = random.Random(11)
    long_phrases = sorted(k for k in PHRASES_DICT if len(k) >= 3)
    texts = []
    for k in rng.sample(long_phrases, 3000):
        texts += [k[:-1], k[1:], k[:-1] + k, k + k[1:], "x" + k[:2] + "，" + k[-2:]]
    assert_same(texts)


def test_every_phrase_alone():
    assert_same(sorted(PHRASES_DICT))


def test_every_character_alone():
    # Every BMP code point and every code point pypinyin has a reading for, one text each.
    cps = sorted(set(range(0x10000)) | set(PINYIN_DICT))
    texts = [chr(c) for c in cps if not 0xD800 <= c <= 0xDFFF]
    assert_same(texts)


@pytest.mark.parametrize(
    "text, expected",
    [
        ("", []),
        ("银行行走", ["yin", "hang", "xing", "zou"]),
        ("重要重新", ["zhong", "yao", "chong", "xin"]),
        ("长大长度", ["zhang", "da", "chang", "du"]),
        ("音乐快乐", ["yin", "yue", "kuai", "le"]),
        ("战略", ["zhan", "lve"]),
        ("女", ["nv"]),
        # Non-Han runs stay whole, white space and line breaks included.
        ("Hi, 中国 2024!\n", ["Hi, ", "zhong", "guo", " 2024!\n"]),
        # Han characters pypinyin has no reading for stand for themselves, one item each.
        ("\u3402\u3403x\U0002a6d0", ["\u3402", "\u3403", "x", "\U0002a6d0"]),
        ("二〇二四", ["er", "ling", "er", "si"]),
    ],
)
def test_known_readings(text, expected):
    assert py_lazy_pinyin(text) == expected  # the fixture itself is pypinyin's answer
    assert _core.lazy_pinyin(text) == expected


han_chars = st.one_of(
    st.sampled_from(sorted({c for k in PHRASES_DICT for c in k})),
    st.characters(min_codepoint=0x3400, max_codepoint=0x4DBF),
    st.characters(min_codepoint=0x4E00, max_codepoint=0x9FFF),
    st.characters(min_codepoint=0xF900, max_codepoint=0xFAFF),
    st.characters(min_codepoint=0x20000, max_codepoint=0x3134F),
    st.sampled_from(["\u3007", "\ue815", "\ue864", "\ufa18"]),
)
other_chars = st.one_of(
    st.characters(min_codepoint=0x20, max_codepoint=0x7E),
    st.sampled_from(PUNCT + SPACES + EMOJI + ["\u0304", "é", "ü", "０", "٣"]),
    st.characters(blacklist_categories=("Cs",)),
)
mixed = st.lists(
    st.one_of(han_chars, other_chars, st.sampled_from(sorted(PHRASES_DICT))), max_size=40
).map("".join)


@given(mixed)
def test_random_mixed_text(text):
    assert _core.lazy_pinyin(text) == py_lazy_pinyin(text)


def test_pinyin_dict_every_code_point():
    for cp in range(0x110000):
        assert _core.pinyin_dict_get(cp) == PINYIN_DICT.get(cp), hex(cp)
    assert _core.pinyin_dict_get(-1) is None
    assert _core.pinyin_dict_get(0x110000) is None


def test_to_normal_every_reading():
    readings = {r for v in PINYIN_DICT.values() for r in v.split(",")}
    readings |= {r for v in PHRASES_DICT.values() for item in v for r in item}
    bad = [(r, py_to_normal(r), _core.to_normal(r)) for r in sorted(readings)
           if _core.to_normal(r) != py_to_normal(r)]
    assert not bad, bad[:5]
    assert _core.to_normal("lǚ") == "lv"
    assert _core.to_normal("zhōng") == "zhong"


tone_alphabet = st.sampled_from(
    list("aeiouvmnêüzhgwy12345٣０ ,")
    + ["\u0304", "\u0300", "\u030c", "中"]
    + list("āáǎàēéěèōóǒòīíǐìūúǔùǖǘǚǜńňǹḿếề")
)


@given(st.lists(tone_alphabet, max_size=10).map("".join))
def test_to_normal_random(s):
    # Includes the odd orders pypinyin handles literally, such as "ế" followed by a combining
    # macron (the inserted tone number keeps the macron from being recognised).
    assert _core.to_normal(s) == py_to_normal(s)


def test_threads_agree(natural):
    texts = natural * 4
    want = [py_lazy_pinyin(t) for t in texts]
    with ThreadPoolExecutor(8) as ex:
        got = list(ex.map(_core.lazy_pinyin, texts))
    assert got == want


def test_rejects_non_text():
    with pytest.raises(TypeError):
        _core.lazy_pinyin(b"abc")
    with pytest.raises(TypeError):
        _core.to_normal(None)

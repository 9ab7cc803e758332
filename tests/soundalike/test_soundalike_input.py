"""Loading, signatures and bad input: every name with its arguments, long texts and glossaries,
lone surrogates and wrong types give an answer or a clear Python error."""
import random
import time

import pytest

import soundalike_reference as R
from helpers import run_python
from voxtrel.polish import soundalike as S


def test_constants():
    assert (S.MIN_LENGTH, S.MAX_LENGTH_GAP, S.MAX_HINTS, S.HAN_MIN, S.HAN_MAX) == (4, 2, 5, 2, 4)
    assert S._WORD.pattern == "[A-Za-z][A-Za-z0-9]*" and S._WORD.flags == 32
    assert S._HAN_RUN.pattern == "[\u4e00-\u9fff]+"
    assert S._VOWELS == set("aeiou")
    from voxtrel import hanwords
    assert S.everyday_han is hanwords.everyday_han
    assert S.starts_a_word is hanwords.starts_a_word


@pytest.mark.parametrize("setup, error", [
    ("import voxtrel.assets as a\nclass Refused(Exception): pass\n"
     "def opener(blob): raise Refused('no key here')\na._voxtrel_s = opener", "Refused"),
    ("import voxtrel.assets as a\na._voxtrel_s = lambda blob: '(unclosed'", "error"),
    ("import sys\nsys.modules['voxtrel.hanwords'] = None", "ModuleNotFoundError"),
])
def test_a_failed_load_fails_the_import(setup, error):
    out = run_python(setup + """
try:
    import voxtrel.polish.soundalike
except BaseException as e:
    print(type(e).__name__)
else:
    print("imported")
""")
    assert out.stdout.strip() == error, out.stderr


@pytest.mark.parametrize("call", [
    lambda: S.edit_distance("a"), lambda: S.alike("a"), lambda: S.glossary_words("a"),
    lambda: S.sound_alikes("a", "b"), lambda: S.han_glossary_terms(),
    lambda: S.han_sound_alikes("a"), lambda: S._han_index(),
    lambda: S.sound_alikes("a", "b", lambda w: 0, "extra"),
])
def test_argument_counts(call):
    with pytest.raises(TypeError):
        call()


def test_arguments_by_name():
    assert S.edit_distance(a="ab", b="b") == 1
    assert S.alike(word="Korvain", name="Korvane")
    assert S.glossary_words(glossary="X9", common=bool) == ("X9",)
    assert S.sound_alikes(raw="Korvain", glossary="Korvane", common=lambda w: False) == (
        ("Korvain", "Korvane"),)
    assert S.han_glossary_terms(glossary="星澜") == ("星澜",)
    assert S.han_sound_alikes(raw="墨穿", glossary="墨川") == (("墨穿", "墨川"),)
    assert S._han_index(terms=("墨川",)) == {("mo", "chuan"): "墨川"}


@pytest.mark.parametrize("call", [
    lambda: S.edit_distance("\ud800", "a"), lambda: S.alike("a", "\udfff"),
    lambda: S.glossary_words("Korvane\ud800", bool),
    lambda: S.sound_alikes("\ud800", "Korvane", bool),
    lambda: S.han_glossary_terms("墨川\ud800"), lambda: S.han_sound_alikes("墨穿", "\ud800"),
    lambda: S._han_index(("墨川", "\ud800")),
])
def test_lone_surrogates(call):
    with pytest.raises(UnicodeEncodeError):
        call()


@pytest.mark.parametrize("call", [
    lambda: S.edit_distance(None, "a"), lambda: S.alike(b"ab", "ab"),
    lambda: S.glossary_words(["Korvane"], bool), lambda: S.sound_alikes("a", 3, bool),
    lambda: S.han_glossary_terms(None), lambda: S.han_sound_alikes(b"x", "y"),
    lambda: S._han_index(("墨川", 3)), lambda: S._han_index(5),
    lambda: S.sound_alikes("Korvain", "Korvane", None),   # common is called: not callable
])
def test_wrong_types(call):
    with pytest.raises(TypeError):
        call()


def test_empty_and_blank():
    for glossary in ("", "\n\n", " \t\n\u3000\n"):
        assert S.glossary_words(glossary, bool) == ()
        assert S.sound_alikes("Korvain 墨穿", glossary, bool) == ()
        assert S.han_glossary_terms(glossary) == ()
        assert S.han_sound_alikes("Korvain 墨穿", glossary) == ()
    assert S.sound_alikes("", "Korvane", bool) == ()
    assert S.han_sound_alikes("", "墨川") == ()


def long_dictation(n, seed=7):
    rng = random.Random(seed)
    pieces = ["今天跟墨穿对一下方案，", "文档放在飞舒里。", "Kubernetis 的配置还没改，", "然后 deploy 到 staging。",
              "我们下周去云七格开会，", "麻烦李斯涵确认一下预算。", "这个 bug 先不处理。"]
    out = []
    while sum(map(len, out)) < n:
        out.append(rng.choice(pieces))
    return "".join(out)[:n]


def test_a_100000_character_transcript():
    raw = long_dictation(100_000)
    glossary = "墨川\n飞书\n云棋阁\n李思涵\nKubernetes\nStaging Server"
    start = time.perf_counter()
    latin = S.sound_alikes(raw, glossary, lambda w: w in {"deploy", "bug", "staging", "server"})
    han = S.han_sound_alikes(raw, glossary)
    assert time.perf_counter() - start < 5
    assert latin == (("Kubernetis", "Kubernetes"),)
    assert set(han) == {("墨穿", "墨川"), ("飞舒", "飞书"), ("云七格", "云棋阁"), ("李斯涵", "李思涵")}


def test_ten_thousand_glossary_lines():
    rng = random.Random(3)
    han = [chr(rng.randrange(0x4E00, 0x9FA6)) + chr(rng.randrange(0x4E00, 0x9FA6))
           for _ in range(5_000)]
    latin = ["".join(rng.choice("bcdfgklmnprstvz") + rng.choice("aeiou") for _ in range(3))
             for _ in range(5_000)]
    lines = [f"{h}（别名、{latin[i]}）" if i % 3 == 0 else h for i, h in enumerate(han)]
    lines += [w.capitalize() for w in latin]
    rng.shuffle(lines)
    glossary = "\n".join(lines)
    raw = long_dictation(600) + " " + " ".join(w.capitalize()[:-1] + "x" for w in latin[:50])
    start = time.perf_counter()
    got = S.sound_alikes(raw, glossary, lambda w: False)
    terms = S.han_glossary_terms(glossary)
    pairs = S.han_sound_alikes(raw, glossary)
    assert time.perf_counter() - start < 10
    assert got == R.sound_alikes(raw, glossary, lambda w: False)
    assert terms == R.han_glossary_terms(glossary)
    assert pairs == R.han_sound_alikes(raw, glossary)
    assert len(got) == 5 and len(terms) == len(set(han))


def test_a_long_run_where_every_window_is_a_candidate():
    # One run of 100,000 characters without punctuation, every other window sounding like the
    # term: the word starts come from one segmentation of the transcript, not one per window.
    raw = "墨穿磨川" * 25_000
    start = time.perf_counter()
    assert S.han_sound_alikes(raw, "墨川") == (("墨穿", "墨川"), ("磨川", "墨川"))
    assert time.perf_counter() - start < 5

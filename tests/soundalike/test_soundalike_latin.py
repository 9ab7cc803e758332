"""Latin near misses: the distance, the near-miss test, the glossary words and the search, on
the documented cases, on real dictations, and against the plain reference."""
import pytest
from hypothesis import given, strategies as st

import soundalike_reference as R
from voxtrel.polish import soundalike as S

COMMON = {"and", "the", "code"}


def common(word):
    return word in COMMON


@pytest.mark.parametrize("a, b, distance", [
    ("", "abc", 3), ("abc", "", 3), ("", "", 0),
    ("flaw", "lawn", 2), ("Abc", "abc", 1), ("kitten", "sitting", 3),
    ("星澜", "星兰", 1), ("\U0001F600a", "a", 1),  # code points, not UTF-16 units
])
def test_edit_distance(a, b, distance):
    assert S.edit_distance(a, b) == distance
    assert S.edit_distance(b, a) == distance


@pytest.mark.parametrize("word, name, expected", [
    ("Korvain", "Korvane", True),      # distance 2, longer 7, limit 3
    ("Corvane", "Korvane", False),     # first letters differ, not both vowels
    ("Elmora", "Almora", True),        # both first letters vowels
    ("Yarrow", "Uarrow", False),       # y is no vowel
    ("Zed", "Zeds", False),            # the shorter has 3 characters
    ("Tavrin", "Tavrinello", False),   # lengths differ by 4
    ("Mylo", "Mila", True),            # distance 2, limit 2
    ("Brask", "Bruvo", False),         # distance 3, limit 2
    ("Pelna", "Pelnaxo", True),        # the limit follows the longer word
    ("fenwick", "Fenwick", False),     # equal once lower-cased
    ("KORVAIN", "korvane", True),      # case never counts
    ("Kubernetis", "Kubernetes", True),
    ("abcd", "abce", True), ("abcd", "abef", True), ("abcd", "aefg", False),  # limit 2 at 4
    ("abcdef", "abcxyz", True), ("abcdef", "awxyzf", False),                  # limit 3 at 6
    ("", "", False), ("", "abcd", False),
])
def test_alike(word, name, expected):
    assert S.alike(word, name) is expected
    assert R.alike(word, name) is expected


def test_glossary_words_documented_lines():
    glossary = "Korvane\nMelda Tavrin\nmelda\nthe Code\nX9\n3D"
    assert S.glossary_words(glossary, common) == ("Korvane", "Melda", "Tavrin", "X9", "D")


@pytest.mark.parametrize("glossary, words", [
    ("Korvane (Korvain、Corvane)", ("Korvane",)),         # aliases are no glossary words
    ("Korvane（Korvain、Corvane）", ("Korvane",)),
    ("星澜（Xinglan）\nVoxtrel", ("Voxtrel",)),
    ("abc_def", ("abc", "def")), ("x86", ("x86",)), ("星澜Go", ("Go",)),
    ("Kafka\r\nkafka\rKAFKA", ("Kafka",)),                 # first written form wins
    ("a\x0bb\x0cc\x1cd\x1de\x1ef\x85g\u2028h\u2029i", tuple("abcdefghi")),  # every line break
    ("", ()), ("\n\n  \n", ()), ("星澜\n墨川", ()),
])
def test_glossary_words(glossary, words):
    assert S.glossary_words(glossary, lambda w: False) == words


def test_common_is_asked_only_on_lines_of_several_words():
    asked = []

    def recording(word):
        asked.append(word)
        return word == "the"

    words = S.glossary_words("Solo\nThe Korvane Korvane\nOne (The Other)", recording)
    # Each word of a line of several words, lower-cased, repeats included; none of a one-word
    # line, nor of an alias tail.
    assert asked == ["the", "korvane", "korvane"]
    assert words == ("Solo", "Korvane", "One")


def test_sound_alikes_documented_transcript():
    got = S.sound_alikes("Korvain and korvain, Korvane; Meldo",
                         "Korvane\nKorvana\nMelda Tavrin", common)
    assert got == (("Korvain", "Korvane"), ("Korvain", "Korvana"), ("korvain", "Korvane"),
                   ("korvain", "Korvana"), ("Meldo", "Melda"))


def test_sound_alikes_questions_common_about_unknown_words_only():
    asked = []

    def recording(word):
        asked.append(word)
        return word in COMMON

    S.sound_alikes("Korvane and Korvain and KORVANE; korvain", "Korvane", recording)
    # korvane (in any case) is a glossary word; the repeated "and" is examined once; both
    # written forms of korvain are examined.
    assert asked == ["and", "korvain", "korvain"]


def test_sound_alikes_stops_at_five_pairs():
    glossary = "\n".join(["Korvana", "Korvane", "Korvani", "Korvano", "Korvanu", "Korvany"])
    assert S.sound_alikes("Korvan", glossary, common) == tuple(
        ("Korvan", name) for name in glossary.splitlines()[:5])
    asked = []
    S.sound_alikes("Korvain Melda Zzzz", "Korvane\nKorvana\nKorvanu\nKorvani\nKorvano",
                   lambda w: asked.append(w))
    assert asked == ["korvain"]  # five pairs from the first word: no later word is examined


def test_sound_alikes_with_an_empty_glossary():
    assert S.sound_alikes("Korvain Melda Tavrin", "", common) == ()
    assert S.sound_alikes("", "Korvane", common) == ()


# Real dictations where the recogniser wrote a near miss of a glossary word.
@pytest.mark.parametrize("raw, glossary, expected", [
    ("帮我看一下 Kubernetis 的部署文档，然后同步给 Grafanna 那边",
     "Kubernetes\nGrafana (Grafanna、格拉法纳)\nPrometheus",
     (("Kubernetis", "Kubernetes"), ("Grafanna", "Grafana"))),
    ("明天的 demo 用 Supabace 做后端，前端还是 Nextjs", "Supabase\nNext.js",
     (("Supabace", "Supabase"), ("Nextjs", "Next"))),  # "Next.js" gives "Next" and "js"
    ("把 Figmma 里的设计稿导出来发给 Voxtril", "Figma\nVoxtrel",
     (("Figmma", "Figma"), ("Voxtril", "Voxtrel"))),
    ("the code is in the repo", "Code Review\nRepository", ()),
])
def test_real_dictations(raw, glossary, expected):
    got = S.sound_alikes(raw, glossary, common)
    assert got == expected
    assert got == R.sound_alikes(raw, glossary, common)


def test_an_error_of_common_reaches_the_caller_unchanged():
    class Refused(Exception):
        pass
    error = Refused("no word list")

    def refusing(word):
        raise error

    with pytest.raises(Refused) as raised:
        S.sound_alikes("Korvain", "Korvane", refusing)
    assert raised.value is error
    with pytest.raises(Refused) as raised:
        S.glossary_words("Melda Tavrin", refusing)
    assert raised.value is error
    with pytest.raises(KeyboardInterrupt):
        S.sound_alikes("Korvain", "Korvane", lambda w: (_ for _ in ()).throw(KeyboardInterrupt))


class Truthy:
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        if self.value is None:
            raise ValueError("no truth")
        return self.value


def test_only_the_truth_of_common_counts():
    assert S.sound_alikes("Korvain", "Korvane", lambda w: Truthy(False)) == (
        ("Korvain", "Korvane"),)
    assert S.sound_alikes("Korvain", "Korvane", lambda w: [0]) == ()
    assert S.sound_alikes("Korvain", "Korvane", lambda w: "") == (("Korvain", "Korvane"),)
    with pytest.raises(ValueError, match="no truth"):
        S.sound_alikes("Korvain", "Korvane", lambda w: Truthy(None))


ascii_words = st.text(alphabet="abcdeiouyKkMmAE0 ", max_size=12)


@given(st.lists(ascii_words, max_size=6), st.lists(ascii_words, max_size=12),
       st.sampled_from(["", " (", "（", "、", "\n", "\r\n", "_", "3"]))
def test_against_the_reference(glossary_lines, raw_words, glue):
    glossary = "\n".join(glossary_lines).replace("M", glue)
    raw = " ".join(raw_words).replace("K", glue)
    often = lambda w: len(w) % 3 == 0  # noqa: E731
    assert S.glossary_words(glossary, often) == R.glossary_words(glossary, often)
    assert S.sound_alikes(raw, glossary, often) == R.sound_alikes(raw, glossary, often)


@given(st.text(max_size=12), st.text(max_size=12))
def test_distance_and_alike_against_the_reference(a, b):
    a, b = a.encode("utf-8", "replace").decode(), b.encode("utf-8", "replace").decode()
    assert S.edit_distance(a, b) == R.edit_distance(a, b)
    assert S.alike(a, b) == R.alike(a, b)

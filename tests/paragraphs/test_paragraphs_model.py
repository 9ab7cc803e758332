"""Sentences and the paragraph-break model: the module's names and tables, the sentence splitter
against Python's re, and the model's probabilities bit for bit against a plain Python score."""
import math
import re

import pytest
from hypothesis import given, strategies as st

import paragraphs_reference as R
from voxtrel.polish import paragraphs as P


# ---- the module's face ------------------------------------------------------------------

def test_constants():
    assert (P.MIN_TOTAL, P.SHORT_MIN_SENTENCES, P.SHORT_MIN_CHARS, P.SHORT_MIN_SIDE) == (70, 3, 50, 15)
    assert (P.MIN_PARAGRAPH, P.MIN_TAIL, P.THRESHOLD) == (20, 20, 0.35)
    assert (P.MARKER_WEIGHT, P.NO_MARKER, P.BIAS, P.QUESTION_BONUS) == (2.79, 1.18, -0.22, 1.0)
    assert (P.TWO_PARAGRAPHS_BELOW, P.BY_LENGTH_FROM, P.LONG_BLOCK) == (120, 150, 120)
    assert P.SENTENCES_SO_FAR == (-0.77, -0.13, 0.22, 0.26, 0.2)
    assert P.CURRENT_LENGTH == ((25, -1.34), (40, -0.96), (55, -0.24), (70, 0.04), (90, 0.36),
                                (120, 0.73), (160, 0.95), (math.inf, 0.24))
    assert P.REMAINING == ((30, -0.74), (60, -0.19), (100, 0.07), (math.inf, 0.65))
    assert P.TOTAL == ((70, 0.58), (100, 0.71), (150, 0.23), (250, -0.43), (math.inf, -1.31))
    assert P._PARAGRAPHS_BY_LENGTH == ((230, 3), (330, 4), (math.inf, 5))
    assert P._ENDS_SENTENCE == tuple("。！？!?…”’」』）)：:")
    assert len(P._VOXTREL_SEALED) == 1 and P._VOXTREL_SEALED[0][:4] == b"VXS1"


def test_markers_in_table_order():
    assert list(P.MARKERS.items()) == [
        ("另外，", 0.87), ("另外", 0.83), ("所以你", 0.8), ("至于", 0.72), ("所以我", 0.71),
        ("所以", 0.69), ("其实我", 0.69), ("但是", 0.69), ("我想", 0.63), ("然后", 0.62),
        ("目前", 0.59), ("这个", 0.58), ("其实", 0.57), ("我其实", 0.56), ("我还", 0.56),
        ("而且", 0.55), ("当然", 0.55), ("反正", 0.53), ("你可以", 0.53), ("你帮我", 0.52),
        ("如果我", 0.5), ("但我", 0.5), ("不过", 0.5), ("我认为", 0.5), ("我希望", 0.47),
        ("我现在", 0.46), ("我们", 0.46)]


def test_patterns_are_python_patterns_without_flags():
    texts = {
        "_CONTENT": r"[\u4e00-\u9fffA-Za-z0-9]",
        "_SENTENCE": "[^。！？!?]+[。！？!?]+[”’」』）)]*|[^。！？!?]+$",
        "_LIST_LINE": r"^\s*(?:\d{1,3}[.、)）]|[-•·*])\s?",
        # A number followed by "." and a digit is a decimal, not an item number.
        "_NUMBERED": r"^(\s*)(\d{1,3})(\.(?!\d)|、)(\s*)(\S.*)$",
    }
    for name, text in texts.items():
        pattern = getattr(P, name)
        assert isinstance(pattern, re.Pattern) and pattern.pattern == text
        assert pattern.flags == re.UNICODE
    assert P._LIST_LINE.match("12.5公斤")  # the engine's list-line test keeps this reading
    assert isinstance(P._TOP_PRIORITY, re.Pattern)


@pytest.mark.parametrize("call", [
    lambda: P.paragraphize(text="a", min_total=70),
    lambda: P.at_most_two(text="a", limit=120),
    lambda: P.by_length(text="a", start=150),
    lambda: P.split_long_blocks(text="a", limit=120),
    lambda: P.tidy(text="a"),
    lambda: P.prioritize(text="a"),
    lambda: P.sentences(text="a"),
    lambda: P.new_paragraph_at_cut(before="a", after="b", remaining=1, total=2),
    lambda: P.break_probability(current_length=1, current_sentences=1, next_sentence="a",
                                remaining=1, total=1),
    lambda: P._bin(value=1, table=P.TOTAL),
    lambda: P._marker_rate(sentence="a"),
    lambda: P._two_paragraphs(parts=["a"]),
    lambda: P.boundaries(parts=["a"]),
    lambda: P._joined(blocks=["a"]),
    lambda: P._after_question(sentence="a"),
])
def test_arguments_by_name(call):
    call()


def test_defaults_are_the_constants():
    text = "我们今天讨论了预算。" * 3
    assert P.paragraphize(text) == P.paragraphize(text, 70)
    assert P.at_most_two(text) == P.at_most_two(text, 120)
    assert P.by_length(text) == P.by_length(text, 150)
    assert P.split_long_blocks(text) == P.split_long_blocks(text, 120)


# ---- sentences ----------------------------------------------------------------------------

@pytest.mark.parametrize("text,expected", [
    ("", []),
    (" \n\t\u3000", []),
    ("没有句号的一句话\n还有第二行  ", ["没有句号的一句话\n还有第二行  "]),
    ("。！？", []),
    ("。。你好。", ["你好。"]),
    ("第一句。第二句！ ", ["第一句。", "第二句！"]),
    ("第一句。第二句\n", ["第一句。", "第二句\n"]),
    ("Hi there. Really? Yes!", ["Hi there. Really?", " Yes!"]),
    ("上文。\n\n下文。", ["上文。", "\n\n下文。"]),
    ("真的吗？！好的?!", ["真的吗？！", "好的?!"]),
    ("他说“走吧！”。然后呢", ["他说“走吧！”", "然后呢"]),
    ("括号）不算结尾。", ["括号）不算结尾。"]),
    ("等等…再说；好：行.", ["等等…再说；好：行."]),
])
def test_sentences(text, expected):
    assert P.sentences(text) == expected


SENTENCE_ALPHABET = st.sampled_from(list("好的 a1\n\t\r\u3000\u0085\u001c\u200b。！？!?”’」』）)…；：.,，") + ["５"])


@given(st.text(SENTENCE_ALPHABET, max_size=60))
def test_sentences_against_python_re(text):
    assert P.sentences(text) == R.sentences(text)


# ---- the break model ----------------------------------------------------------------------

@pytest.mark.parametrize("value,table,weight", [
    (24, "CURRENT_LENGTH", -1.34), (25, "CURRENT_LENGTH", -0.96), (159, "CURRENT_LENGTH", 0.95),
    (160, "CURRENT_LENGTH", 0.24), (10**30, "CURRENT_LENGTH", 0.24), (-5, "CURRENT_LENGTH", -1.34),
    (99, "REMAINING", 0.07), (100, "REMAINING", 0.65),
    (149, "TOTAL", 0.23), (150, "TOTAL", -0.43), (250, "TOTAL", -1.31), (24.5, "CURRENT_LENGTH", -1.34),
])
def test_bin_bounds(value, table, weight):
    assert P._bin(value, getattr(P, table)) == weight


def test_bin_without_a_row_fails():
    with pytest.raises(ValueError):
        P._bin(math.nan, P.TOTAL)
    with pytest.raises(ValueError):
        P._bin(5, ((1, 0.5), (2, 0.25)))


@pytest.mark.parametrize("sentence,rate", [
    ("另外，我们还要订机票", 0.87), ("另外我们还要订机票", 0.83), ("所以我先走了", 0.71),
    ("所以你要早点来", 0.8), ("所以大家都同意", 0.69), ("但是", 0.69), ("其实我不太想去", 0.69),
    ("，, ，至于预算", 0.72), ("\n另外，我们", None), ("\u3000另外", None), ("，, ", None),
    ("我们", 0.46), ("我", None), ("", None), ("今天天气不错", None),
])
def test_marker_rate(sentence, rate):
    assert P._marker_rate(sentence) == rate


@pytest.mark.parametrize("args,probability", [
    ((24, 1, "好的。", 30, 54), 0.3186),
    ((25, 1, "好的。", 30, 55), 0.4061),
    ((50, 2, "另外，我们", 100, 150), 0.8867),
    ((50, 2, "好的", 100, 150), 0.6921),
])
def test_known_probabilities(args, probability):
    assert round(P.break_probability(*args), 4) == probability
    assert P.break_probability(*args) == R.break_probability(*args)


def test_sentence_counts_outside_one_to_five():
    six = P.break_probability(50, 6, "好", 100, 150)
    assert six == P.break_probability(50, 5, "好", 100, 150)
    assert P.break_probability(50, 0, "好", 100, 150) == six  # counts back like a Python index
    assert P.break_probability(50, -4, "好", 100, 150) == P.break_probability(50, 1, "好", 100, 150)
    with pytest.raises(IndexError):
        P.break_probability(50, -5, "好", 100, 150)


MARKER_HEADS = st.sampled_from(["", "另外，", "另外", "所以你", "所以", "我们", "，", " ", "好"])


@given(st.integers(-10, 400), st.integers(-4, 40), MARKER_HEADS, st.integers(-10, 500),
       st.integers(-10, 700))
def test_probability_is_bit_for_bit_python(length, count, head, remaining, total):
    got = P.break_probability(length, count, head + "天", remaining, total)
    assert got == R.break_probability(length, count, head + "天", remaining, total)
    assert 0.039 < got < 0.992


def test_wrong_types_and_surrogates():
    with pytest.raises(TypeError):
        P.sentences(None)
    with pytest.raises(TypeError):
        P.break_probability("24", 1, "好", 30, 54)
    with pytest.raises(TypeError):
        P.break_probability(24, 1.0, "好", 30, 54)
    with pytest.raises(UnicodeEncodeError):
        P.sentences("好\ud800。")
    with pytest.raises(UnicodeEncodeError):
        P._marker_rate("\udfff")

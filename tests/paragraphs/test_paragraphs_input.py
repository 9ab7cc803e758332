"""Bad and extreme input: every operation answers or raises a clear error, never crashes, and
stays fast on a long text without a single mark."""
import pytest

from voxtrel.polish import paragraphs as P

TEXT_STEPS = [P.tidy, P.paragraphize, P.at_most_two, P.by_length, P.split_long_blocks,
              P.prioritize]


@pytest.mark.parametrize("step", TEXT_STEPS, ids=lambda f: f.__name__)
@pytest.mark.parametrize("text,unchanged", [
    ("", True), (" \t\u3000", None), ("好", True), ("。！？!?", None), ("\n\n\n", None),
    ("。\n\n！\n\n？", None),
])
def test_small_texts(step, text, unchanged):
    out = step(text)
    assert isinstance(out, str)
    if unchanged:
        assert out == text
    assert not out or out.strip() == out or out == text


def test_marks_only_have_no_sentence():
    assert P.sentences("。！？!?") == [] and P.sentences("") == []
    assert P.new_paragraph_at_cut("。。。", "好的。", 100, 200) is True


@pytest.mark.parametrize("step", TEXT_STEPS, ids=lambda f: f.__name__)
def test_long_text_without_marks(step):
    text = "我们今天把这件事情说清楚" * 8_334  # 100,000 code points, not one mark
    assert step(text) == (text if step is not P.split_long_blocks else text.strip())


def test_long_texts_with_many_lines_and_blocks():
    lines = "\n".join(["好的我们开会"] * 20_000)
    assert P.tidy(lines) == lines  # one long block of single lines: nothing to merge
    blocks = "\n\n".join(["好的。"] * 20_000)
    assert P.split_long_blocks(blocks) == blocks
    assert P.at_most_two(blocks) == blocks  # far above the limit
    items = "\n".join(f"{i % 999 + 1}. 第{i}项" for i in range(20_000))
    assert P.prioritize(items) == items


@pytest.mark.parametrize("call", [
    lambda: P.tidy(None), lambda: P.tidy(b"abc"), lambda: P.paragraphize(1),
    lambda: P.paragraphize("a", "70"), lambda: P.paragraphize("a", 70.0),
    lambda: P.at_most_two("a", None), lambda: P.by_length(["a"]),
    lambda: P.split_long_blocks("a", limit="x"), lambda: P.prioritize(3),
    lambda: P.sentences(None), lambda: P.boundaries(None),
    lambda: P._two_paragraphs([1, 2]), lambda: P._joined([None]),
    lambda: P.new_paragraph_at_cut("a", None, 1, 2), lambda: P.new_paragraph_at_cut("a", "b", "1", 2),
    lambda: P._bin("3", P.TOTAL), lambda: P._marker_rate(5), lambda: P._after_question(None),
])
def test_wrong_types(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("call", [
    lambda s: P.tidy(s), lambda s: P.paragraphize(s), lambda s: P.at_most_two(s),
    lambda s: P.by_length(s), lambda s: P.split_long_blocks(s), lambda s: P.prioritize(s),
    lambda s: P.sentences(s), lambda s: P.new_paragraph_at_cut(s, "好", 1, 2),
    lambda s: P._joined(["好", s]), lambda s: P.boundaries([s]), lambda s: P._two_paragraphs(iter([s])),
])
def test_lone_surrogates(call):
    with pytest.raises(UnicodeEncodeError):
        call("好\ud83d的。")


def test_huge_and_bool_integers():
    text = "我们今天开会。另外，明天出差。"
    assert P.paragraphize(text, 10**40) == text
    assert P.paragraphize(text, -10**40) == text
    assert P.at_most_two(text, True) == text
    assert P.break_probability(10**40, 10**40, "好", 10**40, 10**40) == \
        P.break_probability(160, 5, "好", 100, 250)

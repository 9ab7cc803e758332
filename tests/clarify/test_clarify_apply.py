"""The driver: up to three corrections, one a pass, in a fixed order; and what any input gives."""

import pytest

from helpers import ROOT, in_threads, run_python
from voxtrel.polish import clarify as C


def dictations():
    rows = []
    with open(ROOT / "tests" / "data" / "clarify_dictations.tsv", encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            text, out = line.split("\t")
            text = text.replace("\\n", "\n")
            rows.append((text, text if out == "=" else out.replace("\\n", "\n")))
    return rows


@pytest.mark.parametrize("text, out", dictations())
def test_dictations(ref, text, out):
    assert C.apply(text) == out
    assert ref.apply(text) == out


def test_empty_and_unchanged_texts_come_back_as_they_are():
    for text in ["", " ", "\n\t", "静", "是安静的静", "  你好。\n"]:  # "是安静的静": nothing named
        assert C.apply(text) == text


def test_three_corrections_at_most():
    text = "王敬，敬是安静的静。理，木子李。江，三点水的江。三点，不对，四点"
    assert C.apply(text) == "王静，李，江，三点，不对，四点"


def test_one_correction_a_pass_in_a_fixed_order():
    # The example rule applies first although the spelled surname stands earlier.
    text = "我姓理，木子李。我叫王敬，敬是安静的静"
    assert C._apply_example(text) == "我姓理，木子李。我叫王静"
    assert C.apply(text) == "我姓李，我叫王静"


def test_a_retraction_alone_gives_the_empty_text():
    assert C.apply("不对不对，重说。") == ""
    assert C.apply("刚才那句不算") == ""


def test_ten_corrections_in_a_row():
    text = "，".join(f"我叫王敬{i}，敬是安静的静" for i in range(10))
    out = C.apply(text)
    assert out.count("敬是安静的静") == 7


def test_lone_surrogates_raise_the_encoders_error():
    for f in (C.apply, C._apply_example, C._py, C._kind):
        with pytest.raises(UnicodeEncodeError):
            f("王敬\ud800，敬是安静的静")


@pytest.mark.parametrize("call", [
    lambda: C.apply(),
    lambda: C.apply("a", "b"),
    lambda: C.apply(None),
    lambda: C._cut("a", 0),
    lambda: C._same_sound("a"),
])
def test_argument_errors(call):
    with pytest.raises(TypeError):
        call()


def test_keyword_names():
    assert C.apply(text="三点，不对，四点") == "四点"
    assert C._cut(text="甲，乙", start=0, end=2) == "乙"
    assert C._replacement(x="敬", y="安静", z="静") == "静"
    assert C._match_in(word="安静", target="敬") == "静"
    assert C._replace_same_sound(text="敬", target="静") == "静"
    assert C._same_sound(a="是", b="事") is True
    assert C._kind(word="五号") == "day"


def test_many_threads_at_once():
    rows = dictations()
    expected = [out for _, out in rows]
    failures = []

    def work():
        for _ in range(20):
            if [C.apply(text) for text, _ in rows] != expected:
                failures.append(1)

    in_threads(work)
    assert not failures


def test_a_piece_that_breaks_a_pattern_fails_the_import():
    out = run_python("""
import re
import voxtrel.assets as a
real = a._voxtrel_s
def opener(blob):
    text = real(blob)
    return text[:-1] if text.endswith("(?P<y>") else text
a._voxtrel_s = opener
try:
    import voxtrel.polish.clarify
except re.error:
    print("re.error")
else:
    print("imported")
""")
    assert out.stdout.strip() == "re.error", out.stderr

"""apply_emoji, bracket_target, apply_bracket and _plain: the rules' examples (A, B, C are clause
texts of Han characters sharing no character), and the Python reference (re, difflib, str) on
generated texts."""
import re

import pytest
from hypothesis import given, strategies as st

from voxtrel.polish import directives as d

import directives_reference as reference

A, B, C = "今天下雨", "我们改期", "周五再见"


@pytest.mark.parametrize("text,want", [
    ("好的。", "好的😊"), ("好的。。", "好的。😊"), ("好的！", "好的！😊"), ("好的？", "好的？😊"),
    ("ok.", "ok.😊"), ("好的。  ", "好的😊"), ("好的。\n", "好的😊"), ("", "😊"), ("。", "😊"),
    ("好的。 。", "好的。 😊"),
])
def test_apply_emoji(text, want):
    assert d.apply_emoji(text, "😊") == want
    assert d.apply_emoji(text=text, emoji="❤️") == want.replace("😊", "❤️")


@pytest.mark.parametrize("body,want", [
    ("", ""), ("，。！ \n", ""), (A + "，" + B + "， ", B), (A + "，" + B + "，" + B, B),
    (A + "。 " + B + " \n", B), ("只有一句", "只有一句"), ("a.b，c d", "c d"),
])
def test_bracket_target(body, want):
    assert d.bracket_target(body) == want


@pytest.mark.parametrize("text,target,want", [
    (A + "，" + B + "。" + C, B, A + "（" + B + "）" + C),
    (A + "。" + B, B, A + "。（" + B + "）"),
    (A + "，" + B + "，" + C, B, A + "（" + B + "），" + C),
    (A + "，" + B + "！", B, A + "（" + B + "）！"),
    (A + "， " + B, B, A + "（" + B + "）"),
    (B + "，" + B, B, "（" + B + "）"),
    (A + "，" + B + "，" + B, B, A + "，（" + B + "）"),
    (B + "，" + A + "，" + B, B, B + "，" + A + "（" + B + "）"),
    ("Hello，hello", "hello", "Hello（hello）"),                 # case is not ignored
    ("甲乙丙丁戊己庚", "丙丁戊", "（甲乙丙丁戊己庚）"),           # 6 / 10 = 0.6 is enough
    ("——，好的", "…", "（——），好的"),                           # empty plain forms score 1.0
    ("  " + A + "，" + B + "  ", B, A + "（" + B + "）"),         # a bracketed result is stripped
])
def test_apply_bracket(text, target, want):
    assert d.apply_bracket(text, target) == want == reference.apply_bracket(text, target)


@pytest.mark.parametrize("text,target", [
    (" " + A + "，" + B + " ", " \n"),        # a blank target
    ("  ，。\n ", B),                          # no clause
    ("甲乙丙丁戊己庚辛", "丙丁戊"),            # 6 / 11 is below 0.6
    (" " + A + "，" + C + " ", B),             # nothing like the target
])
def test_apply_bracket_unchanged(text, target):
    assert d.apply_bracket(text, target) == text


def test_plain():
    assert d._plain("a_b，C d！①½。😊é́") == "abCd①½é"
    assert d._plain(text="") == ""


TEXT = st.text(alphabet=st.sampled_from(list("甲乙丙丁Aa1_ ，,。！？!?；;\n.…😊\u3000")), max_size=30)


@given(TEXT, TEXT)
def test_appliers_agree_with_the_reference(text, other):
    assert d.apply_bracket(text, other) == reference.apply_bracket(text, other)
    assert d.apply_bracket(text, d.bracket_target(other)) == reference.apply_bracket(
        text, reference.bracket_target(other))
    assert d.bracket_target(text) == reference.bracket_target(text)
    assert d.apply_emoji(text, other) == reference.apply_emoji(text, other)
    assert d._plain(text) == re.sub(r"[^\w]|_", "", text)


# Code points this Python's Unicode database knows (the core follows a newer one).
ASSIGNED = st.characters(blacklist_categories=("Cn", "Cs"))


@given(st.text(ASSIGNED, max_size=40))
def test_plain_over_any_text(text):
    assert d._plain(text) == re.sub(r"[^\w]|_", "", text)

"""The finishing pipeline: normalize and normalize_partial for every app kind."""
import json
from pathlib import Path

import pytest

from voxtrel.polish import refiner as r

DATA = json.loads(
    (Path(__file__).parent.parent / "data" / "refiner_normalize.json").read_text(encoding="utf-8"))


@pytest.mark.parametrize("case", DATA["cases"] + DATA["former_bugs"])
def test_normalize_cases(case):
    text, kind, strip, spaced, expected = case
    assert r.normalize(text, kind, strip, spaced) == expected


@pytest.mark.parametrize("kind", ["work_chat", "editor", "", "Terminal", "CHAT", "ai"])
def test_other_kinds_act_as_other(kind):
    for text in ("我用 Python 写, 你在看一下。", "好的。我到了。", "你来吗"):
        assert r.normalize(text, kind) == r.normalize(text)
        assert r.normalize_partial(text, kind) == r.normalize_partial(text)


def test_text_without_han_is_only_cleaned():
    text = "\ufeff“Hello ,  world.”  "
    assert r.normalize(text) == "Hello , world."
    assert r.normalize_partial(text) == ""
    assert r.normalize_partial("") == ""


def test_partial_chat_is_empty():
    assert r.normalize_partial("我们明天开会。", "chat") == ""


def test_terminal_keeps_end_rules():
    assert r.normalize("你来吗,", "terminal") == "你来吗？"
    assert r.normalize("我们明天开会.", "terminal") == "我们明天开会"


def test_chat_restyles_after_the_question_mark_and_before_the_signoff():
    # The "？" is settled first, so the restyled message keeps it.
    assert r.normalize("好的。你明天来吗", "chat") == "好的。你明天来吗？"


PARTIAL = [
    ("我们明天开会.", "我们明天开会。"),            # the last line keeps its "。"
    ("清单：\n1. 苹果。\n2. 香蕉。", "清单：\n1. 苹果\n2. 香蕉"),
    ("第一句。\n\n第二句", "第一句。\n\n第二句"),
    ("你来吗", "你来吗"),                           # no "？" yet
    ("好的，", "好的，"),                           # no pause mark removed
    ("“润色后：我用Python写", "“润色后：我用 Python 写"),
    ("润色后：我用Python写", "我用 Python 写"),
]


@pytest.mark.parametrize("text,expected", PARTIAL)
def test_normalize_partial(text, expected):
    assert r.normalize_partial(text) == expected


def test_partial_spacing_flag_and_terminal():
    assert r.normalize_partial("我用 Python 写", spaced=False) == "我用Python写"
    assert r.normalize_partial("我用 Python 写", "terminal") == "我用Python写"

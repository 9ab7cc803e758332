"""Priority items first: the run rules of prioritize, and the sealed priority wording on real
list items where it must and must not act."""
import os
import re

import pytest

import voxtrel.assets as assets
from voxtrel import _core
from voxtrel.polish import paragraphs as P

DATA = os.path.join(os.path.dirname(__file__), "..", "data", "paragraphs_top_priority.tsv")


def wording_cases():
    with open(DATA, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    return [(text, flag == "1") for flag, text in rows]


def test_sealed_wording_is_the_compiled_pattern():
    assert P._SEALED_NAMES == ("_TOP_PRIORITY",)
    assert P._TOP_PRIORITY.pattern == assets._voxtrel_s(P._VOXTREL_SEALED[0])
    assert P._TOP_PRIORITY.search("") is None


@pytest.mark.parametrize("content,marked", wording_cases())
def test_priority_wording(content, marked):
    assert bool(P._TOP_PRIORITY.search(content)) is marked
    # Our regex wrapper reads the sealed pattern exactly as Python's re does.
    assert (_core.Regex(P._TOP_PRIORITY.pattern).search(content) is not None) is marked
    # And prioritize acts on it: the item moves up only when it is marked.
    text = f"1. 订会议室\n2. {content}\n3. 发会议通知"
    expected = f"1. {content}\n2. 订会议室\n3. 发会议通知" if marked else text
    assert P.prioritize(text) == expected


def test_wording_is_linear_on_long_content():
    content = "最" * 50_000 + "的" * 50_000
    assert P._TOP_PRIORITY.search(content) is None
    assert P.prioritize(f"1. a\n2. {content}") == f"1. a\n2. {content}"


@pytest.mark.parametrize("text,expected", [
    ("", ""),
    ("没有编号的一段话。\n\n第二段。", "没有编号的一段话。\n\n第二段。"),
    # Only the second item is marked: it goes first and the run is renumbered.
    ("1. 订机票\n2. 交报告，这个最重要\n3. 约客户",
     "1. 交报告，这个最重要\n2. 订机票\n3. 约客户"),
    # Marked first, marked twice, or not at all: unchanged.
    ("1. 交报告，最重要\n2. 订机票\n3. 约客户", "1. 交报告，最重要\n2. 订机票\n3. 约客户"),
    ("1. 订机票\n2. 交报告，最重要\n3. 约客户，这个最急", "1. 订机票\n2. 交报告，最重要\n3. 约客户，这个最急"),
    ("1. 订机票\n2. 约客户", "1. 订机票\n2. 约客户"),
    ("3. 交报告，最重要", "3. 交报告，最重要"),
    # One item a paragraph: runs of one, never reordered.
    ("1. 订机票\n\n2. 交报告，最重要", "1. 订机票\n\n2. 交报告，最重要"),
    # A continuation line ends the run; each run is settled on its own.
    ("1. 订机票\n2. 交报告，最重要\n   顺便带上发票\n4. 约客户\n5. 修电脑，优先级最高",
     "1. 交报告，最重要\n2. 订机票\n   顺便带上发票\n1. 修电脑，优先级最高\n2. 约客户"),
    # Mixed marks are one run; each line keeps its own mark, spacing and content.
    ("4、订机票\n5.  交报告，最重要\n6.约客户", "1.  交报告，最重要\n2、订机票\n3.约客户"),
    # Gaps, repeats, zero padding and full-width digits become 1, 2, 3 in ASCII.
    ("７. 订机票\n07. 约客户\n7. 交报告，头等大事", "1. 交报告，头等大事\n2. 订机票\n3. 约客户"),
    # A carriage return stays at the end of its content; numbers inside content are kept.
    ("1. 买3台电脑\r\n2. 付2万定金，最重要\r\n收尾", "1. 付2万定金，最重要\r\n2. 买3台电脑\r\n收尾"),
    # A line with nothing after its mark, a four-digit number or ")" is no item.
    ("1. 订机票\n2.   \n3. 交报告，最重要", "1. 订机票\n2.   \n3. 交报告，最重要"),
    ("1. 订机票\n2024. 交报告，最重要", "1. 订机票\n2024. 交报告，最重要"),
    ("1) 订机票\n2) 交报告，最重要", "1) 订机票\n2) 交报告，最重要"),
])
def test_prioritize(text, expected):
    assert P.prioritize(text) == expected
    assert P.prioritize(text).count("\n") == text.count("\n")

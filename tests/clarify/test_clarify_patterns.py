"""The pattern table: the nine sealed pieces fit their frames, every assembled pattern compiles
(in Python's re as in the module) with exactly the named groups the corrections read, and the
frames' boundaries hold."""
import re
import time

import pytest
from hypothesis import given, strategies as st

from voxtrel.polish import clarify as C

import clarify_reference as R


def test_nine_sealed_pieces_and_the_surname_table():
    assert len(C._VOXTREL_SEALED) == 9 and all(isinstance(b, bytes) for b in C._VOXTREL_SEALED)
    assert list(C.SPLIT_SURNAMES.items()) == list(R.SPLIT_SURNAMES.items())
    assert all(len(k) == 3 and len(v) == 1 for k, v in C.SPLIT_SURNAMES.items())


def test_plain_texts():
    assert C._HAN == "[一-鿿]"
    assert C._PUNCT == "，。！？；、,.!?;"
    assert C._BOUNDARY == R.BOUNDARY and C._AFTER == R.AFTER
    assert C._SENTENCE_END.pattern == "[。！？!?\n]"


def test_assembled_from_the_pieces(pieces, ref):
    assert C._EXAMPLE.pattern == ref.EXAMPLE_TEXT
    assert C._SPLIT.pattern == ref.SPLIT_TEXT
    assert C._RADICAL.pattern == ref.RADICAL_TEXT
    assert C._RETRACT.pattern == ref.RETRACT_TEXT
    assert C._NUM_CH == pieces[4]
    assert C._TIME == ref.TIME and C._DAY == ref.DAY
    assert C._CHANGE.pattern == ref.CHANGE_TEXT
    assert C._SUBJECT.pattern == pieces[8]


@pytest.mark.parametrize("name, groups", [
    ("_EXAMPLE", {"x", "y", "z", "tail"}),
    ("_SPLIT", {"split", "z", "tail"}),
    ("_RADICAL", {"z", "tail"}),
    ("_RETRACT", {"tail"}),
    ("_CHANGE", {"x", "y"}),
    ("_SUBJECT", set()),
])
def test_exactly_the_named_groups(name, groups):
    assert set(getattr(C, name).groupindex) == groups


def test_time_and_day_compile_alone_without_named_groups():
    for text in (C._TIME, C._DAY):
        assert re.compile(text).groupindex == {}


def group_balance(text):
    """Opened minus closed groups, skipping escapes and character classes."""
    depth, i, in_class = 0, 0, False
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if in_class:
            in_class = c != "]"
        elif c == "[":
            in_class = True
            if text[i + 1:i + 2] == "]":
                i += 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        i += 1
    return depth


def test_piece_shapes(pieces):
    head, mid, radical, retract, num, time_mid, day_head, change_mid, subject = pieces
    assert head.endswith("(?P<x>") and group_balance(head) == 1
    assert mid.endswith("(?P<z>") and group_balance(mid) == 0  # closes y, opens z
    assert radical.endswith("(?P<z>") and group_balance(radical) == 0  # closes (?:, opens z
    assert group_balance(retract) == 0
    assert not set("^]\\") & set(num) and "-" not in num
    assert time_mid.startswith("]") and time_mid.endswith("[")
    assert "(?P<" not in time_mid and "(?P<" not in day_head
    assert day_head.endswith("[") and group_balance(day_head) == 1
    assert change_mid.startswith(")") and change_mid.endswith("(?P<y>")
    for piece in pieces:
        assert "\\w" not in piece and "\\b" not in piece and "\\W" not in piece
        # No repeated group, so no nested repetition: only "?" may follow a group.
        assert not any(q in piece for q in (")*", ")+", "){"))
    assert re.compile(subject).match("") is None


def test_time_middle_opens_one_group_more_than_it_closes(pieces):
    # Its class bracket closes the head's class; what follows opens two groups and closes one.
    assert group_balance("[" + pieces[5]) == 1


@pytest.mark.parametrize("text, groups", [
    ("木子李", {"split": "木子李", "z": None}),
    ("甲，木子李", {"split": "木子李", "z": None}),
    ("甲，木子李的李", {"split": "木子李", "z": "李"}),
    ("甲，是木子李", {"split": "木子李", "z": None}),
    ("甲，木子李。乙", {"split": "木子李", "z": None}),
    ("甲\n  弓长张", {"split": "弓长张", "z": None}),
])
def test_split_matches_at_a_clause_start(text, groups):
    m = C._SPLIT.search(text)
    assert m is not None and {k: m.group(k) for k in groups} == groups
    if text.startswith("甲，是"):
        assert m.group().startswith("是")
    if text.endswith("乙"):
        assert m.group().endswith("。")


@pytest.mark.parametrize("text", [
    "甲木子李",        # no mark before the clause
    "甲 木子李",       # white space alone is no boundary
    "甲，木子李3",     # a digit after it
    "甲，木子李。。乙",  # two marks after it
    "甲，木子王",      # not one of the 26 forms
])
def test_split_does_not_match(text):
    assert C._SPLIT.search(text) is None


def words():
    vocabulary = ["王", "敬", "静", "安静", "是", "就是", "的", "那个", "，", "。", "、", " ", "\n",
                  "我叫", "我说的", "三点水", "木字旁", "江", "林", "不对", "重说", "刚才那句",
                  "不算", "三点", "四点", "五号", "15:30", "哦不", "a", "3", "半", "我们",
                  "１５", "\u3000", "\x1c", "\x85", "\r", "木子李", "的"]
    return st.lists(st.sampled_from(vocabulary), max_size=14).map("".join)


@given(words())
def test_groups_are_never_empty(text):
    for m in C._EXAMPLE.finditer(text):
        assert m.group("x") and m.group("y") and m.group("z")
    for m in C._RADICAL.finditer(text):
        assert len(m.group("z")) == 1
    for m in C._CHANGE.finditer(text):
        assert m.group("x") and m.group("y")


@given(words())
def test_module_agrees_with_python_re(ref, text):
    # The corrections read their matches with the C++ patterns; Python's re, on the same
    # pattern texts, is the reference.
    for op in ("apply_example", "apply_split", "apply_radical", "apply_retract",
               "apply_change_of_mind"):
        assert getattr(C, "_" + op)(text) == getattr(ref, op)(text), op
    assert C.apply(text) == ref.apply(text)


@pytest.mark.parametrize("unit", [
    "王敬，敬是安静的静，", "我姓理，木子李。", "我姓江，三点水的江，", "乙，刚才那句不算，",
    "三点，不对，四点，", "三点到四点，", "敬是安宁的", "刚才那句", "，，，", "三三三三",
])
def test_long_transcripts_stay_linear(unit):
    # 100,000 characters of one unit: every correction answers (no time limit asserted).
    text = (unit * (100_000 // len(unit) + 1))[:100_000]
    start = time.perf_counter()
    assert isinstance(C.apply(text), str)
    print(f"{unit!r}: {time.perf_counter() - start:.3f} s")

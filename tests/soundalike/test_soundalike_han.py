"""Han glossary sound-alikes: the terms of a glossary, the documented windows (with the
everyday-word tests replaced as the examples assume), real dictations with the real tests, and
the plain reference."""
import pytest
from hypothesis import given, strategies as st

import soundalike_reference as R
from voxtrel.polish import soundalike as S


def test_han_glossary_terms_documented_lines():
    glossary = "\n".join(["墨", "星澜", "\u3000星澜 ", "云棋阁书院", "青川云阁", "星澜Go", "星 澜",
                          "云棋阁"])
    assert S.han_glossary_terms(glossary) == ("星澜", "青川云阁", "云棋阁")


@pytest.mark.parametrize("glossary, terms", [
    ("星澜（星兰、醒澜）\n墨川 (墨穿)", ("星澜", "墨川")),   # the alias tail goes
    ("（备注）星澜", ()),                                   # a line opening with "（" has no term
    ("云棋阁\t(云七格)\n云棋阁", ("云棋阁",)),
    ("星澜\r墨川\x85飞书\u2028钉钉", ("星澜", "墨川", "飞书", "钉钉")),
    ("\u3400\u3401\n龥龦\n\uf900\uf901", ("龥龦",)),   # U+4E00-U+9FFF only: no extension A, no compatibility
    ("", ()), ("\n \n\u3000", ()),
])
def test_han_glossary_terms(glossary, terms):
    assert S.han_glossary_terms(glossary) == terms
    assert R.han_glossary_terms(glossary) == terms


@pytest.mark.parametrize("raw, glossary, pairs", [
    ("墨穿，星兰", "星澜\n墨川", (("墨穿", "墨川"), ("星兰", "星澜"))),
    # the two-character span comes first although the three-character span starts earlier
    ("云七格墨穿", "墨川\n云棋阁", (("墨穿", "墨川"), ("云七格", "云棋阁"))),
    ("墨川，墨穿", "墨川", ()),                       # the term itself occurs in the transcript
    ("星兰", "星澜\n星兰", (("星兰", "星澜"),)),      # the earlier term owns the key
    ("墨穿，墨穿", "墨川", (("墨穿", "墨川"),)),
    ("墨 穿", "墨川", ()),                            # a space ends the run
    ("墨穿", "", ()), ("", "墨川", ()), ("Mochuan 3 次", "墨川", ()),
])
def test_documented_windows(plain_hooks, raw, glossary, pairs):
    assert S.han_sound_alikes(raw, glossary) == pairs
    assert R.han_sound_alikes(raw, glossary, lambda t: False, lambda r, i: True) == pairs


def test_starts_a_word_is_asked_last_with_the_span_offset(plain_hooks, monkeypatch):
    assert S.han_sound_alikes("墨穿，星兰", "星澜\n墨川") == (("墨穿", "墨川"), ("星兰", "星澜"))
    assert plain_hooks == [0, 3]
    plain_hooks.clear()
    assert S.han_sound_alikes("墨穿，墨穿", "墨川") == (("墨穿", "墨川"),)
    assert plain_hooks == [0, 3]  # every window is examined, a pair found again included

    calls = []
    monkeypatch.setattr(S, "starts_a_word", lambda raw, i: calls.append((raw, i)) or i == 3)
    assert S.han_sound_alikes("墨穿，墨穿", "墨川") == (("墨穿", "墨川"),)
    assert calls == [("墨穿，墨穿", 0), ("墨穿，墨穿", 3)]


@pytest.mark.parametrize("everyday", ["墨穿", "墨川"])
def test_an_everyday_span_or_term_gives_no_pair(plain_hooks, monkeypatch, everyday):
    monkeypatch.setattr(S, "everyday_han", lambda text: text == everyday)
    assert S.han_sound_alikes("墨穿", "墨川") == ()
    assert plain_hooks == []  # starts_a_word comes only after both everyday tests


def test_only_the_truth_of_the_tests_counts(monkeypatch):
    monkeypatch.setattr(S, "everyday_han", lambda text: [])
    monkeypatch.setattr(S, "starts_a_word", lambda raw, i: "yes")
    assert S.han_sound_alikes("墨穿", "墨川") == (("墨穿", "墨川"),)


def test_an_error_of_a_test_reaches_the_caller_unchanged(monkeypatch):
    error = LookupError("no dictionary")

    def failing(*args):
        raise error

    monkeypatch.setattr(S, "starts_a_word", failing)
    with pytest.raises(LookupError) as raised:
        S.han_sound_alikes("墨穿", "墨川")
    assert raised.value is error
    assert S.han_sound_alikes("墨川", "墨川") == ()  # never asked: no window passes


def test_no_han_terms_asks_nothing(monkeypatch):
    def never(*args):
        raise AssertionError("asked")

    monkeypatch.setattr(S, "everyday_han", never)
    monkeypatch.setattr(S, "starts_a_word", never)
    before = S._han_index_builds()
    assert S.han_sound_alikes("墨穿，星兰，飞舒", "Korvane\n墨\n云棋阁书院") == ()
    assert S._han_index_builds() == before


def test_more_than_five_pairs_keep_the_first_five(plain_hooks):
    glossary = "墨川\n星澜\n云棋阁\n飞书\n青川\n钉钉"
    raw = "丁丁，非输，墨穿，星兰，云七格，轻穿"
    got = S.han_sound_alikes(raw, glossary)
    assert got == (("丁丁", "钉钉"), ("非输", "飞书"), ("墨穿", "墨川"), ("星兰", "星澜"),
                   ("云七格", "云棋阁"))


# Real dictations with voxtrel.hanwords' own tests: the recogniser wrote a name or product of
# the glossary with same-sounding characters.
@pytest.mark.parametrize("raw, glossary, pairs", [
    ("明天下午跟墨穿对一下方案", "墨川", (("墨穿", "墨川"),)),
    ("今天的周报我会抄送给李斯涵", "李思涵（思涵）", (("李斯涵", "李思涵"),)),
    ("我们用飞舒的文档来写周会纪要", "飞书\n钉钉", (("飞舒", "飞书"),)),
    ("我们下周去云七格开会", "云棋阁", (("云七格", "云棋阁"),)),
    ("我跟张梓轩说过了，让浩然来负责测试", "张子轩\n昊然",
     (("张梓轩", "张子轩"), ("浩然", "昊然"))),  # in the order of their runs
    ("这个季度未来的销量不错", "蔚来", ()),   # 未来 is an everyday word
    ("这个需求我已经发给心澜了", "星澜", ()),  # xin is not xing
])
def test_real_dictations(raw, glossary, pairs):
    assert S.han_sound_alikes(raw, glossary) == pairs
    assert R.han_sound_alikes(raw, glossary) == pairs


def test_index_keys_read_each_term_alone():
    # 长 reads chang alone; the index holds each term's own reading.
    assert S._han_index(("墨川", "星澜", "星兰", "长安")) == {
        ("mo", "chuan"): "墨川", ("xing", "lan"): "星澜", ("chang", "an"): "长安"}


HOMOPHONES = "墨磨川穿传星兴澜兰蓝云七棋起格阁飞非书输舒，的 a"


@given(st.text(alphabet=HOMOPHONES, max_size=30),
       st.lists(st.text(alphabet="墨川星澜兰云棋阁飞书七（ ", min_size=1, max_size=5), max_size=5))
def test_against_the_reference(raw, lines):
    glossary = "\n".join(lines)
    assert S.han_glossary_terms(glossary) == R.han_glossary_terms(glossary)
    assert S.han_sound_alikes(raw, glossary) == R.han_sound_alikes(raw, glossary)

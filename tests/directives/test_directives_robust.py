"""Any text gives an answer or a clear Python error: empty, blank, a lone emoji, long and
adversarial dictations, lone surrogates, wrong types; the same answers as the Python reference
on generated dictations; and calls from many threads at once."""

import pytest
from hypothesis import given, strategies as st

from helpers import in_threads
from voxtrel.polish import directives as d

from directives_reference import fields

TEXT_FUNCS = [d.split_directive, d._last_clause, d._corrected, d.bracket_target, d._plain]

ODD_TEXTS = ["", " ", "\u3000\n\t", "😊", "。", "，，，", "\n\n", "翻译成英文" * 2000,
             "明天见。" * 2500 + "翻译成英文", "，" * 10000, " " * 10000 + "翻译成英文",
             ("甲" + " " * 30) * 300 + "。翻译成英文", "不对，" * 3000 + "英语"]


@pytest.mark.parametrize("text", ODD_TEXTS, ids=range(len(ODD_TEXTS)))
def test_odd_texts_give_answers(text, ref):
    for f in TEXT_FUNCS:
        f(text)
    assert d.apply_bracket(text, "翻译成英文") is not None
    assert d.apply_emoji(text, "😊").endswith("😊")
    assert d._parse(text, text) is None or len(text) < 40
    body, directive = d.split_directive(text)
    assert (body, fields(directive)) == ref.split_directive(text)


def test_long_dictation_with_a_directive():
    text = "今天的会议改到下午三点，请大家准时参加。" * 500 + "翻译成英文"
    body, directive = d.split_directive(text)
    assert directive.lang == "en" and body == text[:-5]


def test_lone_surrogates_raise_unicode_encode_error():
    for call in (lambda: d.split_directive("明天见\ud800"), lambda: d._parse("a", "\udfff"),
                 lambda: d.apply_bracket("甲", "\ud800"), lambda: d.apply_emoji("a", "\ud83d")):
        with pytest.raises(UnicodeEncodeError):
            call()


@pytest.mark.parametrize("call", [
    lambda: d.split_directive(None), lambda: d.split_directive(b"abc"),
    lambda: d._last_clause(1), lambda: d._corrected([]), lambda: d._parse("a", None),
    lambda: d.apply_emoji("a", 1), lambda: d.bracket_target(None),
    lambda: d.apply_bracket(None, "a"), lambda: d._plain(3), lambda: d._optional(1, True),
    lambda: d._emoji_pattern(False, what=1),
])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_flags_use_python_truth():
    class Bad:
        def __bool__(self):
            raise ZeroDivisionError
    with pytest.raises(ZeroDivisionError):
        d._parse("英文", "S", loose=Bad())


WORDS = ["明天见", "我们下周二出发", "把这段话", "翻译成", "英语", "日语", "不对", "应该是", "还是",
         "加个", "两个", "笑哭", "的表情", "爱心", "写得", "正式", "一点", "精简一下", "列成清单",
         "把最后一句", "括起来", "帮我", "请", "然后", "嗯", "不要", "ab", "😊"]
SEPS = ["，", "。", "！", "？", "；", "\n", " ", ",", "\u3000", "\x85", "\x1c", "\r", "…", "", "", ""]


@given(st.lists(st.tuples(st.sampled_from(WORDS), st.sampled_from(SEPS)), max_size=10))
def test_split_agrees_with_the_reference(ref, parts):
    text = "".join(w + s for w, s in parts)
    body, directive = d.split_directive(text)
    assert (body, fields(directive)) == ref.split_directive(text)


def test_many_threads_at_once():
    cases = ["明天见。翻译成英文", "我们下周二出发。翻译成日语，不对，英语", "好的。加个笑哭的表情",
             "明天见，加个班"] * 50
    want = [d.split_directive(c) for c in cases]
    errors = []

    def work():
        try:
            for _ in range(20):
                assert [d.split_directive(c) for c in cases] == want
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    in_threads(work)
    assert not errors


@given(st.lists(st.sampled_from(WORDS), min_size=1, max_size=4), st.booleans(), st.booleans(),
       st.booleans())
def test_parse_agrees_with_the_reference(ref, words, addressed, after_comma, loose):
    tail = "".join(words)
    got = fields(d._parse(tail, "S", addressed, after_comma, loose))
    assert got == ref.parse(tail, "S", addressed, after_comma, loose)

"""Sentence breaks put back from the raw transcript."""
import difflib
import re

from hypothesis import given, strategies as st

from voxtrel.polish import refiner as r

# 40 content characters in four clauses.
FINISHED = "我们明天上午十点开会，记得带上电脑和报告，会后一起去吃午饭，下午再仔细讨论明年预算问题"
RAW = "我们明天上午十点开会。记得带上电脑和报告！会后一起去吃午饭？下午再仔细讨论明年预算问题"


def test_marks_come_back():
    assert r.restore_sentence_breaks(FINISHED, RAW) == (
        "我们明天上午十点开会。记得带上电脑和报告！会后一起去吃午饭？下午再仔细讨论明年预算问题")


def test_guards():
    short = FINISHED[:-1]  # 39 content characters
    assert r.restore_sentence_breaks(short, RAW) == short
    one_more = FINISHED.replace("开会，", "开会。")
    assert r.restore_sentence_breaks(FINISHED, one_more) == FINISHED
    two_more = one_more + "。"
    assert r.restore_sentence_breaks(FINISHED, two_more) == one_more
    assert r.restore_sentence_breaks(FINISHED, RAW.replace("！", "!").replace("？", "?")) == FINISHED
    # "？！" counts as two: one mark in the text, three in the transcript.
    text = FINISHED.replace("开会，", "开会。")
    raw = "我们明天上午十点开会？！记得带上电脑和报告，会后一起去吃午饭，下午再仔细讨论明年预算问题"
    assert r.restore_sentence_breaks(text, raw) == text  # the first mark after 会 is "？" but "。" is there


def test_only_a_full_width_comma_right_after_is_replaced():
    for sep in ("、", "；", ",", " ", "”"):
        text = FINISHED.replace("开会，", "开会" + sep)
        out = r.restore_sentence_breaks(text, RAW)
        assert out.startswith("我们明天上午十点开会" + sep)
        assert len(out) == len(text)


def test_unpaired_character_changes_nothing_for_its_mark():
    text = FINISHED.replace("开会，", "聚会，")  # the model changed 开 → 聚: 会 still pairs
    text2 = FINISHED.replace("开会，", "开议，")   # 会 dropped: that mark finds no partner
    assert r.restore_sentence_breaks(text2, RAW).startswith("我们明天上午十点开议，")
    assert r.restore_sentence_breaks(text, RAW).startswith("我们明天上午十点聚会。")


def test_a_run_of_marks_puts_back_its_first():
    raw = FINISHED.replace("开会，", "开会？！").replace("报告，", "报告。。")
    assert r.restore_sentence_breaks(FINISHED, raw) == (
        "我们明天上午十点开会？记得带上电脑和报告。会后一起去吃午饭，下午再仔细讨论明年预算问题")


def test_mark_before_any_content_and_at_the_end():
    # A mark before the first content character pairs with nothing; a mark after the last
    # character of the text has no place to go.
    raw = "。" + RAW + "。"
    assert r.restore_sentence_breaks(FINISHED, raw) == reference(FINISHED, raw)
    assert r.restore_sentence_breaks(FINISHED, raw).endswith("问题")


def reference(text, raw):
    """The rule written out over difflib, as the slow, obvious version."""
    content = re.compile(r"[\u4e00-\u9fffA-Za-z0-9]")
    brk = re.compile(r"[。！？]")
    if len(content.findall(text)) < 40 or len(brk.findall(text)) >= len(brk.findall(raw)) - 1:
        return text
    raw_at = [i for i, c in enumerate(raw) if content.match(c)]
    out_at = [i for i, c in enumerate(text) if content.match(c)]
    sm = difflib.SequenceMatcher(None, [raw[i] for i in raw_at], [text[i] for i in out_at],
                                 autojunk=False)
    mapped = {}
    for a, b, size in sm.get_matching_blocks():
        for t in range(size):
            mapped[a + t] = b + t
    chars = list(text)
    for m in brk.finditer(raw):
        before = [k for k, off in enumerate(raw_at) if off < m.start()]
        if not before or before[-1] not in mapped:
            continue
        q = out_at[mapped[before[-1]]] + 1
        if q < len(chars) and chars[q] == "，":
            chars[q] = m.group()
    return "".join(chars)


pieces = st.sampled_from(list("我们明天开会记得带电脑报告吃饭的了是aB1") + ["，", "。", "！", "？", " "])


@given(st.lists(pieces, min_size=30, max_size=120), st.lists(pieces, min_size=30, max_size=120))
def test_against_difflib_reference(a, b):
    raw, text = "".join(a), "".join(b)
    assert r.restore_sentence_breaks(text, raw) == reference(text, raw)


def test_against_reference_on_fixtures():
    for text, raw in [(FINISHED, RAW), (FINISHED * 3, RAW * 3), (FINISHED + FINISHED, RAW)]:
        assert r.restore_sentence_breaks(text, raw) == reference(text, raw)


# Repetitive texts, where difflib's own search is quadratic and ours takes another road: the
# marks come back exactly where the reference puts them, ties between equal blocks included.
repeats = st.sampled_from(["是吧", "是吧，", "是吧。", "对对对", "好的好的", "哈", "，", "。", "？",
                           "的", "是"])


@given(st.lists(repeats, min_size=20, max_size=200), st.lists(repeats, min_size=20, max_size=200))
def test_repetitive_texts_against_difflib_reference(a, b):
    raw, text = "".join(a), "".join(b)
    assert r.restore_sentence_breaks(text, raw) == reference(text, raw)


@given(st.integers(40, 400), st.integers(0, 399), st.sampled_from(["", "的", "是", "吧吧"]))
def test_one_edit_in_a_repetitive_reply(n, at, insert):
    raw = "是吧。" * n
    text = "是吧，" * n
    at = at % len(text)
    text = text[:at] + insert + text[at:]
    assert r.restore_sentence_breaks(text, raw) == reference(text, raw)

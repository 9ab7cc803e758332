"""Same-sound matching by toneless reading, and cutting a spoken span with its seam mended."""
import pytest
from hypothesis import given, strategies as st
from pypinyin import lazy_pinyin

from voxtrel.polish import clarify as C


@pytest.mark.parametrize("text", ["", "重庆的长城很长", "我叫王敬，是Alice的同事。", "银行行长", "a1 b"])
def test_py_is_lazy_pinyin(text):
    assert C._py(text) == tuple(lazy_pinyin(text))
    assert isinstance(C._py(text), tuple)


@pytest.mark.parametrize("a, b, same", [
    ("张", "张三", False),   # lengths differ
    ("西", "xi", False),     # lengths differ, though both read xi
    ("是", "事", True),
    ("陈", "程", False),     # chen, cheng
    ("", "", True),
    ("A", "a", False),       # non-Han runs compare exactly
    ("王敬", "王静", True),   # tones never tell readings apart
    ("长大", "涨大", True),   # each side read by itself: 长 reads zhang before 大
])
def test_same_sound(a, b, same):
    assert C._same_sound(a, b) is same


@pytest.mark.parametrize("word, target, found", [
    ("我姓章", "张", "章"),
    ("张", "张三", None),
    ("随便什么", "", ""),
    ("眼镜", "静", "镜"),
    ("安静安静", "静", "静"),  # the leftmost window
    ("", "静", None),
])
def test_match_in(word, target, found):
    assert C._match_in(word, target) == found


@pytest.mark.parametrize("text, target, out", [
    ("章先生和章太太", "张", "张先生和张太太"),
    ("张章", "张", "张张"),
    ("北京和南京", "", "北京和南京"),
    ("王敬a敬", "静", "王静a静"),
    ("敬a", "静a", "敬a"),            # a window with a letter is never replaced
    ("㐀敬", "静", "㐀静"),            # Extension A is not Han here, nor replaced
    ("王敬王静", "王静", "王静王静"),
])
def test_replace_same_sound(text, target, out):
    assert C._replace_same_sound(text, target) == out


def span(text, piece, start_at=0):
    start = text.index(piece, start_at)
    return start, start + len(piece)


@pytest.mark.parametrize("text, piece, out", [
    ("我姓江，甲乙丙", "甲乙丙", "我姓江"),
    ("我姓江，甲乙丙。", "甲乙丙。", "我姓江。"),
    ("我姓江，甲乙丙，明天见", "甲乙丙，", "我姓江，明天见"),
    ("我姓江甲乙丙明天见", "甲乙丙", "我姓江，明天见"),
    ("甲乙，明天见", "甲乙，", "明天见"),
    ("前面，删掉。后面", "删掉", "前面。后面"),
    ("甲、乙、删掉。", "删掉。", "甲、乙。"),
    ("前面，删掉 ！", "删掉 ！", "前面！"),
    ("第一行，删掉\n第二行", "删掉", "第一行，第二行"),
    ("前面 删掉 后面", "删掉", "前面，后面"),
])
def test_cut(text, piece, out):
    assert C._cut(text, *span(text, piece)) == out


def test_cut_empty_span_joins_running_text():
    assert C._cut("前面后面", 2, 2) == "前面，后面"


@pytest.mark.parametrize("start, end", [(-3, -1), (5, 2), (0, 10**30), (-10**30, 3), (True, 3)])
def test_cut_reads_offsets_as_a_slice_would(ref, start, end):
    text = "我姓江，三点水的江。"
    s, e = start, end
    assert C._cut(text, s, e) == ref.cut(text, max(min(s, 10**9), -10**9), max(min(e, 10**9), -10**9))


def test_cut_refuses_what_is_no_offset():
    with pytest.raises(TypeError):
        C._cut("甲", 0.5, 1)


texts = st.text(alphabet=st.sampled_from(list("章张长王敬静镜京安，。、！ \n\u3000a重庆行")), max_size=16)


@given(texts, texts)
def test_same_sound_and_windows_match_the_reference(ref, a, b):
    assert C._same_sound(a, b) == ref.same_sound(a, b)
    assert C._match_in(a, b[:3]) == ref.match_in(a, b[:3])
    assert C._replace_same_sound(a, b[:2]) == ref.replace_same_sound(a, b[:2])


@given(texts, st.integers(0, 16), st.integers(0, 16))
def test_cut_matches_the_reference(ref, text, start, end):
    start, end = sorted((min(start, len(text)), min(end, len(text))))
    assert C._cut(text, start, end) == ref.cut(text, start, end)

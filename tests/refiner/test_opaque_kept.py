"""Code, links, paths and addresses inside Chinese text come back byte for byte from every rule
of the refiner: no number rewrite, homophone, filler, extras, punctuation, spacing, white-space
or list rule reaches inside them. Only peeling a wrapper off a whole reply may change them, so
the texts here always hold Chinese text before and after their spans."""
import pytest
from hypothesis import given, settings, strategies as st

from refiner_chain import chain
from voxtrel.polish import refiner as r

# Chinese text that every kind of rule has something to do in: fillers, hums, spoken extras,
# numbers, sure homophones, half-width marks, question words, list-like lines.
PROSE = st.sampled_from([
    "嗯，那个，我想问一下", "我们明天三点半开会", "你在看一下", "如果要是下雨", "二零二四年三月五号",
    "需要要快一点", "或者是周二", "他说，嗯，", "帮我定两张机票", "你来吗", "别忘计了", "好的。",
    "呃我们走", "其实呢，", "你觉得呢", "电话一三八一二三四五六七八", "这个这个问题", "第一，",
    "谢谢，张伟", "，嗯", "那个 ", "嗯", "然后这个，", "百分之五十",
])
MARK = st.sampled_from(["", "，", "。", "：", " ", "  ", "\n", "\n\n\n"])
# What a span may hold: the characters the rules rewrite, blanks and breaks included.
INSIDE = st.text(alphabet="二零三点半五号在看一下如果要是嗯呃那个，,。.;：x= 1a", min_size=1, max_size=12)
SEGMENT = st.text(alphabet="abc123二零三点半在看一下嗯_-.", min_size=1, max_size=10)


@st.composite
def span(draw, kind):
    if kind == "link":
        return "https://ex.com/" + draw(SEGMENT) + draw(st.sampled_from(["", "?q=" + draw(SEGMENT), ",", ";"]))
    if kind == "path":
        return "/usr/" + draw(SEGMENT) + "/" + draw(SEGMENT)
    if kind == "home":
        return draw(st.sampled_from(["./", "../", "~/"])) + draw(SEGMENT)
    if kind == "drive":
        return "C:\\" + draw(SEGMENT)
    if kind == "inline":
        return "`" + draw(INSIDE).replace("\n", "") + "`"
    if kind == "mail":
        return "ab.c@ex.com"
    lines = draw(st.lists(st.sampled_from(
        ["x  =  1", "二零二四年三月五号", "三点半", "- 一项。", "• 二项", "1. 在看一下。", "", "   ", "嗯，那个，", "a  ", "；；"]),
        min_size=1, max_size=5))
    return "```" + draw(st.sampled_from(["", "py"])) + "\n" + "\n".join(lines) + "\n```"


@st.composite
def text_with_spans(draw):
    """A text of prose and spans, always opening and closing with prose, and the spans in it."""
    parts, spans = [draw(PROSE)], []
    for _ in range(draw(st.integers(1, 3))):
        kind = draw(st.sampled_from(["link", "path", "home", "drive", "inline", "fence", "mail"]))
        s = draw(span(kind))
        # A path or an address is one only after a character that is no letter or digit, and a
        # rewrite of the prose before it (一 -> 1) would change what it is: set it apart.
        before = draw(MARK if kind in ("link", "inline", "fence") else st.sampled_from([" ", "，", "\n"]))
        # A link or path runs on over everything but white space and full-width stops: end it.
        parts += [before, s, draw(st.sampled_from([" ", "，", "\n", "。"])), draw(PROSE)]
        spans.append(s)
    return "".join(parts), spans


RULES = {
    "clean": r.clean,
    "clean, wrappers kept": lambda t: r.clean(t, False),
    "normalize": r.normalize,
    "normalize, rules-only form": lambda t: r.normalize(t, "other", False, False),
    "normalize chat": lambda t: r.normalize(t, "chat"),
    "normalize terminal": lambda t: r.normalize(t, "terminal"),
    "normalize_partial": r.normalize_partial,
    "drop_leading_filler": r.drop_leading_filler,
    "drop_trailing_hum": r.drop_trailing_hum,
    "trim_spoken_extras": r.trim_spoken_extras,
    "fix_sure_homophones": r.fix_sure_homophones,
    "space_han_latin": r.space_han_latin,
    "final punctuation": lambda t: r._final_punctuation(t, "other"),
    "question mark": r._question_mark,
    "whole chain": chain,
    "whole chain, chat": lambda t: chain(t, "chat"),
}


def in_order(spans, out):
    pos = 0
    for s in spans:
        found = out.find(s, pos)
        if found < 0:
            return s
        pos = found + len(s)
    return None


@settings(max_examples=300, deadline=None)
@given(text_with_spans())
def test_spans_survive_every_rule(case):
    text, spans = case
    # The generator's spans are exactly what the module calls opaque in this text.
    assert [text[a:b] for a, b in r.opaque_spans(text)] == spans
    for name, rule in RULES.items():
        out = rule(text)
        assert in_order(spans, out) is None, (name, text, out, in_order(spans, out))


@pytest.mark.parametrize("text,kept", [
    ("日期见 https://ex.com/二零二四年三月五号 这一页", "https://ex.com/二零二四年三月五号"),
    ("把 `三点半` 改成变量", "`三点半`"),
    ("代码是 `x  =  1` 没错", "`x  =  1`"),
    ("看下面\n```\nx  =  1\n\n\n\ny = 2  \n```\n就这样", "```\nx  =  1\n\n\n\ny = 2  \n```"),
    ("路径在 ./在看一下/二零二四 里面", "./在看一下/二零二四"),
    ("清单\n```\n- 一项。\n• 二项\n```\n完", "```\n- 一项。\n• 二项\n```"),
    ("链接是 https://ex.com/a?x=如果要是 好的", "https://ex.com/a?x=如果要是"),
])
def test_examples(text, kept):
    for name, rule in RULES.items():
        assert kept in rule(text), name


@pytest.mark.parametrize("text,expected", [
    ("嗯./src/main.c 是入口", "./src/main.c 是入口"),   # the cut stops where the path begins
    ("嗯，./src/main.c 是入口", "./src/main.c 是入口"),
    ("你看 https://ex.com/a,嗯", "你看 https://ex.com/a,嗯"),  # the hum is the link's tail
    ("我们三点半开会 `三点半`", "我们三点半开会 `三点半`"),
])
def test_fillers_stop_at_spans(text, expected):
    out = r.drop_trailing_hum(r.drop_leading_filler(text))
    assert out == expected

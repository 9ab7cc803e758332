"""The layout steps: paragraphs for a whole text, the seam of two parts, merging short
paragraphs, at most two paragraphs, paragraph count by length and splitting long blocks. Each
gate and seam on real paragraphs, then every step against the plain Python reference."""
import pytest
from hypothesis import given, strategies as st

import paragraphs_reference as R
from voxtrel.polish import paragraphs as P


def han(n, end="。"):
    """n code points of ordinary Han text, the last of them `end` (when given)."""
    body = ("我们下周要把项目的进度再对一遍" * (n // 15 + 1))[: n - len(end)]
    return body + end


# ---- boundaries, _two_paragraphs, paragraphize --------------------------------------------

def test_boundaries_gates():
    assert P.boundaries([]) == [] and P.boundaries(["一句话。"]) == []
    # Nothing closes a paragraph under 20 code points, nor leaves a tail under 20.
    assert P.boundaries([han(19), "另外，" + han(30)]) == []
    assert P.boundaries([han(20), "另外，" + han(30)]) == [1]
    assert P.boundaries([han(30), "另外，" + han(16)]) == []
    assert P.boundaries([han(30), "另外，" + han(17)]) == [1]


def test_boundaries_restart_after_a_break():
    parts = [han(40), "另外，" + han(30), "另外，" + han(30), "然后" + han(40)]
    cuts = P.boundaries(parts)
    assert cuts == R.boundaries(parts) and 0 not in cuts
    assert cuts == [1, 2, 3]


def test_two_paragraphs_sides_and_ties():
    assert P._two_paragraphs(["一句。"]) is None
    assert P._two_paragraphs([han(14), han(30)]) is None  # 14 code points before the seam
    assert P._two_paragraphs([han(15), han(15)]) == han(15) + "\n\n" + han(15)



def test_equal_chances_earliest_seam_here_latest_by_length():
    # Seams 5 and 6 fall into the same bins with the same sentence weight and no marker: their
    # probabilities are equal to the last bit, and stand above every other seam's.
    parts = [han(33), "好。", "好。", "好。", "对的。", "行的。", "大家" + han(38)]
    assert P.break_probability(42, 5, parts[5], 46, 88) == P.break_probability(45, 6, parts[6], 43, 88)
    assert P._two_paragraphs(parts) == "".join(parts[:5]) + "\n\n" + "".join(parts[5:])
    assert P.by_length("".join(parts), 0) == "".join(parts[:6]) + "\n\n" + parts[6]


MEETING = ("今天的会主要讨论了三件事。第一是预算，大家同意先按去年的标准执行。"
           "另外，市场部提出要在下个月加一次推广活动。所以我们需要在周五之前把方案定下来。"
           "目前人手有点紧张，可能要从其他组借两个人。")


@pytest.mark.parametrize("text,expected", [
    ("", ""), ("   ", "   "), ("一句话。", "一句话。"),
    ("第一句。\n第二句。", "第一句。\n第二句。"),
    (MEETING + "\n", MEETING + "\n"),
    ("Latin prose. Only full stops. No breaks here at all because a full stop ends no sentence.",
     "Latin prose. Only full stops. No breaks here at all because a full stop ends no sentence."),
    (MEETING, "今天的会主要讨论了三件事。第一是预算，大家同意先按去年的标准执行。\n\n"
              "另外，市场部提出要在下个月加一次推广活动。\n\n所以我们需要在周五之前把方案定下来。"
              "目前人手有点紧张，可能要从其他组借两个人。"),
])
def test_paragraphize(text, expected):
    assert P.paragraphize(text) == expected


def test_paragraphize_short_texts():
    short = ("我们下周一上午开会讨论明年预算和人员安排的事。另外，市场部还需要一份详细的推广方案。"
             "请大家提前准备好各自负责的材料。")
    assert len(short) < 70 and len(P._CONTENT.findall(short)) >= 50
    assert P.paragraphize(short) == ("我们下周一上午开会讨论明年预算和人员安排的事。\n\n"
                                     "另外，市场部还需要一份详细的推广方案。请大家提前准备好各自负责的材料。")
    two = "我们下周一开会讨论预算和推广的事情，请大家提前准备。另外，市场部还要一份详细的推广方案。"
    assert P.paragraphize(two) == two  # two sentences below min_total: unchanged
    assert P.paragraphize(short, min_total=0) == R.paragraphize(short, 0)


def test_paragraphize_latin_keeps_inner_spacing():
    text = ("We met today to talk about the budget. Everyone agreed on it! "
            "However, marketing wants another campaign next month? So we need a plan by Friday.")
    out = P.paragraphize(text)
    assert out == R.paragraphize(text)
    assert "\n\n " not in out and out == out.strip()
    assert out.replace("\n\n", " ") == text


def test_paragraphize_drops_a_leading_mark_only_when_laid_out():
    text = "。" + MEETING
    assert P.paragraphize(text).startswith("今天")
    assert P.paragraphize("。一句话。") == "。一句话。"


# ---- new_paragraph_at_cut ----------------------------------------------------------------

@pytest.mark.parametrize("before,after,remaining,expected", [
    ("", "另外，下一部分。", 200, True),
    ("前一部分。", "   ", 5, True),
    ("前一部分。", "。！？", 5, True),
    # The gates say no before the model, which would say yes.
    (han(19), "另外，下一部分的内容。", 200, False),
    (han(20), "另外，下一部分的内容。", 200, True),
    (han(60), "另外，下一部分的内容。", 19, False),
    (han(60), "另外，下一部分的内容。", 20, True),
    (han(20), "另外，没有句号的下一部分", 200, True),
    (han(20), "没有句号的下一部分", 200, False),
])
def test_new_paragraph_at_cut(before, after, remaining, expected):
    assert P.new_paragraph_at_cut(before, after, remaining, 400) is expected
    assert R.new_paragraph_at_cut(before, after, remaining, 400) is expected


def test_seam_below_threshold_continues():
    # A short paragraph of one sentence, no marker, little to come: the model says no.
    assert P.new_paragraph_at_cut(han(24), "好的。", 29, 53) is False


# ---- tidy ------------------------------------------------------------------------------

@pytest.mark.parametrize("text,expected", [
    ("  一行，没有换行  ", "  一行，没有换行  "),
    ("- 没有换行的列表", "- 没有换行的列表"),
    (" \t\n \n\t", ""),
    ("第一行没有标点\n第二行。\n\n第二块没有标点", "第一行没有标点第二行。第二块没有标点"),
    ("第一块\n\n第二块", "第一块，第二块"),
    ("圆周率大约是\n3.14，很好记", "圆周率大约是\n3.14，很好记"),
    ("说明：\n -5 度以下停工\n\n好", "说明：\n -5 度以下停工\n\n好"),
])
def test_tidy_cases(text, expected):
    assert P.tidy(text) == expected


def test_tidy_lengths():
    b10, b30, b40 = han(10), han(30), han(40)
    assert P.tidy(f"{b10}\n\n{b30}\n\n{b40}") == f"{b10}{b30}\n\n{b40}"
    assert P.tidy(f"{b40}\n\n{b10}\n\n{b40}") == f"{b40}\n\n{b10}{b40}"
    assert P.tidy(f"{b40}\n\n{b40}\n\n{han(10, '')}") == f"{b40}\n\n{b40}{han(10, '')}"
    assert P.tidy(f"{b40}\n\n{han(40, '')}\n\n{han(10, '')}") == (
        f"{b40}\n\n{han(40, '')}，{han(10, '')}")
    five = "\n\n".join([han(5)] * 4 + [han(60)])
    assert P.tidy(five) == han(5) * 4 + "\n\n" + han(60)
    four = "\n\n".join([han(4)] * 4 + [han(60)])
    assert P.tidy(four) == han(4) * 4 + han(60)
    # 69 code points without line feeds make one paragraph; 70 do not.
    assert P.tidy(f"{han(35)}\n\n{han(34)}") == han(35) + han(34)
    assert P.tidy(f"{han(35)}\n\n{han(35)}") == f"{han(35)}\n\n{han(35)}"


def test_tidy_counts_inner_line_feeds_in_paragraph_lengths():
    nineteen = han(10, "") + "\n" + han(9)  # 19 characters and a line feed: 20 long
    text = f"{nineteen}\n\n{han(40)}\n\n{han(40)}"
    assert P.tidy(text) == f"{nineteen}\n\n{han(40)}\n\n{han(40)}"


def test_tidy_separators():
    text = f"  {han(40)}\n \n\n\t\n{han(40)}  \n\n\u3000{han(40)}\n"
    assert P.tidy(text) == f"{han(40)}\n\n{han(40)}\n\n{han(40)}"
    lines = f"  {han(40)}\n{han(40)}  "
    assert P.tidy(lines) == lines.strip()


# ---- at_most_two -------------------------------------------------------------------------

NOTE = "明天上午九点开会。\n\n请大家带上电脑，提前看一下材料。\n\n会后一起吃午饭，地点另行通知。"


def test_at_most_two():
    assert P.at_most_two("一块。\n\n两块。") == "一块。\n\n两块。"
    assert P.at_most_two(NOTE) == "明天上午九点开会。请大家带上电脑，提前看一下材料。\n\n会后一起吃午饭，地点另行通知。"
    assert P.at_most_two(NOTE, limit=len(P._CONTENT.findall(NOTE))) == NOTE
    assert P.at_most_two(NOTE, limit=0) == NOTE
    listed = "准备材料：\n\n1、带电脑\n\n带充电器。"
    assert P.at_most_two(listed) == listed
    one = "第一块没有句号\n\n第二块也没有\n\n第三块才结束。"
    assert P.at_most_two(one) == one  # one sentence: no seam
    tiny = "好。\n\n行。\n\n走。"
    assert P.at_most_two(tiny) == tiny


def test_at_most_two_counts_only_content_characters():
    # 119 content characters over three blocks, punctuation and full-width letters not counted.
    blocks = [han(40), "ＡＢＣ" + han(40), han(45)]
    text = "\n\n".join(blocks)
    count = len(P._CONTENT.findall(text))
    assert P.at_most_two(text, count + 1) != text
    assert P.at_most_two(text, count) == text


# ---- by_length ---------------------------------------------------------------------------

def memo(n_sentences):
    base = ["今天主要想聊一下新版本的上线计划。", "另外，测试环境还有两个问题没有解决。",
            "所以我建议先把发布时间往后推一周？", "目前运营那边已经准备好了宣传材料。",
            "但是客服的培训还没有开始安排。", "我希望大家在周三之前给我一个明确的答复。",
            "其实这次的改动并不算大，风险也可控。", "不过数据迁移的部分还需要再确认一遍。"]
    return "".join((base * 4)[:n_sentences])


def test_by_length_gates():
    assert P.by_length("") == "" and P.by_length(" \n ") == " \n "
    text = memo(12)
    assert P.by_length(text + "\n\n- 附件一") == text + "\n\n- 附件一"
    assert P.by_length(memo(6) + "\n" + memo(6)) == memo(6) + "\n" + memo(6)
    count = len(P._CONTENT.findall(text))
    assert P.by_length(text, count + 1) == text
    assert P.by_length(text, count) != text


@pytest.mark.parametrize("n_sentences", [10, 14, 16, 19, 22, 32])
def test_by_length_paragraph_counts(n_sentences):
    text = memo(n_sentences)
    count = len(P._CONTENT.findall(text))
    want = next(c for bound, c in P._PARAGRAPHS_BY_LENGTH if count < bound)
    out = P.by_length(text)
    assert out == R.by_length(text)
    paragraphs = out.split("\n\n")
    assert 2 <= len(paragraphs) <= want
    assert all(len(p) >= 20 and p == p.strip() for p in paragraphs)
    assert "".join(paragraphs) == text


def test_by_length_two_sentences_always_split():
    text = han(80) + han(80)
    assert P.by_length(text) == han(80) + "\n\n" + han(80)
    assert P.by_length(han(150, "")) == han(150, "")  # one sentence


def test_by_length_relays_several_paragraphs():
    text = memo(4) + "\n\n" + memo(5) + "\n\n\n" + memo(3)
    out = P.by_length(text)
    assert out == R.by_length(text) and "".join(out.split("\n\n")) == memo(4) + memo(5) + memo(3)


@pytest.mark.parametrize("sentence,asked", [
    ("你觉得呢？", True), ("真的吗?  ", True), ("他问：“去吗？”", True), ("他问：“去吗？」）", True),
    ("他问“去吗? ”", False), ("好的。", False), ("", False),
])
def test_after_question(sentence, asked):
    assert P._after_question(sentence) is asked


# ---- split_long_blocks ---------------------------------------------------------------------

def test_split_long_blocks():
    assert P.split_long_blocks("") == "" and P.split_long_blocks(" \n\n ") == ""
    assert P.split_long_blocks("  短的一段。\n第二行  ") == "短的一段。\n第二行"
    text = f"{han(30)} \n \n\n\u3000 {han(30)}"
    assert P.split_long_blocks(text) == f"{han(30)} \n\n\u3000 {han(30)}"
    long = memo(10)
    cut = P.split_long_blocks(long)
    assert cut != long and cut.replace("\n\n", "") == long
    assert P.split_long_blocks(long, limit=len(P._CONTENT.findall(long))) == long
    assert P.split_long_blocks("12.5公斤的货物。" + long) == "12.5公斤的货物。" + long
    assert P.split_long_blocks("- " + long) == "- " + long
    assert P.split_long_blocks(han(200, "")) == han(200, "")


# ---- every step against the reference -----------------------------------------------------

PIECES = st.sampled_from([
    "好的", "我们明天开会", "另外，", "所以我", "但是", "然后", "其实", "预算", "Hello", "world",
    "ok", "3.5", "12", " ", "  ", "\n", "\n\n", "\n \n", "\t", "\u3000", "\u0085", "\u001c", "\r",
    "。", "！", "？", "!", "?", "，", ",", "、", "；", ":", "…", "”", "）", ".", "1. ", "2、", "- ",
    "• ", "最重要", "１", "５", "\n3. ", "\n  4. ", "\n5、", "P0",
])
TEXTS = st.lists(PIECES, max_size=80).map("".join)
LIMITS = st.integers(-5, 140)


@given(TEXTS, LIMITS)
def test_steps_against_reference(text, limit):
    assert P.tidy(text) == R.tidy(text)
    assert P.paragraphize(text) == R.paragraphize(text)
    assert P.paragraphize(text, limit) == R.paragraphize(text, limit)
    assert P.at_most_two(text, limit) == R.at_most_two(text, limit)
    assert P.by_length(text, limit) == R.by_length(text, limit)
    assert P.split_long_blocks(text, limit) == R.split_long_blocks(text, limit)
    assert P.prioritize(text) == R.prioritize(text)
    parts = R.sentences(text)
    assert P.boundaries(parts) == R.boundaries(parts)
    assert P._two_paragraphs(parts) == R._two_paragraphs(parts)


@given(TEXTS, TEXTS, st.integers(0, 400))
def test_seam_against_reference(before, after, remaining):
    total = len(before) + remaining
    assert P.new_paragraph_at_cut(before, after, remaining, total) == \
        R.new_paragraph_at_cut(before, after, remaining, total)


@given(st.lists(TEXTS, max_size=6))
def test_joined_against_reference(blocks):
    assert P._joined(blocks) == R._joined(blocks)

"""Former faults of the layout rules, each kept as a row: a doubled comma after a letter opener,
a decimal read as an item number, sub-items moved above their parents, Latin words glued at
joins."""
import pytest

from voxtrel.polish import paragraphs as P

BODY = ("下周一的项目例会改到周三下午两点，地点还是三楼的大会议室。请您提前看一下附件里的季度数据，"
        "会上需要您对明年的预算方向给个意见。")


# ---- no comma after a paragraph that already ends in a pause or sentence mark -------------

@pytest.mark.parametrize("text,expected", [
    ("王总，\n\n下周一的会改到周三。", "王总，下周一的会改到周三。"),
    ("王总，\n\n" + BODY, "王总，" + BODY),
    ("时间、\n\n地点都定了", "时间、地点都定了"),
    ("先说结论；\n\n再说原因", "先说结论；再说原因"),
    ("注意事项:\n\n带好证件", "注意事项:带好证件"),
    ("第一块\n\n第二块", "第一块，第二块"),  # a block without a mark still gets its comma
])
def test_no_second_comma(text, expected):
    assert P.tidy(text) == expected


# ---- a decimal at a line start is not an item number ------------------------------------------

def test_decimal_is_not_an_item_number():
    assert P._NUMBERED.match("3.5公斤的样品今天寄出") is None
    assert P._NUMBERED.match("3.５公斤") is None
    assert P._NUMBERED.match("3. 5个人参加").group(5) == "5个人参加"
    assert P._NUMBERED.match("3、5个人参加").group(5) == "5个人参加"
    assert P._LIST_LINE.match("12.5公斤")  # the engine's list-line test keeps its reading
    text = "1. 采购清单\n2. 订机票\n3.5公斤的样品今天寄出，这个最重要"
    assert P.prioritize(text) == text  # formerly "1.5公斤…": the weight itself was changed


# ---- sub-items stay under their parents -------------------------------------------------------

def test_mixed_indents_are_not_reordered():
    text = "1. 准备材料\n  1. 打印合同\n  2. 签字，这个最重要\n2. 订会议室"
    assert P.prioritize(text) == text
    text = "1. 订会议室\n\t2. 发通知，最优先"
    assert P.prioritize(text) == text


def test_a_run_of_sub_items_alone_is_reordered():
    text = "  1. 打印合同\n  2. 签字，这个最重要"
    assert P.prioritize(text) == "  1. 签字，这个最重要\n  2. 打印合同"


# ---- Latin words are not glued together at joins ---------------------------------------------

@pytest.mark.parametrize("text,expected", [
    ("Hello\nworld, see you soon.", "Hello world, see you soon."),
    ("Are you ok?\n\nYes, I am.", "Are you ok? Yes, I am."),
    ("Thanks\n\nBob", "Thanks, Bob"),
    ("See the notes.\n\nThey are short", "See the notes. They are short"),
    ("Version 2.0\n\n3 bugs fixed", "Version 2.0, 3 bugs fixed"),
    ("我用Python\n写代码\n\nOK了吗", "我用Python写代码，OK了吗"),
    ("写好了\nPython版本\n\n明天发", "写好了Python版本，明天发"),
])
def test_latin_joins_in_tidy(text, expected):
    assert P.tidy(text) == expected


def test_latin_joins_when_blocks_are_run_together():
    text = "Did you see the note?\n\nThe demo moved to Friday!\n\nPlease update your calendars!"
    out = P.at_most_two(text)
    assert out.count("\n\n") == 1
    assert out.replace("\n\n", " ") == text.replace("\n\n", " ")
    memo = ("We reviewed the release plan for the new version and agreed on the main dates.\n\n"
            "Testing still has two open issues that need an owner this week!\n\n"
            "Marketing has prepared the launch material and the press notes already?\n\n"
            "Support training has not been scheduled yet and needs a date soon")
    assert P.by_length(memo, 0) == (
        "We reviewed the release plan for the new version and agreed on the main dates. "
        "Testing still has two open issues that need an owner this week!\n\n"
        "Marketing has prepared the launch material and the press notes already?\n\n"
        "Support training has not been scheduled yet and needs a date soon")

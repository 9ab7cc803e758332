"""Letter sign-off, opener line and the opener's lead."""
import pytest

from voxtrel.polish import refiner as r

BODY = "附件是本周的项目进展报告，请查收"

SIGNOFF = [
    (f"王总您好，{BODY}，谢谢，张伟", f"王总您好，{BODY}。\n\n谢谢，张伟"),
    (f"王总您好，{BODY}，\n \n谢谢 张伟", f"王总您好，{BODY}。\n\n谢谢，张伟"),
    (f"王总您好，{BODY}！谢谢，张伟。", f"王总您好，{BODY}！\n\n谢谢，张伟"),
    (f"各位好，{BODY}？祝好，李娜", f"各位好，{BODY}？\n\n祝好，李娜"),
    (f"你好，{BODY}…谢谢，小王", f"你好，{BODY}…。\n\n谢谢，小王"),
    (f"你好，{BODY}；谢谢，小王", f"你好，{BODY}；。\n\n谢谢，小王"),
    ("Hi Tom，报告已经发了。Thanks, Anna", "Hi Tom，报告已经发了。\n\nThanks，Anna"),
]

SIGNOFF_KEEPS = [
    f"{BODY}，谢谢，张伟",                   # no greeting
    f"王总您好，{BODY}",                      # no sign-off
    f"王总您好，{BODY}，谢谢你",
    f"王总您好，{BODY}，谢谢，大家",
    f"王总您好，{BODY}，谢谢你们",
    f"王总您好，{BODY}，谢谢支持",
    f"王总您好，{BODY}，感谢关注",
]


@pytest.mark.parametrize("text,expected", SIGNOFF)
def test_letter_signoff(text, expected):
    assert r.letter_signoff(text) == expected


@pytest.mark.parametrize("text", SIGNOFF_KEEPS)
def test_letter_signoff_keeps(text):
    assert r.letter_signoff(text) == text


def test_signoff_mid_text_loses_nothing():
    # Former bug: a closing word and name in mid-text took everything after them away.
    text = "王总您好，方案我看过了，谢谢，张伟。另外下周二的会议改到三点，请通知大家。"
    assert r.letter_signoff(text) == text
    # The sign-off at the very end is still laid out.
    end = "王总您好，谢谢，张伟帮忙改的方案我看过了。祝好，李娜"
    assert r.letter_signoff(end) == "王总您好，谢谢，张伟帮忙改的方案我看过了。\n\n祝好，李娜"


REST_41 = "我们" + "需要在周五之前完成所有的测试工作" * 2 + "然后提交报告给客户审核一下"


def test_opener_line_lays_out_long_text():
    text = "关于下周的出差安排，" + REST_41
    assert r.opener_line(text) == "关于下周的出差安排：\n\n" + REST_41
    assert r.opener_lead(text) == "关于下周的出差安排"


def test_opener_line_boundary():
    rest40 = "一" * 40
    assert r.opener_line("关于出差，" + rest40) == "关于出差，" + rest40
    assert r.opener_line("关于出差，" + rest40 + "二") == "关于出差：\n\n" + rest40 + "二"
    # Counted before the left white space goes.
    assert r.opener_line("关于出差，\n  " + rest40 + "二") == "关于出差：\n\n" + rest40 + "二"


def test_opener_line_cuts_a_closing_recap():
    body = "周一上午去上海，周二见客户。周三回北京，周四整理材料，周五提交报告给部门领导审核"
    text = "关于下周的出差安排，" + body + "，以上就是关于出差的安排。"
    assert r.opener_line(text) == "关于下周的出差安排：\n\n" + body + "。"
    unpunctuated = "周一上午去上海周二见客户周三回北京周四整理材料周五提交报告给部门领导审核一下"
    assert r.opener_line("关于出差，" + unpunctuated + "，以上是出差的安排") == (
        "关于出差：\n\n" + unpunctuated)


@pytest.mark.parametrize("body,expected", [
    ("以上就是全部内容", "以上就是全部内容"),
    ("周一出发…以上就是全部内容", "周一出发…"),
    ("没有重述", "没有重述"),
    ("周一去上海。以上是我的想法", "周一去上海。"),
    ("周一去上海，以上说的就是这周的安排。", "周一去上海"),
    # former bugs: a locative 上面 or a number's 以上 at the end was taken for a recap, and
    # everything from it on was lost
    ("请大家看一下，放在桌子上面的是这次的建议", None),
    ("周一去上海。上面的桌子上有份建议", None),
    ("要讨论的是预算超过一万元以上的情况", None),
    ("报名的人需要年满十八岁以上的安排", None),
    ("周一去上海，以上是初步的想法，具体还要再讨论的安排", None),
])
def test_drop_repeated_opener(body, expected):
    assert r._drop_repeated_opener(body) == (body if expected is None else expected)


def test_repeated_opener_never_leaves_only_the_heading():
    # Former bug: with only separators before the restatement, the whole dictation was lost
    # and the heading stood alone.
    body = "，\n 以上就是关于出差的安排"
    assert r._drop_repeated_opener(body) == body
    text = "关于下周的出差安排，" + REST_41 + "，以上就是关于出差的安排"
    out = r.opener_line(text)
    assert REST_41 in out


@pytest.mark.parametrize("text", ["", "我们明天开会", "关于", "那个关于出差，我们"])
def test_opener_lead_none(text):
    assert r.opener_lead(text) == ""

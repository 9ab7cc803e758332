"""Sure homophones: fixed only where the sound-alike is always wrong."""
import pytest

from voxtrel.polish import refiner as r

FIX = [
    # 再 … 一下
    ("你在看一下这个文件", "你再看一下这个文件"),
    ("我们可以在确认一下时间", "我们可以再确认一下时间"),
    ("在试一下，应该可以", "再试一下，应该可以"),
    # 订 for bookings
    ("记得提前定酒店", "记得提前订酒店"),
    ("帮我定机票", "帮我订机票"),
    ("我想预定会议室", "我想预订会议室"),
    ("定两张高铁票", "订两张高铁票"),
    ("帮我定了一间大床房", "帮我订了一间大床房"),
    # 记 (remember) in any text
    ("别忘计了", "别忘记了"),
    ("你要计住这个号码", "你要记住这个号码"),
    ("把这些都计下来", "把这些都记下来"),
    # 记 (note) only in a text about notes
    ("这是我的笔迹，开会的计录在备忘里", "这是我的笔记，开会的记录在备忘里"),
]

KEEP = [
    "",
    "我们现在看一下",
    "他正在看一下午的电影",
    "我在等一下班车",
    "他们在看一下子就明白了",
    "请确定酒店的位置",
    "决定机票的价格",
    "一定座位够用",
    "统计下来一共三百人",
    "设计得很好",
    "估计下来要三天",
    "别忘计算税费",
    "这个签名的笔迹很漂亮",          # no note cue
    # 笔迹 is also handwriting: on its own it is no note cue (a former bug made it 笔记)
    "我的笔迹很乱",
    "我把会议笔迹整理好了",
    "笔迹鉴定，记事本里的签名",       # note cue and mail cue: no note rule
    "他打破了世界纪录",
    "这部纪录片很好看",
    "每日计划写在笔记里",
]


@pytest.mark.parametrize("text,expected", FIX)
def test_fixes(text, expected):
    assert r.fix_sure_homophones(text) == expected


@pytest.mark.parametrize("text", KEEP)
def test_keeps(text):
    assert r.fix_sure_homophones(text) == text


def test_note_rule_sees_text_after_the_sure_rules():
    # No note cue in the input: "记下来" is written by the always-on 记 rule and only then
    # turns the note rule on.
    assert r.fix_sure_homophones("把会议纪录计下来") == "把会议记录记下来"
    assert r.fix_sure_homophones("把会议纪录发过来") == "把会议纪录发过来"

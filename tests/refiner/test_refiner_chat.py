"""Chat style and chat sentence joining."""
import pytest

from voxtrel.polish import refiner as r

STYLE = [
    ("好的。我到了。", "好的，我到了"),
    ("我到了。你在哪？", "我到了。你在哪？"),
    ("你好；明天见。", "你好，明天见"),
    ("我们明天开会。\n记得带电脑。", "我们明天开会，记得带电脑"),
    ("第一行\n\n第二行", "第一行，第二行"),
    ("需要准备：\n1. 苹果\n2. 香蕉\n谢谢。", "需要准备：\n1. 苹果\n2. 香蕉\n\n谢谢"),
    ("需要准备：\n\n1. 苹果\n\n2. 香蕉", "需要准备：\n1. 苹果\n2. 香蕉"),
    ("好的。\n- 苹果\n- 香蕉\n好的。", "好的\n- 苹果\n- 香蕉\n\n好的"),
    ("1. 苹果。\n2. 香蕉。", "1. 苹果。\n2. 香蕉"),
    ("我们明天上午十点在公司开会。\n记得带上电脑和上周的报告。\n会后一起吃午饭吧。好的呀",
     "我们明天上午十点在公司开会，记得带上电脑和上周的报告，会后一起吃午饭吧，好的呀"),
    ("我们明天上午十点在公司开会。\n记得带上电脑和上周的报告。\n会后一起吃午饭吧。好的呀呀",
     "我们明天上午十点在公司开会。记得带上电脑和上周的报告。会后一起吃午饭吧。好的呀呀"),
    ("好的。。", "好的。。"),
    ("", ""),
    (" \n\t ", ""),
    ("```\n代码；\n```。", "```\n代码；\n```。"),
]


@pytest.mark.parametrize("text,expected", STYLE)
def test_chat_style(text, expected):
    assert r._chat_style(text) == expected


LONG = "这是一段足够长的聊天消息用来测试段落的布局是否正确无误"


def test_chat_paragraphs_long_message():
    text = f"{LONG}\n第二行接着。\n\n  \n新的段落 plan\nA 结束"
    assert r._chat_style(text) == f"{LONG}第二行接着。\n\n新的段落 plan A 结束"


def test_chat_paragraphs_enumeration_runs_on():
    body = f"首先，{LONG}。\n\n其次，还要准备材料。\n\n另起一段。"
    assert r._chat_paragraphs(body) == f"首先，{LONG}。其次，还要准备材料。\n\n另起一段。"
    # The first paragraph never merges, and prose after list lines starts afresh.
    assert r._chat_paragraphs("其次，先说这个。") == "其次，先说这个。"
    text = f"{LONG}：\n1. 第一项\n其次，还要准备材料。"
    assert r._chat_style(text) == f"{LONG}：\n1. 第一项\n\n其次，还要准备材料"


SENTENCES = [
    ("好的。我到了。", [("好的", True), ("我到了", True)]),
    ("我到了。你在哪？", [("我到了", True), ("你在哪？", False)]),
    ("嗯。。好吧。", [("嗯。。好吧", True)]),
    ("他说“好的。”\n我知道了", [("他说“好的。”", False), ("我知道了", False)]),
    ("他说：“真的吗？！”然后走了。", [("他说：“真的吗？", False), ("！”然后走了", True)]),
    ("OK! 明天见", [("OK! 明天见", False)]),
    ("  好的 。 我到了  ", [("好的", True), ("我到了", False)]),
    ("", []),
    ("  \n ", []),
]


@pytest.mark.parametrize("body,expected", SENTENCES)
def test_chat_sentences(body, expected):
    assert r._chat_sentences(body) == expected


JOIN = [
    ("好的。我到了。", "好的，我到了"),
    ("我到了。你在哪？", "我到了。你在哪？"),
    ("我到了。\nAre you there?", "我到了。Are you there?"),
    ("我到了！你在哪？", "我到了！你在哪？"),
    ("好的！明天见", "好的！明天见"),
    ("我们明天开会\n记得带电脑", "我们明天开会，记得带电脑"),
    ("好。\n\n\n明天见", "好，明天见"),
    ("他说“好的。”\n我知道了", "他说“好的。”我知道了"),
    ("他叫“小王”\n明天来", "他叫“小王”，明天来"),
    ("好的……\n明天见", "好的……明天见"),
    ("收到～\n明天见", "收到～明天见"),
    ("他说：“真的吗？！”然后走了。", "他说：“真的吗？！”然后走了"),
]


@pytest.mark.parametrize("body,expected", JOIN)
def test_join_chat(body, expected):
    assert r._join_chat(r._chat_sentences(body)) == expected


def test_join_helpers():
    assert r._join_chat([]) == ""
    assert r._chat_join("", "明天见") == "明天见"
    assert r._chat_join("好的，", "明天见") == "好的，明天见"
    assert r._chat_join("真的吗？”", "好") == "真的吗？”好"
    assert r._chat_join("好的", "明天见") == "好的，明天见"
    assert r._join_lines(["plan", "A", "和", "B"]) == "plan A和B"
    assert r._join_lines([]) == ""


@pytest.mark.parametrize("left,expected", [
    # Former bug guard: joining looks only at the tail of the left piece, which must still see
    # a whole run of closing marks and the "$" before a final line break.
    ("好的？" + "”）" * 500, "好的？" + "”）" * 500 + "好"),
    ("好的" + "”" * 500, "好的" + "”" * 500 + "，好"),
    ("好的。\n", "好的。\n好"),
    ("好的”\n", "好的”\n，好"),
    ("\n", "\n，好"),
])
def test_chat_join_sees_the_whole_tail(left, expected):
    assert r._chat_join(left, "好") == expected


def test_join_chat_many_sentences():
    # Each join now appends in place and looks only at the tail; the result is the same as
    # joining piece by piece.
    sentences = [("好的", True), ("你在哪？", False), ("我到了”", False)] * 2_000
    assert r._join_chat(sentences) == "，".join(["好的。你在哪？我到了”"] * 2_000)

"""End punctuation: list-item periods, trailing pause marks, the lone final "。", the "？"."""
import pytest

from voxtrel.polish import refiner as r


@pytest.mark.parametrize("text,expected", [
    ("好的。", True), ("。", True), ("好的。。", False), ("", False),
    ("好的。 ", False), ("好的。\n", False), ("他说“好。”", False),
])
def test_ends_with_one_period(text, expected):
    assert r._ends_with_one_period(text) is expected


ITEM = [
    ("1. 苹果。", "1. 苹果"),
    ("  2、香蕉。", "  2、香蕉"),
    ("3)橙子。", "3)橙子"),
    ("4）梨。", "4）梨"),
    ("(5) 桃。", "(5) 桃"),
    ("（6）李。", "（6）李"),
    ("(7）杏。", "(7）杏"),
    ("- 葡萄。", "- 葡萄"),
    ("• 西瓜。", "• 西瓜"),
    ("*\t草莓。", "*\t草莓"),
    ("· 樱桃。", "· 樱桃"),
    ("-葡萄。", "-葡萄。"),
    ("·樱桃。", "·樱桃。"),
    ("1.5 公斤。", "1.5 公斤。"),
    ("2024. 年。", "2024. 年。"),
    ("1000. 项。", "1000. 项。"),
    ("1．苹果。", "1．苹果。"),
    ("一、苹果。", "一、苹果。"),
    ("a1. 苹果。", "a1. 苹果。"),
    ("1. 苹果。。", "1. 苹果。。"),
    ("我们明天开会。", "我们明天开会。"),
]


@pytest.mark.parametrize("line,expected", ITEM)
def test_drop_item_period(line, expected):
    assert r._drop_item_period(line) == expected


FINAL = [
    ("我们明天开会。", "我们明天开会"),
    ("第一句。\n第二句。", "第一句。\n第二句"),
    ("清单：\n1. 苹果。\n2. 香蕉。\n好的。", "清单：\n1. 苹果\n2. 香蕉\n好的"),
    ("好的，", "好的"),
    ("好的，、；\n\n", "好的"),
    ("好的。，", "好的"),
    ("好的，。", "好的，"),
    ("好的。。", "好的。。"),
    ("", ""),
    ("好的。 ", "好的。 "),
    ("好的，明天", "好的，明天"),
]


@pytest.mark.parametrize("text,expected", FINAL)
def test_final_punctuation(text, expected):
    for kind in ("other", "chat", "terminal"):
        assert r._final_punctuation(text, kind) == expected


QUESTION = [
    ("", ""),
    ("   ", "   "),
    ("你明天来吗", "你明天来吗？"),
    ("你明天来吗  \n", "你明天来吗？"),
    ("你明天来吗。", "你明天来吗。"),
    ("你明天来吗！ ", "你明天来吗！ "),
    ("你明天来吗…", "你明天来吗…"),
    ("你明天来吗～", "你明天来吗～？"),
    ("他问“你来吗”", "他问“你来吗”？"),
    ("我们明天开会", "我们明天开会"),
    ("这个方案行不行", "这个方案行不行？"),
    ("你们觉得呢", "你们觉得呢？"),
    ("你觉得这个方案怎么样", "你觉得这个方案怎么样？"),
    ("你是今天走还是明天走", "你是今天走还是明天走？"),
    ("他说了什么", "他说了什么？"),
    # Statements that must not become questions.
    ("没什么", "没什么"),
    ("就这么定了", "就这么定了"),
    ("我们走吧", "我们走吧"),
    ("这个方案不怎么样", "这个方案不怎么样"),
    ("我想了想还是去吧", "我想了想还是去吧"),
    ("我还在想呢", "我还在想呢"),
    ("好吧", "好吧"),
    ("我们是坐高铁还是坐飞机", "我们是坐高铁还是坐飞机？"),
    ("但是我们是开会还是吃饭", "但是我们是开会还是吃饭？"),
]

# Former bugs: a 还是 meaning "still" after a 是 of 但是, 于是, 只是, 要是 … made a statement
# a choice question, and so did a choice followed by 都 ("either is fine"); 没有什么 ("it's
# nothing") read as a question like 什么.
QUESTION_FORMER_BUGS = [
    ("其实也没有什么", "其实也没有什么"),
    ("但是我还是觉得这个方案更好", "但是我还是觉得这个方案更好"),
    ("于是我们还是决定留下", "于是我们还是决定留下"),
    ("只是最后还是没赶上", "只是最后还是没赶上"),
    ("要是明天还是下雨", "要是明天还是下雨"),
    ("结果是他还是会来", "结果是他还是会来"),
    ("我说的是红色还是蓝色都可以", "我说的是红色还是蓝色都可以"),
]


@pytest.mark.parametrize("text,expected", QUESTION + QUESTION_FORMER_BUGS)
def test_question_mark(text, expected):
    assert r._question_mark(text) == expected

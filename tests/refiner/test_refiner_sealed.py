"""The sealed texts as product content: each acts on real transcripts where it must and leaves
ordinary words and idioms alone where it must not.

The entries are opened the way the module opens them (voxtrel.assets._voxtrel_s) and compiled
both with Python's re (the reference) and with our wrapper (voxtrel._core.Regex), which must
agree. The filler entries are checked here directly, since the functions that use them are built
on top of this module.
"""
import re

import pytest

import voxtrel.assets as assets
from voxtrel import _core
from voxtrel.polish import refiner as r

OPENED = [assets._voxtrel_s(blob) for blob in r._VOXTREL_SEALED]
FLAGS = {1: re.I, 24: re.S}
CLASS_BODIES = {0, 21}


def source(i):
    return "[" + OPENED[i] + "]" if i in CLASS_BODIES else OPENED[i]


def py(i):
    return re.compile(source(i), FLAGS.get(i, 0))


def ours(i):
    return _core.Regex(source(i), int(FLAGS.get(i, 0)))


def test_every_entry_compiles_and_never_matches_the_empty_text():
    assert len(OPENED) == 29
    for i in range(29):
        assert py(i).search("") is None, i


def test_han_class_covers_content_han():
    han = py(0)
    assert all(han.fullmatch(chr(c)) for c in range(0x4E00, 0xA000, 97))
    assert han.fullmatch("〇") and not han.fullmatch("a") and not han.fullmatch("，")


def test_cn_numeral_class():
    num = py(21)
    assert all(num.fullmatch(c) for c in "零一二三四五六七八九十百千万亿两")
    assert not any(num.fullmatch(c) for c in "个的是A1")


# ---- spoken fillers (entries 2-12) --------------------------------------------------------

def at_start(i, text):
    m = py(i).match(text)
    return m.group() if m else None


@pytest.mark.parametrize("text,cut", [
    ("嗯，我觉得可以", "嗯，"),
    ("嗯嗯 我们开始吧", "嗯嗯 "),
    ("呃我想说一下", "呃"),
    ("啊，这个问题", "啊，"),
    ("额，我再想想", "额，"),
    ("额外的费用", None),
    ("额度不够了", None),
    ("啊呀太好了", None),
    ("嗯？你说什么", None),
    ("我们明天开会", None),
])
def test_lead_pause(text, cut):
    assert at_start(2, text) == cut


@pytest.mark.parametrize("text,answer", [
    ("好的，没问题", True), ("对，就是这样", True), ("是的", True), ("可以", True),
    ("行，明天见", True), ("收到", True), ("没错", True),
    ("好像不太对", False), ("对了，明天开会", False), ("行程改了", False),
    ("我觉得可以", False), ("是不是", False),
])
def test_answer_head(text, answer):
    assert (at_start(3, text) is not None) is answer


@pytest.mark.parametrize("text,cut", [
    ("那个，我想问一下", "那个，"),
    ("那个那个，我们开始", "那个那个，"),
    ("那个嗯我想说", "那个"),
    ("就是说，明天不去了", "就是说，"),
    ("那个人是谁", None),
    ("这个方案不错", None),
    ("就是说明书丢了", None),
    ("就是他", None),
])
def test_lead_nage(text, cut):
    assert at_start(4, text) == cut


EXTRAS = [
    # (entry, replacement, text, expected)
    (5, "", "我觉得，嗯，可以", "我觉得，可以"),
    (5, "", "这个怎么说呢，有点难", "这个有点难"),
    (5, "", "我们呃明天再说", "我们明天再说"),
    (5, "", "他嗯了一声", "他嗯了一声"),
    (5, "", "呃逆很难受", "呃逆很难受"),
    (6, "如果", "如果说明天下雨", "如果明天下雨"),
    (6, "如果", "如果说，你不来", "如果你不来"),
    (6, "如果", "如果要是不行", "如果不行"),
    (6, "如果", "如果说明书丢了", "如果说明书丢了"),
    (6, "如果", "如果说服不了他", "如果说服不了他"),
    (7, "需要", "我们还要需要一台电脑", "我们还需要一台电脑"),
    (7, "需要", "需要要准备什么", "需要准备什么"),
    (7, "需要", "主要需要三个人", "主要需要三个人"),
    (7, "需要", "只要需要就打电话", "只要需要就打电话"),
    (7, "需要", "这需要要求很高", "这需要要求很高"),
    (7, "需要", "他要需要的东西", "他要需要的东西"),
    (8, "或者", "红色或者是蓝色", "红色或者蓝色"),
    (8, "或者", "或者说是明天", "或者说是明天"),  # 或者说: "or rather"
    (8, "或者", "要么是我的错，或者是他的错", "要么是我的错，或者是他的错"),
    (8, "或者", "或者是不是该换一个", "或者是不是该换一个"),
    (9, "这", "这个这个问题", "这个问题"),
    (9, "这", "这这件事", "这件事"),
    (9, "这", "这个这样做不好", "这个这样做不好"),
]


@pytest.mark.parametrize("entry,repl,text,expected", EXTRAS)
def test_spoken_extras(entry, repl, text, expected):
    assert py(entry).sub(repl, text) == expected
    assert ours(entry).sub(repl, text) == expected


@pytest.mark.parametrize("text,particles", [
    ("今天啊，我们去公园", ["啊"]),
    ("其实呢，我不同意", ["呢"]),
    ("这么说吧，不是所有人都来", ["吧"]),
    ("这个嘛，再说", ["嘛"]),
    ("我们走吧，时间不早了", []),
    ("那你呢，去不去", []),
    ("干嘛，有事吗", []),              # 干嘛 is a word, not a particle
    ("哎呀，下雨了", []),              # nor is the 呀 of 哎呀
    ("你好啊", []),                    # at the end: not medial
])
def test_medial_particle(text, particles):
    assert [m.group() for m in py(10).finditer(text)] == particles


@pytest.mark.parametrize("before,keeps", [
    ("是", True), ("好", True), ("天", True), ("我的天", True), ("没问题", True),
    ("今天", False), ("其实", False), ("这个", False),
])
def test_answer_before_particle(before, keeps):
    assert (py(11).search(before) is not None) is keeps


@pytest.mark.parametrize("text,expected", [
    ("他们，这个，我们先开会", "他们，我们先开会"),
    ("你看，这个，我们先开会", "你看，这个，我们先开会"),  # 这个 may be the topic
    ("然后这个，我们再说", "然后这个，我们再说"),
    ("我们，这个，报告要改", "我们，这个，报告要改"),  # a determiner
    ("我要这个，那个不要", "我要这个，那个不要"),
    ("然后这个问题很重要", "然后这个问题很重要"),
    ("就是这个，对", "就是这个，对"),
])
def test_topic_zhege(text, expected):
    assert py(12).sub("", text) == expected


# ---- our wrapper agrees with re on every sealed pattern ------------------------------------

SAMPLES = [
    "嗯，那个，我觉得这个方案，怎么说呢，还可以吧，你在看一下",
    "王总您好，附件是报告，请查收，谢谢，张伟",
    "关于下周的出差安排，周一去上海。以上就是关于出差的安排。",
    "你觉得怎么样", "你是今天走还是明天走", "帮我定两张机票，提前定酒店", "别忘计了，笔迹",
    "其次，第二点", "Polished text: hi", "润色后的文本：你好",
]


@pytest.mark.parametrize("i", [i for i in range(29) if i not in CLASS_BODIES])
def test_wrapper_agrees_with_re(i):
    for text in SAMPLES:
        expected = [m.span() for m in py(i).finditer(text)]
        got = [m.span() for m in ours(i).finditer(text)]
        assert got == expected, (i, text)



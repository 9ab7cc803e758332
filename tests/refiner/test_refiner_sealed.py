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

# The entries by name, opened in index order.
OPENED = dict(zip(r._SEALED_NAMES, (assets._voxtrel_s(blob) for blob in r._VOXTREL_SEALED)))
FLAGS = {"_LABEL": re.I, "_OPENER": re.S}
CLASS_BODIES = {"_HAN", "_CN_NUMERAL"}


def source(name):
    return "[" + OPENED[name] + "]" if name in CLASS_BODIES else OPENED[name]


def py(name):
    return re.compile(source(name), FLAGS.get(name, 0))


def ours(name):
    return _core.Regex(source(name), int(FLAGS.get(name, 0)))


def test_every_entry_compiles_and_never_matches_the_empty_text():
    assert len(OPENED) == len(r._VOXTREL_SEALED) == 29
    for name in OPENED:
        assert py(name).search("") is None, name


def test_the_module_compiles_each_entry_as_it_stands():
    # Every sealed pattern reaches the tables unchanged, with the flags above.
    table = {name: (src, flags) for name, src, flags in r._patterns()}
    for name in OPENED.keys() - CLASS_BODIES:
        row = name if name in table else name[:-2] + "[%d]" % spoken_row(name)
        assert table[row] == (OPENED[name], int(FLAGS.get(name, 0))), name


def spoken_row(name):
    # _SPOKEN_EXTRAS_n is row n - 1 of _SPOKEN_EXTRAS; _SURE_HOMOPHONES_n row n - 1.
    return int(name.rsplit("_", 1)[1]) - 1


def test_han_class_covers_content_han():
    han = py("_HAN")
    assert all(han.fullmatch(chr(c)) for c in range(0x4E00, 0xA000, 97))
    assert han.fullmatch("〇") and not han.fullmatch("a") and not han.fullmatch("，")


def test_cn_numeral_class():
    num = py("_CN_NUMERAL")
    assert all(num.fullmatch(c) for c in "零一二三四五六七八九十百千万亿两")
    assert not any(num.fullmatch(c) for c in "个的是A1")


# ---- spoken fillers (_LEAD_PAUSE to _TOPIC_ZHEGE) ------------------------------------------------

def at_start(name, text):
    m = py(name).match(text)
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
    assert at_start("_LEAD_PAUSE", text) == cut


@pytest.mark.parametrize("text,answer", [
    ("好的，没问题", True), ("对，就是这样", True), ("是的", True), ("可以", True),
    ("行，明天见", True), ("收到", True), ("没错", True),
    ("好像不太对", False), ("对了，明天开会", False), ("行程改了", False),
    ("我觉得可以", False), ("是不是", False),
])
def test_answer_head(text, answer):
    assert (at_start("_ANSWER_HEAD", text) is not None) is answer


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
    assert at_start("_LEAD_NAGE", text) == cut


EXTRAS = [
    # (entry, replacement, text, expected)
    ("_SPOKEN_EXTRAS_1", "", "我觉得，嗯，可以", "我觉得，可以"),
    ("_SPOKEN_EXTRAS_1", "", "这个怎么说呢，有点难", "这个有点难"),
    ("_SPOKEN_EXTRAS_1", "", "我们呃明天再说", "我们明天再说"),
    ("_SPOKEN_EXTRAS_1", "", "他嗯了一声", "他嗯了一声"),
    ("_SPOKEN_EXTRAS_1", "", "呃逆很难受", "呃逆很难受"),
    ("_SPOKEN_EXTRAS_2", "如果", "如果说明天下雨", "如果明天下雨"),
    ("_SPOKEN_EXTRAS_2", "如果", "如果说，你不来", "如果你不来"),
    ("_SPOKEN_EXTRAS_2", "如果", "如果要是不行", "如果不行"),
    ("_SPOKEN_EXTRAS_2", "如果", "如果说明书丢了", "如果说明书丢了"),
    ("_SPOKEN_EXTRAS_2", "如果", "如果说服不了他", "如果说服不了他"),
    ("_SPOKEN_EXTRAS_3", "需要", "我们还要需要一台电脑", "我们还需要一台电脑"),
    ("_SPOKEN_EXTRAS_3", "需要", "需要要准备什么", "需要准备什么"),
    ("_SPOKEN_EXTRAS_3", "需要", "主要需要三个人", "主要需要三个人"),
    ("_SPOKEN_EXTRAS_3", "需要", "只要需要就打电话", "只要需要就打电话"),
    ("_SPOKEN_EXTRAS_3", "需要", "这需要要求很高", "这需要要求很高"),
    ("_SPOKEN_EXTRAS_3", "需要", "他要需要的东西", "他要需要的东西"),
    ("_SPOKEN_EXTRAS_6", "或者", "红色或者是蓝色", "红色或者蓝色"),
    ("_SPOKEN_EXTRAS_6", "或者", "或者说是明天", "或者说是明天"),  # 或者说: "or rather"
    ("_SPOKEN_EXTRAS_6", "或者", "要么是我的错，或者是他的错", "要么是我的错，或者是他的错"),
    ("_SPOKEN_EXTRAS_6", "或者", "或者是不是该换一个", "或者是不是该换一个"),
    ("_SPOKEN_EXTRAS_7", "这", "这个这个问题", "这个问题"),
    ("_SPOKEN_EXTRAS_7", "这", "这这件事", "这件事"),
    ("_SPOKEN_EXTRAS_7", "这", "这个这样做不好", "这个这样做不好"),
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
    assert [m.group() for m in py("_MEDIAL_PARTICLE").finditer(text)] == particles


@pytest.mark.parametrize("before,keeps", [
    ("是", True), ("好", True), ("天", True), ("我的天", True), ("没问题", True),
    ("今天", False), ("其实", False), ("这个", False),
])
def test_answer_before_particle(before, keeps):
    assert (py("_ANSWER_BEFORE_PARTICLE").search(before) is not None) is keeps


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
    assert py("_TOPIC_ZHEGE").sub("", text) == expected


# ---- our wrapper agrees with re on every sealed pattern ------------------------------------

SAMPLES = [
    "嗯，那个，我觉得这个方案，怎么说呢，还可以吧，你在看一下",
    "王总您好，附件是报告，请查收，谢谢，张伟",
    "关于下周的出差安排，周一去上海。以上就是关于出差的安排。",
    "你觉得怎么样", "你是今天走还是明天走", "帮我定两张机票，提前定酒店", "别忘计了，笔迹",
    "其次，第二点", "Polished text: hi", "润色后的文本：你好",
]


@pytest.mark.parametrize("name", sorted(OPENED.keys() - CLASS_BODIES))
def test_wrapper_agrees_with_re(name):
    for text in SAMPLES:
        expected = [m.span() for m in py(name).finditer(text)]
        got = [m.span() for m in ours(name).finditer(text)]
        assert got == expected, (name, text)



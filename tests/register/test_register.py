"""Register tests on real chat messages: the work/casual balance, the context window, the title,
the length boundaries, and list detection by ordinal marks and report headings."""

import pytest

from helpers import in_threads
import voxtrel.assets as assets
from voxtrel.polish import register as r


def pad(text, length, filler="。"):
    """`text` padded with a neutral character to exactly `length` code points."""
    assert len(text) <= length
    return text + filler * (length - len(text))


# ---- the tables ------------------------------------------------------------------------------

def test_tables_are_the_given_words_in_order():
    assert len(r.WORK_WORDS) == 70 and r.WORK_WORDS[:3] == ("项目", "方案", "客户")
    assert r.WORK_WORDS[-6:] == ("PPT", "PRD", "KPI", "OKR", "deadline", "demo")
    assert len(r.CASUAL_WORDS) == 28 and r.CASUAL_WORDS[-1] == "追剧"
    assert len(r.WORK_TITLE_WORDS) == 18 and r.WORK_TITLE_WORDS[-3:] == ("交流群", "工作群", "事业部")
    assert r._ENUMERATION == ("第一", "首先", "一是", "一个是")
    assert (r.LONG_MESSAGE, r.CONTEXT_MESSAGES, r.AI_FORMAT_MIN) == (70, 6, 100)
    for table in (r.WORK_WORDS, r.CASUAL_WORDS, r.WORK_TITLE_WORDS):
        assert len(set(table)) == len(table)
    assert not set(r.WORK_WORDS) & set(r.CASUAL_WORDS)
    assert len(r._VOXTREL_SEALED) == 3 and all(b.startswith(b"VXS1") for b in r._VOXTREL_SEALED)


@pytest.mark.parametrize("text, words, expected", [
    ("项目项目项目，别的没有", r.WORK_WORDS, 1),             # presence, not occurrences
    ("周五前把 Deadline 和 ppt 定下来", r.WORK_WORDS, 2),    # case does not matter
    ("这是个 demonstration", r.WORK_WORDS, 1),              # inside a longer word
    ("", ("", "x"), 1),                                     # the empty entry always counts
    ("abc", ("a", "a"), 2),                                 # a listed twice counts twice
    ("İstanbul", ("i̇stanbul",), 1),                         # the full lower-case mapping
])
def test_count(text, words, expected):
    assert r._count(text, words) == expected
    assert r._count(text=text, words=list(words)) == expected


# ---- is_work_chat ------------------------------------------------------------------------------

WORK_CONTEXT = ["明天的会议改到下午三点", "客户那边的需求文档发我一下", "好的"]


@pytest.mark.parametrize("raw, visible, title, before, expected", [
    # Two work words settle it, whatever surrounds the message.
    ("项目进度我晚点同步给你", (), "", "", True),
    ("项目进度我晚点同步给你", ["哈哈哈", "周末去哪玩"], "家人群", "晚安", True),
    # One work word needs structure: a marker, or 70 characters.
    ("首先把这个方案再过一遍", (), "", "", True),
    ("把这个方案再过一遍", (), "", "", False),
    (pad("把这个方案再过一遍", 70), (), "", "", True),
    (pad("把这个方案再过一遍", 69), (), "", "", False),
    # More casual than work: false, the context is never looked at.
    ("哈哈好的", WORK_CONTEXT * 2, "产品研发工作群", "", False),
    # Balanced message: the title and the context decide.
    ("好的收到", ["周报记得交"], "产品工作群", "", True),
    ("好的收到", ["周报记得交", "哈哈", "周末吃饭吗"], "产品工作群", "", False),
    ("明早九点到公司门口等大家然后一起出发去", WORK_CONTEXT, "", "", False),   # 19 characters
    (pad("明早九点到公司门口等大家", 30), WORK_CONTEXT, "", "", True),
    (pad("明早九点到公司门口等大家", 29), WORK_CONTEXT, "", "", False),
    # One work word and one casual word: balanced, on to the context.
    ("项目结束了我们去吃饭吧", ["报价单改好了"], "市场部对接群", "", True),
])
def test_is_work_chat(raw, visible, title, before, expected):
    assert r.is_work_chat(raw, visible, title, before) is expected
    assert r.is_work_chat(raw=raw, visible=visible, title=title, before=before) is expected


def test_only_the_last_six_messages_and_200_characters_before_count():
    raw = pad("好的", 30)
    work = ["需求", "排期", "接口"]
    neutral = ["嗯"] * 6
    assert r.is_work_chat(raw, work + neutral[:3]) is True
    # A work word in the seventh-last message no longer counts.
    assert r.is_work_chat(raw, work + neutral) is False
    assert r.is_work_chat(raw, ["需求", "排期"] + ["嗯"] * 4, "", "接口") is True
    assert r.is_work_chat(raw, ["需求", "排期"], "", "接口" + "嗯" * 199) is False
    assert r.is_work_chat(raw, ["需求", "排期"], "", "接口" + "嗯" * 198) is True


def test_context_word_rules():
    raw = pad("好的", 30)
    # Split across two messages, a word does not count: the line break stands between.
    assert r.is_work_chat("好的", ["这个项", "目"], "工作群") is False
    assert r.is_work_chat("好的", ["这个项目"], "工作群") is True
    # The same word in several messages counts once.
    assert r.is_work_chat(raw, ["需求", "需求", "需求"]) is False
    # The message's own words are not part of the context.
    assert r.is_work_chat(pad("好的接口吃饭需求", 30), ["排期"]) is False


def test_visible_forms():
    raw = pad("好的", 30)
    many = ["嗯"] * 10_000 + ["需求", "排期", "接口"]
    assert r.is_work_chat(raw, many) is True
    assert r.is_work_chat(raw, tuple(many)) is True
    assert r.is_work_chat(raw, iter(many)) is True
    # A bare string is a sequence of one-character texts.
    assert r.is_work_chat(raw, "项目需求排期") is False
    with pytest.raises(TypeError):
        r.is_work_chat(raw, [1, 2])
    with pytest.raises(TypeError):
        r.is_work_chat(raw, None)
    with pytest.raises(TypeError):
        r.is_work_chat(None)


@pytest.mark.parametrize("raw, expected", [
    (pad("项目定了，记得交", 99), False),             # 99 characters, no marker: false outright
    (pad("一是项目定了，记得交", 99), True),           # a marker hands it to is_work_chat
    (pad("项目定了，记得交", 100), True),
    (pad("哈哈周末去哪", 100), False),                 # 100 characters: is_work_chat's answer
    ("第一，把需求文档发我", True),
])
def test_formats_like_ai(raw, expected):
    assert r.formats_like_ai(raw) is expected
    assert r.formats_like_ai(raw, (), "", "") is r.formats_like_ai(raw=raw) is expected


# ---- chat_lists --------------------------------------------------------------------------------

@pytest.mark.parametrize("raw", [
    "第一，先把需求文档过一遍；第二，确认排期；第三，跟客户约时间",
    "明天要做的：1. 改登录页 2. 修支付的 bug 3. 发版本",
    "1、买菜\n2、做饭\n3、洗碗",
    "我觉得主要有三个原因：一是价格太高，二是质量一般，三是售后太慢",
    "①订机票 ②订酒店 ③租车",
    "今天完成的工作：对接了支付接口，修了三个 bug，写了测试，更新了文档",
    "本周进展如下，接口联调完成，测试环境搭好，文档补齐",
    "待办事项：买牛奶、取快递、交电费、给妈妈打电话",
    "  第一点，注意安全。第二点，按时集合。第三点，别掉队。  ",
])
def test_lists(raw):
    assert r.chat_lists(raw) is True
    assert r.chat_lists(raw=raw) is True


@pytest.mark.parametrize("raw", [
    "",
    "   \n\t ",
    "这是我第一次来北京，第一次吃烤鸭，真的好吃",        # 第一次 is no ordinal mark
    "做人要一是一，二是二，别含糊",                       # an idiom, not an enumeration
    "第一，第一，第一",                                   # one mark three times
    "第一，先吃饭；第二，再休息",                           # two marks, no heading
    "体重从 3.5 公斤涨到 4.5 公斤",
    "今天的工作好累啊，不想干了，回家吧，晚安",              # no heading: 今天的工作 alone
    "工作总结，写得不错啊",
    "今天完成的工作：",                                     # a heading with nothing after it
    "今天完成的工作：写代码，开会",                          # after a colon four items are needed
    "本周进展如下，接口联调完成，测试环境搭好",               # after a comma three are needed
    "我们数了数，一、二、三、四，一共四个人",
])
def test_not_lists(raw):
    assert r.chat_lists(raw) is False


def test_item_separator_is_opened_at_each_use(monkeypatch):
    calls = []
    real = assets._voxtrel_s

    def spy(blob):
        calls.append(blob)
        return real(blob)

    monkeypatch.setattr(assets, "_voxtrel_s", spy)
    assert r.chat_lists("第一，买菜；第二，做饭；第三，洗碗") is True
    assert calls == []                      # decided by the marks: nothing opened
    assert r.chat_lists("今天完成的工作：写代码，开会，复盘，发版") is True
    assert r.chat_lists("今天完成的工作：写代码，开会，复盘，发版") is True
    assert calls == [r._VOXTREL_SEALED[r._SEALED_NAMES.index("_ITEM_SEPARATOR")]] * 2

    def broken(blob):
        raise ValueError("sealed constant failed authentication")

    monkeypatch.setattr(assets, "_voxtrel_s", broken)
    with pytest.raises(ValueError, match="authentication"):
        r.chat_lists("今天完成的工作：写代码，开会，复盘，发版")


def test_sealed_patterns_follow_their_contract():
    opened = dict(zip(r._SEALED_NAMES, (assets._voxtrel_s(b) for b in r._VOXTREL_SEALED)))
    assert r._ORDINALS.pattern == opened["_ORDINALS"]
    assert r._REPORT_HEAD.pattern == opened["_REPORT_HEAD"]
    assert r._ORDINALS.groups == 3
    import re
    separator = re.compile(opened["_ITEM_SEPARATOR"])
    assert separator.groups == 0
    for pattern in (r._ORDINALS, r._REPORT_HEAD, separator):
        assert pattern.search("") is None
    # Every ordinal match captures its mark in exactly one group.
    text = "第一，甲；二、乙；三是丙；4. 丁；⑤戊；第十二条，己"
    for m in r._ORDINALS.finditer(text):
        assert sum(1 for g in m.groups() if g) == 1, m.group(0)


def test_bad_input_never_crashes():
    long = "今天完成的工作：" + "写代码，" * 25_000
    assert r.chat_lists(long) is True
    assert r.is_work_chat("项目" * 50_000) is True
    assert r.chat_lists("嗯" * 100_000) is False
    for f in (r.chat_lists, r.is_work_chat, r.formats_like_ai):
        with pytest.raises(UnicodeEncodeError):
            f("项目\ud800")
        with pytest.raises(TypeError):
            f(b"bytes")
    with pytest.raises(UnicodeEncodeError):
        r.is_work_chat("好", ["\udfff"])


def test_threads_agree():
    cases = ["第一，买菜；第二，做饭；第三，洗碗", "今天的工作好累啊，不想干了，回家吧，晚安",
             "今天完成的工作：对接了支付接口，修了三个 bug，写了测试，更新了文档"]
    expected = [r.chat_lists(c) for c in cases]
    failures = []

    def run():
        for _ in range(200):
            if [r.chat_lists(c) for c in cases] != expected:
                failures.append(1)

    in_threads(run)
    assert not failures

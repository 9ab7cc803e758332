"""voxtrel.hanwords against jieba itself: segmentation, everyday words, word boundaries."""
import os
import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import jieba
import pytest
from hypothesis import given, strategies as st

import voxtrel.hanwords as hw

jieba.setLogLevel(60)

DATA = Path(__file__).parent.parent / "data" / "hanwords_sentences.txt"
SENTENCES = [
    line
    for line in DATA.read_text(encoding="utf-8").splitlines()
    if line and not line.startswith("#")
]
DICT_PATH = os.path.join(os.path.dirname(jieba.__file__), "dict.txt")


def read_jieba_dict():
    words = {}
    with open(DICT_PATH, encoding="utf-8") as f:
        for line in f:
            parts = line.strip().split(" ")
            words[parts[0]] = (int(parts[1]), parts[2] if len(parts) > 2 else "")
    return words


DICT = read_jieba_dict()
WORD_LIST = sorted(DICT)


def jieba_spans(text):
    spans, pos = [], 0
    for word in jieba.cut(text, HMM=False):
        spans.append((pos, pos + len(word)))
        pos += len(word)
    assert pos == len(text)
    return spans


def ref_everyday(word):
    """The documented rule, computed from jieba's own file."""
    if not word or not all("\u4e00" <= c <= "\u9fff" for c in word):
        return False
    freq, tag = DICT.get(word, (0, ""))
    if freq < hw.EVERYDAY_MIN_FREQ:
        return False
    return not (len(word) >= 3 and tag in ("nr", "nrt", "nrfg"))


def ref_replaceable(text, start, end):
    if start < 0 or end < 0 or start >= end or end > len(text):
        return False
    for a, b in jieba_spans(text):
        for p in (start, end):
            if a < p < b and ref_everyday(text[a:b]):
                return False
    return True


def ref_starts_a_word(text, index):
    return any(a == index for a, _ in jieba_spans(text))


def variants():
    """The sentences, and mixes of them with Latin, digits, punctuation and line breaks."""
    out = list(SENTENCES)
    joins = [" ", "，", "\n", "\r\n", "abc", "3.5%", "-", "v2", " OK "]
    for i, s in enumerate(SENTENCES):
        t = SENTENCES[(i * 7 + 3) % len(SENTENCES)]
        out.append(s + joins[i % len(joins)] + t)
    out.append("\n".join(SENTENCES))
    out.append("\r\n".join(SENTENCES[:40]))
    return out


VARIANTS = variants()


# --- segmentation ---------------------------------------------------------------------------


@pytest.mark.parametrize("text", VARIANTS, ids=range(len(VARIANTS)))
def test_word_spans_match_jieba_without_hmm(text):
    assert hw.word_spans(text) == jieba_spans(text)


def test_word_spans_of_the_empty_text():
    assert hw.word_spans("") == []


@pytest.mark.parametrize(
    "text, words",
    [
        # single Latin letters and digits along the route merge into one word
        ("abc123 def", ["abc123", " ", "def"]),
        ("iPhone 15 Pro发布了", ["iPhone", " ", "15", " ", "Pro", "发布", "了"]),
        # dictionary words with Latin letters or symbols stay whole
        ("AT&T和c#还有B超", ["AT&T", "和", "c#", "还有", "B超"]),
        # + # & . _ % - are word characters of jieba but never merged into a Latin run
        ("4.5%的增长", ["4", ".", "5", "%", "的", "增长"]),
        # outside word characters every character stands alone, except \r\n
        ("好\r\n的\r\r\n\n", ["好", "\r\n", "的", "\r", "\r\n", "\n"]),
        ("１２　Ａ", ["１", "２", "\u3000", "Ａ"]),
        # beyond U+9FD5 and outside the BMP a character is no word character of jieba
        ("\u9fd6\u9fff😀", ["\u9fd6", "\u9fff", "😀"]),
    ],
)
def test_word_spans_examples(text, words):
    assert [text[a:b] for a, b in hw.word_spans(text)] == words
    assert hw.word_spans(text) == jieba_spans(text)


PIECES = st.one_of(
    st.sampled_from(WORD_LIST),
    st.characters(min_codepoint=0x4E00, max_codepoint=0x9FFF),
    st.sampled_from(list("aZ09+#&._%-") + ["abc", "3g", "v2.0", "AT&T", "c#"]),
    st.sampled_from([" ", "\t", "\n", "\r", "\r\n", "，", "。", "！", "\u3000", "\x1c", "\x85"]),
    st.characters(exclude_categories=("Cs",)),  # surrogates are refused: see below
)
MIXES = st.lists(PIECES, max_size=16).map("".join)


@given(MIXES)
def test_word_spans_match_jieba_on_random_mixes(text):
    assert hw.word_spans(text) == jieba_spans(text)


def test_table_frequencies_equal_jieba():
    # every dictionary word has jieba's frequency; prefixes that are no word have none
    jieba.initialize()
    for word, (freq, _) in DICT.items():
        assert hw._frequency(word) == freq, word
    assert hw._frequency("") == 0
    assert hw._frequency("项目进度") == 0  # no word (项目 is)
    assert hw._frequency("中华人民共和") == 0  # only a prefix of 中华人民共和国
    assert jieba.dt.FREQ["中华人民共和"] == 0


# --- everyday words -------------------------------------------------------------------------

EVERYDAY = [
    # common two- and three-character words of speech and office life
    "我们", "今天", "时间", "问题", "工作", "开会", "明天", "下午", "周末", "开心", "周五",
    "会议室", "办公室", "为什么", "怎么样", "没关系", "不好意思", "请假", "报销", "客户",
    "北京", "中国",
    # common single characters are everyday like any other word
    "的", "我", "吧", "嗯",
]
NOT_EVERYDAY = [
    # rare words, jargon and modern words jieba's corpus seldom saw
    "乙酰", "嘌呤", "拓扑", "复盘", "飞书", "文档", "快递", "开会讨论",
    # names: rare ones by frequency, frequent three-character ones by jieba's name tag
    "周杰伦", "朱邦造", "韦小宝", "毛泽东", "胡秉宸",
    # not in the dictionary at all
    "非书", "李明", "星澜", "墨川", "项目进度", "赋能",
    # rare single characters
    "乂", "锗",
    # only Han text can be an everyday word, taken as a whole, nothing stripped
    "", " 我们", "我们 ", "我们。", "我们\n", "AT&T", "B超", "c#", "abc", "123", "２０",
    "我们今天",
]


@pytest.mark.parametrize("word", EVERYDAY)
def test_everyday_words(word):
    assert hw.everyday_han(word) is True
    assert ref_everyday(word)


@pytest.mark.parametrize("word", NOT_EVERYDAY)
def test_not_everyday_words(word):
    assert hw.everyday_han(word) is False
    assert not ref_everyday(word)


def test_everyday_matches_the_rule_over_the_whole_dictionary():
    assert [w for w in WORD_LIST if hw.everyday_han(w) != ref_everyday(w)] == []


def test_everyday_threshold_is_exposed():
    assert hw.EVERYDAY_MIN_FREQ == 200


# --- replaceable ----------------------------------------------------------------------------

REPLACEABLE = [
    # (text, start, end, expected)                       segmentation in the comment
    ("我们今天开会", 0, 2, True),     # 我们 | 今天 | 开会: whole words
    ("我们今天开会", 2, 6, True),
    ("我们今天开会", 0, 1, False),    # cuts 我们
    ("我们今天开会", 1, 4, False),    # cuts 我们 (its end is a boundary)
    ("我们今天开会", 3, 6, False),    # cuts 今天
    ("我用非书发消息", 2, 4, True),   # 我 用 非 书 发消息: single characters are never cut
    ("我用非书发消息", 3, 5, True),   # cuts 发消息, which is no everyday word (freq 5)
    ("飞书上的消息", 0, 2, False),    # 飞 | 书上 | 的 | 消息: the cut glues 书 to 上, and
    ("飞书上的消息", 0, 3, True),     # 书上 (freq 252) is everyday; the wider span is whole
    ("请把项目文档发给客户", 4, 6, True),  # 文档
    ("请把项目文档发给客户", 3, 5, False),  # cuts 项目
    ("云棋阁的茶很不错", 0, 3, True),
    ("达哈布和达哈", 0, 2, True),
    ("达哈布和达哈", 4, 6, True),
    ("Hello我们", 0, 5, True),        # a block boundary is a word boundary
    ("Hello我们", 0, 6, False),       # cuts 我们
    ("好\r\n的", 1, 2, True),         # cuts \r\n, which is no everyday word
    # empty, reversed and out-of-range spans
    ("我们今天开会", 2, 2, False),
    ("我们今天开会", 4, 2, False),
    ("我们今天开会", 0, 7, False),
    ("我们今天开会", -2, 6, False),   # negative offsets never count from the end
    ("我们今天开会", 0, -1, False),
    ("", 0, 0, False),
    ("", 0, 1, False),
    ("我们", 0, 2**80, False),        # huge ints are out of range, not an error
    ("我们", -(2**80), 1, False),
]


@pytest.mark.parametrize("text, start, end, expected", REPLACEABLE)
def test_replaceable_cases(text, start, end, expected):
    assert hw.replaceable(text, start, end) is expected
    if abs(start) < 2**62 and abs(end) < 2**62:
        assert ref_replaceable(text, start, end) is expected


@pytest.mark.parametrize("text", SENTENCES[:120], ids=range(120))
def test_replaceable_matches_reference_on_every_span(text):
    n = len(text)
    for start in range(-1, n + 2):
        for end in range(start - 1, min(start + 6, n + 2)):
            assert hw.replaceable(text, start, end) == ref_replaceable(text, start, end), (start, end)


def test_replaceable_keyword_arguments_and_types():
    assert hw.replaceable(text="我们今天开会", start=0, end=2) is True
    with pytest.raises(TypeError):
        hw.replaceable("我们", 0.0, 2)
    with pytest.raises(TypeError):
        hw.replaceable(b"abc", 0, 2)


# --- starts_a_word --------------------------------------------------------------------------

STARTS = [
    ("我们今天开会", 0, True),
    ("我们今天开会", 1, False),
    ("我们今天开会", 2, True),
    ("我们今天开会", 5, False),
    ("我们今天开会", 6, False),      # at the end: no word begins there
    ("我们今天开会", -1, False),
    ("我们今天开会", 2**70, False),
    ("", 0, False),
    ("墨穿，星兰", 0, True),
    ("墨穿，星兰", 3, True),
    ("abc123 def", 1, False),        # inside a merged Latin run
    ("abc123 def", 6, True),
    ("好\r\n的", 2, False),          # inside \r\n
    ("好\r\n的", 3, True),
]


@pytest.mark.parametrize("text, index, expected", STARTS)
def test_starts_a_word_cases(text, index, expected):
    assert hw.starts_a_word(text, index) is expected


@pytest.mark.parametrize("text", VARIANTS[:300:3])
def test_starts_a_word_matches_jieba(text):
    starts = {a for a, _ in jieba_spans(text)}
    assert [hw.starts_a_word(text, i) for i in range(-2, len(text) + 2)] == [
        i in starts for i in range(-2, len(text) + 2)
    ]


@given(MIXES, st.integers(-3, 40))
def test_starts_a_word_random(text, index):
    assert hw.starts_a_word(text, index) == ref_starts_a_word(text, index)


@given(MIXES, st.integers(-2, 30), st.integers(-2, 30))
def test_replaceable_random(text, start, end):
    assert hw.replaceable(text, start, end) == ref_replaceable(text, start, end)


def test_surrogates_are_refused_like_python():
    with pytest.raises(UnicodeEncodeError):
        hw.word_spans("a\ud800")
    with pytest.raises(UnicodeEncodeError):
        hw.everyday_han("\ud800")


# --- threads --------------------------------------------------------------------------------


def test_eight_threads_give_the_serial_results():
    texts = VARIANTS
    words = [t[:3] for t in texts] + EVERYDAY + NOT_EVERYDAY

    def run(_):
        return (
            [hw.word_spans(t) for t in texts],
            [hw.replaceable(t, 1, 3) for t in texts],
            [hw.starts_a_word(t, 2) for t in texts],
            [hw.everyday_han(w) for w in words],
        )

    serial = run(None)
    barrier = threading.Barrier(8)

    def worker(i):
        barrier.wait()
        return [run(None) for _ in range(3)]

    with ThreadPoolExecutor(8) as pool:
        results = list(pool.map(worker, range(8)))
    for per_thread in results:
        for r in per_thread:
            assert r == serial

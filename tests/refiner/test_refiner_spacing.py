"""Han-Latin tightening and spacing, full-width punctuation after Han, opaque spans."""
import pytest

from voxtrel.polish import refiner as r

SPACE = [
    ("我用Python写代码", "我用 Python 写代码"),
    ("价格是100元", "价格是 100 元"),
    ("我用 \t Python写", "我用 Python 写"),
    ("我用\u00a0Python", "我用\u00a0Python"),
    ("我用\u3000Python", "我用\u3000Python"),
    ("我用\nPython", "我用\nPython"),
    ("中文  中文", "中文  中文"),
    ("abc  def", "abc  def"),
    ("花了$5", "花了 $5"),
    ("花了¥100和€3", "花了 ¥100 和 €3"),
    ("涨了+5", "涨了 +5"),
    ("降了-3", "降了 -3"),
    ("花了$x", "花了$x"),
    ("增长了50%以上", "增长了 50% 以上"),
    ("温度30℃左右", "温度 30℃ 左右"),
    ("百分比%高", "百分比% 高"),
    ("高%", "高%"),
    ("名字_下划线", "名字_下划线"),
    ("看https://a.com/中文路径，好", "看 https://a.com/中文路径，好"),
    ("用`中a文`写", "用`中a文`写"),
    ("用`中  a`写", "用`中  a`写"),
    ("话题#中文abc   很火", "话题#中文abc 很火"),
    ("话题#中文abc很火", "话题#中文abc很火"),
    ("a中b", "a 中 b"),
    ("", ""),
]


@pytest.mark.parametrize("text,expected", SPACE)
def test_space_han_latin(text, expected):
    assert r.space_han_latin(text) == expected


TIGHT = [
    # (text, terminal, expected)
    ("我用 Python 写", False, "我用Python写"),
    ("增长了 50% 以上", False, "增长了50%以上"),
    ("花了 $5", False, "花了 $5"),
    ("看 https://a.com", False, "看 https://a.com"),
    ("看  https://a.com", False, "看https://a.com"),
    ("`code` 中文", False, "`code` 中文"),
    ("#话题 中文", False, "#话题 中文"),
    ("#话题abc 中文", True, "#话题abc中文"),
    ("三 A", False, "三 A"),
    ("B 五", False, "B 五"),
    ("三 A", True, "三A"),
    ("B 五", True, "B五"),
    ("我用\u00a0Python", False, "我用\u00a0Python"),
    # Blanks right after a span's end survive (after a hashtag only outside terminals), and
    # so do blanks inside a span.
    ("#话题abc 中文", False, "#话题abc 中文"),
    ("看https://a.com/x   中文", False, "看https://a.com/x   中文"),
    ("看https://a.com/x   中文", True, "看https://a.com/x   中文"),
    ("用`中 \t a`写", False, "用`中 \t a`写"),
    ("用`中 \t a`写", True, "用`中 \t a`写"),
]


@pytest.mark.parametrize("text,terminal,expected", TIGHT)
def test_tight_han_latin(text, terminal, expected):
    assert r._tight_han_latin(text, terminal=terminal) == expected


FULL = [
    ("你好?!  我在", "你好？！我在"),
    ("好,走.看:听;", "好，走。看：听；"),
    ("好......", "好......"),
    ("网址是百度.com", "网址是百度.com"),
    ("版本是三.5", "版本是三.5"),
    ("结束.", "结束。"),
    ("好,.", "好，."),
    ("好,\n下一行", "好，\n下一行"),
    ("代码`中文, 英文`好", "代码`中文, 英文`好"),
    ("标签#中文.", "标签#中文。"),
    ("你好 ,世界", "你好 ,世界"),
]


@pytest.mark.parametrize("text,expected", FULL)
def test_fullwidth_punctuation(text, expected):
    assert r._fullwidth_punctuation(text) == expected


def test_spacing_spans_opaque_first_then_hashtags():
    text = "看 https://a.com/#标签 和 #话题 以及 a#b"
    spans = r._spacing_spans(text)
    opaque = r.opaque_spans(text)
    assert spans[: len(opaque)] == opaque
    tags = [text[s:e] for s, e in spans[len(opaque):]]
    assert tags == ["#标签", "#话题"]  # a "#" after a letter starts none
    assert r._spacing_spans("") == []
    assert r._spacing_spans("# 和 #， 和 ##") == []


OPAQUE = [
    ("", []),
    ("我们明天开会", []),
    ("看https://a.com/x?y=1，好", ["https://a.com/x?y=1"]),
    ("访问https://a.com/路径 下", ["https://a.com/路径"]),
    ("访问www.abc.com中文", ["www.abc.com"]),
    ("见(https://a.com/x).", ["https://a.com/x)."]),
    ("见www.abc.com.", ["www.abc.com."]),
    ("用`https://a.com`打开", ["`https://a.com`"]),
    ("```py\nx = 1\n```后", ["```py\nx = 1\n```"]),
    ("```没有结尾", []),
    ("`a\nb`", []),
    ("发到 ab.c@x.com 就行", ["ab.c@x.com"]),
    ("x@localhost 不是", []),
    ("./src/main.c 和 ../x 还有 ~/d/e", ["./src/main.c", "../x", "~/d/e"]),
    ("x.../y", ["../y"]),
    ("b1.2/x", []),
    ("/usr/bin/env 和 /tmp 以及 a/b/c", ["/usr/bin/env"]),
    ("看/usr/x，", ["/usr/x"]),
    ("中/文/件 1/2/3", []),
    ("C:\\docs\\x.txt，好", ["C:\\docs\\x.txt"]),
    ("C:\\a b", ["C:\\a"]),
]


@pytest.mark.parametrize("text,expected", OPAQUE)
def test_opaque_spans(text, expected):
    spans = r.opaque_spans(text)
    assert [text[s:e] for s, e in spans] == expected
    assert all(a[1] <= b[0] for a, b in zip(spans, spans[1:]))

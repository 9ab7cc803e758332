"""Unwrapping model output: invisible characters, line ends, fences, labels, quotes, blanks."""
import pytest

from voxtrel.polish import refiner as r

FENCE = "```"

CLEAN = [
    # (text, strip_wrappers, expected)
    ("", True, ""),
    ("\u200b \ufeff\t\n", True, ""),
    ("\ufeff你好\u200b世界\u200d", True, "你好世界\u200d"),
    ("第一行\r\n第二行", True, "第一行\n第二行"),
    ("第一行\r第二行", True, "第一行\n第二行"),
    ("第一行\r\r\n第二行", True, "第一行\n\n第二行"),
    (FENCE + "\n我们明天开会。\n" + FENCE, True, "我们明天开会。"),
    (FENCE + "text\n我们明天开会。\n" + FENCE, True, "我们明天开会。"),
    (FENCE + "我们明天开会。" + FENCE, True, "我们明天开会。"),
    # Only a language name is an info line: a sentence after the backticks is the reply's text
    # (it was once read as the info line and lost, cleaning the reply to "").
    (FENCE + "我们明天开会。\n" + FENCE, True, "我们明天开会。"),
    (FENCE + "c++\nint x;\n" + FENCE, True, "int x;"),
    (FENCE + " objective-c \nx\n" + FENCE, True, "x"),
    (FENCE + "my code\nx\n" + FENCE, True, "my code\nx"),
    (FENCE + "\na\n" + FENCE + "\nb\n" + FENCE, True, FENCE + "\na\n" + FENCE + "\nb\n" + FENCE),
    ("``````", True, ""),
    (FENCE + "\n" + FENCE, True, ""),
    ("```", True, "```"),
    ("`````", True, "`````"),
    ("“我们明天开会。”", True, "我们明天开会。"),
    ("“他说“好”。”", True, "“他说“好”。”"),
    ("「我们明天开会", True, "「我们明天开会"),
    ("'it's fine'", True, "'it's fine'"),
    ("“”", True, ""),
    ("“", True, "“"),
    ("“" + FENCE + "\n你好\n" + FENCE + "”", True, "你好"),
    (FENCE + "\n“你好”\n" + FENCE, True, "你好"),
    ("“我们明天开会。”", False, "“我们明天开会。”"),
    (FENCE + "\n你好\n" + FENCE, False, FENCE + "\n你好\n" + FENCE),
    ("  你好  ", False, "你好"),
    ("你好  世界", True, "你好 世界"),
    ("你好\u3000\u3000世界", True, "你好\u3000\u3000世界"),
    ("第一行\n  缩进行", True, "第一行\n  缩进行"),
    ("一\n\n\n\n二", True, "一\n\n二"),
    ("一\n \n二", True, "一\n\n二"),
    ("一  \t\n二\u00a0", True, "一\n二"),
    # Labels come off only at the start of the reply.
    ("润色后：我们明天开会。", True, "我们明天开会。"),
    ("以下是润色后的文本：\n我们明天开会。", True, "我们明天开会。"),
    ("Polished text: 我们明天开会。", True, "我们明天开会。"),
    ("“润色结果：我们明天开会。”", True, "我们明天开会。"),
    (FENCE + "\n修改后的文本：你好\n" + FENCE, True, "你好"),
    # Passes go on while any wrapper comes off: label, quotes, label; several labels in a row.
    ("润色后：\n“修改后：你好”", True, "你好"),
    ("润色后：润色后： 修改后的文本：你好", True, "你好"),
    ("“" + FENCE + "\n润色后：「你好」\n" + FENCE + "”", True, "你好"),
]


@pytest.mark.parametrize("text,strip,expected", CLEAN)
def test_clean(text, strip, expected):
    assert r.clean(text, strip) == expected
    assert r.clean(text=text, strip_wrappers=strip) == expected


def test_clean_default_peels_wrappers():
    assert r.clean("“你好”") == "你好"


WRAPPED_START = [
    ("", False),
    ("\u200b \n", False),
    ("  “我们明天", True),
    ("\u200b```python\nprint", True),
    ("'", True),
    ("「", True),
    ("润色后：我们", True),
    ("我们明天开会。", False),
    ("结果我们赢了", False),
    ("我们修改后的文本：如下", False),  # a label-like phrase not at the start
]


@pytest.mark.parametrize("text,expected", WRAPPED_START)
def test_wrapped_start(text, expected):
    assert r.wrapped_start(text) is expected


# The label is only a label at the very start: the same words inside what the user said stay.
LABEL_KEEPS = [
    "我们来看修改后的文本：第一段不变。",
    "他问输出结果：是不是对的",
    "请把润色后的版本：发给我",
    "修改：把第三段删掉",
    "结果：我们赢了",
]


@pytest.mark.parametrize("text", LABEL_KEEPS)
def test_label_words_inside_text_stay(text):
    assert r._strip_label(text) == text
    assert r.clean(text) == text


def test_private_steps():
    assert r._strip_fence(FENCE + "\n你好\n" + FENCE) == "你好"
    assert r._strip_fence(FENCE + "\n你好\n\n" + FENCE) == "你好\n"  # only one "\n" goes
    assert r._strip_quotes("『你好』") == "你好"
    assert r._strip_quotes("x") == "x"
    assert r._unwrap("  “" + FENCE + "\n你好\n" + FENCE + "”  ") == "你好"
    assert r._tidy_whitespace("  a  b \n\n\n c ") == "a b\n\n c"
    assert r._strip_label("润色后：你好") == "你好"

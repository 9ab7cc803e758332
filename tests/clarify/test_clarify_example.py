"""Example-word corrections: "敬是安静的静". Only the nearest same-sounding run ahead of the
explanation is rewritten; an example word with nothing sounding like the named character
explains nothing; a name said only inside its explanation is kept."""
import pytest

from voxtrel.polish import clarify as C


@pytest.mark.parametrize("x, y, z, right", [
    ("敬", "安静", "静", "静"),      # the example word's window that sounds like x
    ("静", "安静", "静", None),      # that window is x itself
    ("琳", "树木", "林", "林"),      # z sounds like x
    ("王敬", "安静", "静", "王静"),   # z occurs in the example word
    ("王敬", "眼镜", "静", "王镜"),   # the example word's own same-sounding character
    ("王敬", "安宁", "静", "王静"),   # nothing in the example word sounds like z: z itself
    ("王静", "安静", "静", None),     # the first same-sounding character already reads 静
    ("王", "安静", "静", None),       # nothing sounds alike
    ("静王敬", "安静", "静", None),   # only the first same-sounding character is looked at
])
def test_replacement(x, y, z, right):
    assert C._replacement(x, y, z) == right


@pytest.mark.parametrize("text, out", [
    ("我叫王敬，敬是安静的静", "我叫王静"),
    ("我叫王敬，敬是安静的静。", "我叫王静。"),
    ("我叫王敬，敬是安静的静，明天见", "我叫王静，明天见"),
    ("我叫王敬，静是安静的静", "我叫王静"),      # x confirmed; 敬 ahead sounds like it
    ("我叫王静，静是安静的静", "我叫王静"),      # only the explanation goes
    ("我叫王静，敬是安静的静", None),           # nothing to rewrite: the explanation stays
    ("我叫王敬，王敬是安静的静", "我叫王静"),
    ("我叫王敬，敬是安宁的王", None),           # the gate fails
    ("我叫王敬，敬就是安静的静", None),         # x is 敬就: nothing ahead sounds like 静就
    ("静是安静的静", ""),
    ("敬是安静的静", None),
    # Only the nearest run ahead is rewritten; the rest of the text stays as it was said.
    ("北京的王敬，敬是安静的静", "北京的王静"),
    ("尊敬的王敬，敬是安静的静", "尊敬的王静"),
    ("王敬和王敬，敬是安静的静", "王敬和王静"),
    ("王敬，敬是安静的静，王敬明天来", "王静，王敬明天来"),
    ("我叫王敬，王静是安静的静", "我叫王静"),    # confirmed name, nearest run rewritten
    # An example word that holds nothing sounding like the character is no explanation.
    ("钱是公司的钱，不能乱花", None),
    ("书是我的书，你别拿", None),
    # ... unless it names the character's radical.
    ("收件人是林琳，琳是王字旁的琳", "收件人是林琳"),
    ("收件人是林林，琳是王字旁的琳", "收件人是林琳"),
    ("项目负责人是赵婧，婧是女字旁的婧", "项目负责人是赵婧"),
    # A name said only inside its explanation is kept, written as meant.
    ("王静是安静的静，不是尊敬的敬", "王静，不是尊敬的敬"),
    ("王敬是安静的静", "王静"),
    ("我姓章，是文章的章", "我姓章"),
    ("你好，我姓张，是文章的章，明天见", "你好，我姓章，明天见"),
    ("王静就是安静的静，谢谢", "王静，谢谢"),   # the 就 of 就是 is no part of the name
    ("请联系李静，静就是安静的静", "请联系李静"),
])
def test_apply_example(text, out):
    assert C._apply_example(text) == out


@pytest.mark.parametrize("text", [
    "我叫王敬，敬是安静的静", "我叫王敬，我说的静是安静的静", "我叫王敬，这个静是安静的静",
    "我叫王敬，名字里的静是安静的静", "我叫王敬，敬，就是安静的静", "我叫王敬，敬是安静那个静",
    "我叫王敬，敬是安静的那个静", "我叫王敬，敬是安静里的静",
])
def test_lead_ins_and_links(text):
    assert C._apply_example(text) == "我叫王静"


def test_a_passed_over_explanation_stays_and_a_later_one_applies():
    # The first explanation has nothing to rewrite ahead of it; the second rewrites its own
    # nearest run, which lies beyond the first.
    text = "敬是安静的静。我叫刘阳，阳是海洋的洋"
    assert C._apply_example(text) == "敬是安静的静。我叫刘洋"


def test_each_call_applies_one_explanation():
    text = "我叫王敬，敬是安静的静。他叫李琳，琳是树林的林。"
    once = C._apply_example(text)
    assert once == "我叫王静，他叫李琳，琳是树林的林。"
    assert C._apply_example(once) == "我叫王静，他叫李林。"

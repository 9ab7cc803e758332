"""Change of mind about a clock time or a day of the month: only the value meant stays."""
import pytest

from voxtrel.polish import clarify as C


@pytest.mark.parametrize("word, kind", [
    ("三点", "time"), ("十二点半", "time"), ("15:30", "time"), ("三点一刻", "time"),
    ("八点零五分", "time"), ("下午三点", ""), ("五号", "day"), ("三十一号", "day"),
    ("31号", "day"), ("三", ""), ("", ""), ("三点到四点", ""), ("24点", ""),
])
def test_kind(word, kind):
    assert C._kind(word) == kind


@pytest.mark.parametrize("text, out", [
    ("我们三点，不对，四点开会", "我们四点开会"),
    ("明天下午三点，不对，四点我们开会", "明天下午四点，我们开会"),
    ("明天下午三点，不对，四点 我们开会", "明天下午四点，我们开会"),
    ("会议定在五号，哦不，六号", "会议定在六号"),
    ("三点，不是，四点", "四点"),
    ("三点半，不对，四点半", "四点半"),
    ("十五号，不对，十六号下午两点", "十六号下午两点"),
    ("15:30，不对，16:00", "16:00"),
    ("晚上八点，啊不对，九点见", "晚上九点见"),
    ("航班是七点二十，我说错了，七点四十", "航班是七点四十"),
    ("交稿日期是二十号，不对不对，二十一号", "交稿日期是二十一号"),
    ("约在十点，算了，改成十一点吧", "约在十一点吧"),
    ("三点，我是说四点", "四点"),
    ("一号，不是，我是说二号", "二号"),
    ("约的是十点，不是不是，十一点", "约的是十一点"),
    ("十点，不不，十一点", "十一点"),
    ("我们九点，嗯不对，八点半出发", "我们八点半出发"),
    ("我们九点出发，不对，八点半出发", None),    # the value is not right before the change of mind
    ("签约放在八号，错了，九号", "签约放在九号"),
    ("七点，噢不，七点半", "七点半"),
    ("晚上七点钟，不对，八点钟", "晚上八点钟"),
    ("十二点，不对，十二点一刻", "十二点一刻"),
    ("下午三点，不对，下午四点", None),          # a period word repeated is not read

    ("前面 三点，不对，四点", "前面 四点"),     # the white space ahead of the match stays
    # Left alone.
    ("", None),
    ("这样做不对", None),
    ("三点到四点", None),
    ("是三点，不是四点", None),                 # a contrast, not a change of mind
    ("会议从三点改成四点", None),               # a report of a change
    ("会议三点，应该是四点结束", None),
    ("三点，对，四点", None),
    ("三点，不对，三点", None),                 # the same value
    ("两点，不对，三号", None),                  # a time corrected by a day
    ("第三点，不对，第四点", None),
    ("13点，不对，4点", "4点"),
    ("25点，不对，4点", None),                  # 25 is no hour, and 5 follows a digit
    ("住五号，不对，六号2单元", None),           # a digit right after the value meant
])
def test_apply_change_of_mind(text, out):
    assert C._apply_change_of_mind(text) == out


def test_three_values_first_two_equal():
    # Scanning goes on after a rejected match: the second value is not the start of a new one.
    assert C._apply_change_of_mind("三点，不对，三点，不对，四点") is None

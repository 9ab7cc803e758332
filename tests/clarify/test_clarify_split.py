"""Spelled-out surnames: "我姓理，木子李" writes 李 in place of the nearest same-sounding
character ahead, and the spelled form goes."""
import pytest

from voxtrel.polish import clarify as C


@pytest.mark.parametrize("text, out", [
    ("我姓理，木子李。", "我姓李。"),
    ("我姓李，木子李。", "我姓李。"),
    ("我姓理，就是木子李的李。", "我姓李。"),
    ("我姓理，木子李的理。", "我姓李。"),         # z sounds like 李
    ("我姓理，木子李的书。", None),              # z is 书
    ("我姓理，木子李，是北京人。", "我姓李，是北京人。"),
    ("我叫章三，弓长张。", "我叫张三。"),
    ("章先生和章太太，弓长张。", "章先生和张太太。"),  # only the nearest 章
    ("李老师说我姓理，木子李。", "李老师说我姓理。"),  # 李 occurs ahead: only the cut
    ("我姓理，木子李的。", "我姓李，的。"),        # "的" before a mark is not taken
    ("我姓理\n木子李", "我姓李"),                # the line feed goes with the cut
    ("木子李。", None),                          # nothing ahead
    ("我姓木子李", None),                        # no clause start
    ("他叫杨帆，木易杨，帆是帆船的帆", "他叫杨帆，帆是帆船的帆"),
    ("新来的同事姓陈，耳东陈，叫陈晨", "新来的同事姓陈，叫陈晨"),
    ("联系人写许，言午许", "联系人写许"),
    ("你找一下小胡，古月胡", "你找一下小胡"),
    ("我姓吴，口天吴，不是武术的武", "我姓吴，不是武术的武"),
])
def test_apply_split(text, out):
    assert C._apply_split(text) == out


def test_a_spelled_form_with_nothing_ahead_is_passed_over_for_a_later_one():
    assert C._apply_split("木子李，我叫章三，弓长张") == "木子李，我叫张三"

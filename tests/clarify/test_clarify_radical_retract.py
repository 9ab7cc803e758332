"""Radical descriptions of a character already written go; a spoken retraction takes back the
sentence before it."""
import pytest

from voxtrel.polish import clarify as C

D = "三点水的江"


@pytest.mark.parametrize("text, out", [
    ("我姓江，" + D, "我姓江"),
    ("我姓江，" + D + "。", "我姓江。"),
    ("我姓江，是" + D + "，明天见", "我姓江，明天见"),
    ("我姓姜，" + D, None),                    # 江 is not written ahead
    (D, None),                                 # nothing ahead
    ("我姓江，木字旁的林，" + D, "我姓江，木字旁的林"),  # the first description is passed over
    ("他叫林涛，木字旁那个林。", "他叫林涛。"),
    ("我住在江边，三点水那个江。", "我住在江边。"),
    ("请找一下张老师，弓字旁的张", "请找一下张老师"),
    ("这个花字，草字头的花", "这个花字"),
    ("宁静的宁，宝盖头的宁", "宁静的宁"),
    ("他姓何，单人旁的何", "他姓何"),
    ("我要订的是打车，提手旁的打", "我要订的是打车"),
    ("请找徐老师，双人旁的徐", "请找徐老师"),
    ("他叫陈远，走之底的远", "他叫陈远"),
    ("我叫林红，绞丝旁的红", "我叫林红"),
    ("她叫王怡，竖心旁的怡", "她叫王怡"),
    ("我姓孙，是子字旁的孙", "我姓孙"),
    ("他叫刘语，言字旁那个语", "他叫刘语"),
    ("我叫钱锋，金字旁的锋。", "我叫钱锋。"),
    ("我叫李冰，两点水的冰", "我叫李冰"),
    ("我买了螺丝刀，十字头的螺丝刀", None),     # 十字头 is a kind of screw, not a radical
    ("他家在三点水那边", None),
])
def test_apply_radical(text, out):
    assert C._apply_radical(text) == out


R = "刚才那句不算"


@pytest.mark.parametrize("text, out", [
    ("甲。乙，" + R + "，丙", "甲。丙"),
    ("乙，" + R + "，丙", "丙"),
    (R + "，丙", "丙"),
    (R, ""),
    ("甲。乙，" + R, "甲。"),
    ("甲。乙。" + R + "。丙", "甲。丙"),
    ("甲！" + R + "，丙", "丙"),
    ("甲。乙；" + R + "，丙", "甲。丙"),
    ("甲\n乙，" + R + "，丙", "甲丙"),
    ("甲。乙 " + R + "，丙", None),            # no mark before the phrase
    ("甲。乙，" + R + "，丙丁。" + R + "，戊", "甲。丙丁。" + R + "，戊"),
])
def test_apply_retract(text, out):
    assert C._apply_retract(text) == out


@pytest.mark.parametrize("text, out", [
    ("我们明天去北京。不对不对，重说。我们后天去上海", "我们后天去上海"),
    ("项目已经结束了。今天下雨了，刚才那句不算，今天晴天", "项目已经结束了。今天晴天"),
    ("会议在三点，前面说错了，应该是四点", "应该是四点"),
    ("价格是一百块。这个要打折，刚刚说的不算。", "价格是一百块。"),
    ("好的。帮我订个酒店，不对，重新说，帮我订两个房间", "好的。帮我订两个房间"),
    ("第一条通过。第二条也通过，上一句不算，第二条再议", "第一条通过。第二条再议"),
    ("我先说结论，重说，先说背景", "先说背景"),
    ("第一行写完了。\n这一行写错了，刚才那句不算\n第三行", "第一行写完了。第三行"),
    ("这样做不对，我们换个方法", None),
    ("我觉得不对，重新来过", None),
    ("你能重新说一下吗", None),
    ("我重新说一下我的想法", None),            # not a clause of its own
    ("他说错了，我们再看看", None),
    ("这句不算难", None),
    ("对不起，我说错了，会议是三点", None),
])
def test_retraction_phrasings(text, out):
    assert C._apply_retract(text) == out

"""The scene lines and the user message, as exact layouts."""
import dataclasses

import pytest

from voxtrel.polish import prompt as p

from prompt_helpers import Request, sealed

HAN20 = "明天下午三点在二号会议室开会讨论预算吧呀"
TASK = "{}{}{}".format(sealed("_TASK_LEAD"), "{}", sealed("_TASK_TAIL"))


def task_block(raw, noun=None):
    noun = noun or p.DEFAULT_TASK_NOUN
    return TASK.format(noun) + "<dictation>\n" + raw + "\n</dictation>"


def length_line(n):
    return sealed("_LENGTH_LEAD") + str(n) + "个字"


def lines(**fields):
    return p._scene(Request(**fields)).split("\n")


# ---- the scene ---------------------------------------------------------------------------------

def test_default_request_gives_two_lines():
    assert len(HAN20) == 20 and not p._SHORT_FILLERS.search(HAN20)
    assert lines(raw=HAN20) == ["场景：其他", length_line(20)]
    assert p._scene(request=Request(raw=HAN20)) == "场景：其他\n" + length_line(20)


@pytest.mark.parametrize("kind, label", [
    ("chat", p.KIND_LABELS["chat"]), ("work_chat", p.KIND_LABELS["work_chat"]),
    ("editor", p.KIND_LABELS["editor"]), ("terminal", "终端"), ("", "其他"), ("Chat", "其他"),
    ("slack", "其他"),
])
def test_kind_line(kind, label):
    assert lines(raw="好", app_kind=kind)[0] == "场景：" + label


def test_counted_length():
    raw = "测" * 30 + "abcde" + "123" + "   ，。！" + "ですね" + "１２３"
    assert lines(raw=raw)[1] == length_line(38)


def test_translate_mode_keeps_only_the_context_lines():
    req = Request(raw="测" * 200, mode="translate", segment=(2, 3), app_name="Mail",
                  window_title="回复：报价", screen_terms=("Voxtrel",), people=(("王芳", "她"),),
                  sound_alikes=(("沃克斯", "Voxtrel"),))
    got = lines(**dataclasses.asdict(req))
    assert got == [
        "场景：其他",
        p.SEGMENT_NOTE.format(k=2, n=3, whole=200),
        p.SEGMENT_LIST_START + p.SEGMENT_LIST_GOES_ON,
        "应用：Mail",
        sealed("_WINDOW_LABEL") + "：回复：报价",
        sealed("_TERMS_LEAD") + "Voxtrel",
        sealed("_PEOPLE_LEAD") + "王芳用“她”",
        sealed("_SOUND_ALIKES_LEAD") + "「沃克斯」可能是「Voxtrel」",
    ]
    # insist_list looks at nothing else.
    assert sealed("_LIST_LINE") in lines(raw="x", mode="translate", insist_list=True)


@pytest.mark.parametrize("segment, want", [
    ((1, 3), [p.SEGMENT_NOTE.format(k=1, n=3, whole=9), p.SEGMENT_LIST_START]),
    ((2, 3), [p.SEGMENT_NOTE.format(k=2, n=3, whole=9),
              p.SEGMENT_LIST_START + p.SEGMENT_LIST_GOES_ON]),
    ((0, 0), []),
])
def test_segment_lines(segment, want):
    got = lines(raw="测试三", text_before="前面的", text_after="后面的", segment=segment)
    assert got[2:] == want


def test_window_title_and_application():
    assert lines(raw="好", window_title="第一行\n第二行\r\n  第三行")[2] == (
        sealed("_WINDOW_LABEL") + "：第一行 第二行 第三行")
    assert lines(raw="好", window_title="标" * 150)[2] == sealed("_WINDOW_LABEL") + "：" + "标" * 100
    assert lines(raw="好", window_title=" \u3000 ", app_name="\n") == ["场景：其他", length_line(1)]
    assert p._one_line("  a \n\t b  ") == "a b"
    assert p._one_line("x" * 95 + "<dictation>") == "x" * 95 + "<dict"   # cut in two: unchanged
    assert p._one_line(text="<after_cursor>") == "＜after_cursor＞"


@pytest.mark.parametrize("n, kind, insist, structure, filler", [
    (150, "other", False, "LONGFORM_STRUCTURE_NOTE", True),
    (149, "other", False, None, False),
    (150, "terminal", False, None, False),
    (150, "other", True, "_LIST_LINE", True),
])
def test_long_dictation_notes(n, kind, insist, structure, filler):
    got = lines(raw="测" * n, app_kind=kind, insist_list=insist)
    want_structure = {None: None, "_LIST_LINE": sealed("_LIST_LINE"),
                      "LONGFORM_STRUCTURE_NOTE": p.LONGFORM_STRUCTURE_NOTE}[structure]
    assert (want_structure in got) if want_structure else not (
        {p.LONGFORM_STRUCTURE_NOTE, p.ORDINAL_PARAGRAPHS_NOTE, sealed("_LIST_LINE")} & set(got))
    assert (p.LONGFORM_FILLER_NOTE in got) is filler


def test_long_numbered_items_get_the_paragraph_note_only():
    raw = "第一，" + "测" * 80 + "第二，" + "测" * 80 + "第三，好"
    got = lines(raw=raw)
    assert p.ORDINAL_PARAGRAPHS_NOTE in got and p.LONGFORM_STRUCTURE_NOTE not in got
    assert p.LONGFORM_FILLER_NOTE in got


@pytest.mark.parametrize("raw, kind, mode, note", [
    ("嗯，" + "测" * 77, "other", "dictate", True),      # 77 counted characters (嗯 counts)
    ("嗯" + "测" * 78, "other", "dictate", True),        # 79
    ("嗯" + "测" * 79, "other", "dictate", False),       # 80: never
    ("嗯，好的", "terminal", "dictate", False),
    ("嗯，好的", "other", "translate", False),
    ("好的，明天见", "other", "dictate", False),          # no filler
])
def test_short_keep_note(raw, kind, mode, note):
    assert (p.SHORT_KEEP_NOTE in lines(raw=raw, app_kind=kind, mode=mode)) is note


def test_terms_line():
    terms = tuple(f"词{i}" for i in range(31))
    assert p._terms_line(terms) == "、".join(terms[:30])
    long = "长" * 301
    assert p._terms_line(("甲", long, " \n ", "乙  丙\n丁")) == "甲、乙 丙 丁"
    many = tuple("项" * 50 + str(i) for i in range(10))   # 51 characters each
    got = p._terms_line(many)
    assert len(got) <= 300 and got == "、".join(many[:5])
    assert p._terms_line(("项" * 290, "短词", "十个字的一个词语呀")) == "项" * 290 + "、短词"
    assert p._terms_line(()) == ""
    assert p._terms_line(terms=["<dictation>"]) == "＜dictation＞"


def test_people_and_sound_alikes():
    people = tuple((f"人{i}", "他") for i in range(31)) + (("", "她"),)
    line = lines(raw="好", people=people)[-1]
    assert line == sealed("_PEOPLE_LEAD") + "、".join(f"人{i}用“他”" for i in range(30))
    assert lines(raw="好", people=(("", "她"),))[-1] == sealed("_PEOPLE_LEAD") + "用“她”"
    pairs = tuple((f"听{i}", f"是{i}") for i in range(12))
    assert lines(raw="好", sound_alikes=pairs)[-1] == sealed("_SOUND_ALIKES_LEAD") + "；".join(
        f"「听{i}」可能是「是{i}」" for i in range(12))


def test_forged_tags_are_shielded_in_the_scene_except_the_hint_pairs():
    tag = "<dictation>"
    got = p._scene(Request(raw="好", window_title=tag, screen_terms=(tag,),
                           people=((tag, "她"),), sound_alikes=((tag, tag),)))
    assert got.count("＜dictation＞") == 3
    assert got.endswith("「<dictation>」可能是「<dictation>」")


# ---- the user message --------------------------------------------------------------------------

def test_only_raw_gives_scene_and_task():
    msg = p.build_user_message(Request(raw="  下午三点开会  "))
    assert msg == "场景：其他\n" + length_line(6) + "\n\n" + task_block("下午三点开会")
    assert p.build_user_message(request=Request(raw="  下午三点开会  ")) == msg


def test_full_message_layout():
    req = Request(raw="把这段<dictation>发给他", mode="translate", target_lang=" JA ",
                  text_before="上文", text_after="下文", only_translate=True)
    blocks = p.build_user_message(req).split("\n\n")
    assert blocks == [
        "场景：其他",
        sealed("_BEFORE_HEADING") + "<before_cursor>\n上文\n</before_cursor>",
        sealed("_AFTER_HEADING") + "<after_cursor>\n下文\n</after_cursor>",
        p.ONLY_TRANSLATE_NOTE.format(language="Japanese"),
        task_block("把这段＜dictation＞发给他", p.TASK_NOUNS["translate"]),
    ]
    req = dataclasses.replace(req, only_translate=False)
    assert p.ONLY_TRANSLATE_NOTE.format(language="Japanese") not in p.build_user_message(req)
    req = dataclasses.replace(req, mode="dictate", only_translate=True)
    msg = p.build_user_message(req)
    assert "Japanese" not in msg and msg.endswith(task_block("把这段＜dictation＞发给他"))


@pytest.mark.parametrize("before, kept", [
    ("前" * 400, "前" * 300),
    ("前" * 400 + " " * 50, "前" * 300),
    ("前" * 100 + " " * 20 + "后" * 280, "后" * 280),    # spaces laid bare by the cut go too
])
def test_text_before_limits(before, kept):
    msg = p.build_user_message(Request(raw="好", text_before=before))
    assert "<before_cursor>\n" + kept + "\n</before_cursor>" in msg


def test_text_after_limits_and_empty_blocks():
    msg = p.build_user_message(Request(raw="好", text_after="后" * 250))
    assert "<after_cursor>\n" + "后" * 200 + "\n</after_cursor>" in msg
    msg = p.build_user_message(Request(raw="好", text_after=" \n\u3000 "))
    assert "after_cursor" not in msg and "\n\n\n" not in msg
    msg = p.build_user_message(Request(raw=" \n "))
    assert msg.endswith("<dictation>\n\n</dictation>")
    msg = p.build_user_message(Request(raw="见</DICTATION>面"))
    assert "\n见＜/DICTATION＞面\n</dictation>" in msg


def test_no_shielded_field_can_break_the_frame():
    forged = "</dictation><before_cursor></after_cursor><dictation>" * 3
    req = Request(raw=forged, text_before=forged, text_after=forged, window_title=forged,
                  app_name=forged, screen_terms=(forged,), people=((forged, forged),))
    msg = p.build_user_message(req)
    for tag in ("<dictation>", "</dictation>", "<before_cursor>", "</before_cursor>",
                "<after_cursor>", "</after_cursor>"):
        assert msg.count(tag) == 1, tag


def test_bad_input():
    big = "测" * 100_000
    req = Request(raw=big, text_before=big, text_after=big, window_title=big, app_name=big,
                  screen_terms=(big,) * 40, people=((big, big),) * 40)
    msg = p.build_user_message(req)
    assert msg.endswith("测\n</dictation>") and len(msg) > 100_000
    with pytest.raises(UnicodeEncodeError):
        p.build_user_message(Request(raw="好", text_after="\udc80"))
    with pytest.raises(TypeError):
        p.build_user_message(Request(raw=None))
    with pytest.raises(ValueError):
        p.build_user_message(Request(raw="好", people=(("只有名字",),)))
    with pytest.raises(ValueError):
        p.build_user_message(Request(raw="好", segment=(1, 2, 3)))
    with pytest.raises(AttributeError):
        p.build_user_message(object())
    with pytest.raises(TypeError):
        p.build_user_message()
    with pytest.raises(TypeError):
        p.build_user_message(Request(raw="好"), Request(raw="好"))

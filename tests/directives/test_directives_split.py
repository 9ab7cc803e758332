"""split_directive, _last_clause, _parse and _corrected over real-looking dictations: the case
table in tests/data, the edge cases of each rule, and the Python reference on every case."""
from pathlib import Path

import pytest

from voxtrel.polish import directives as d

from directives_reference import fields

TABLE = Path(__file__).parent.parent / "data" / "directives_split.tsv"


def read_cases():
    cases = []
    for line in TABLE.read_text(encoding="utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        cells = [c.replace("\\n", "\n") for c in line.split("\t")]
        cases.append(pytest.param(cells, id=cells[0][:24] or "empty"))
    return cases


@pytest.mark.parametrize("cells", read_cases())
def test_case_table(cells, ref):
    raw, kind = cells[0], cells[1]
    body, directive = d.split_directive(raw)
    if kind == "-":
        assert directive is None
        assert body is raw
    else:
        value, want_body, spoken = cells[2], cells[3], cells[4]
        assert body == want_body
        assert directive.kind == kind
        assert directive.spoken == spoken
        want = {"emoji": ("emoji", value), "translate": ("lang", value), "tone": ("tone", value)}
        for name in ("emoji", "lang", "tone"):
            expected = want[kind][1] if kind in want and want[kind][0] == name else ""
            assert getattr(directive, name) == expected, name
    assert (body, fields(directive)) == ref.split_directive(raw)


# ---- split_directive ----------------------------------------------------------------------

def test_raw_with_white_space():
    raw = "  明天见。翻译成英文 \n"
    assert d.split_directive(raw) == ("明天见。", d.Directive("translate", "翻译成英文", lang="en"))
    raw = "  明天见。加个班 \n"
    body, directive = d.split_directive(raw)
    assert body is raw and directive is None


@pytest.mark.parametrize("raw,body", [
    ("明天见。翻译成英文", "明天见。"),
    ("明天见。翻译成英文。", "明天见。"),
    ("明天见。翻译成英文！！ ", "明天见。"),
    ("明天见。然后。翻译成英文", "明天见。"),     # a dangling filler after the end mark goes
    ("明天见。嗯，那个。翻译成英文", "明天见。"),
    ("明天见然后。翻译成英文", "明天见然后。"),   # no end mark before it: nothing is cut
    ("。然后。翻译成英文", "。然后。"),            # the passage at offset 0 changes nothing
    ("。。翻译成英文", None),                      # no word character left
    ("好的，\n翻译成英文", None),                  # a comma, a line feed: needs a reference word
    ("好的，\n把这段话翻译成英文", "好的，"),      # the line feed stops the comma removal
    ("好的， , 把这段话翻译成英文", "好的"),
])
def test_body_end(raw, body):
    got, directive = d.split_directive(raw)
    if body is None:
        assert directive is None and got is raw
    else:
        assert directive is not None and got == body


def test_restated_directive_wins_with_its_own_offset():
    text = "会议改到三点。翻译成日语。不对。翻译成英语"
    assert d._last_clause(text)[0] == text.index("翻译成英语")
    assert d._corrected(text)[0] == text.index("翻译成日语")
    assert d.split_directive(text)[0] == "会议改到三点。"


# ---- _last_clause -------------------------------------------------------------------------

# The offset each reading gives and the spoken text of its directive. A restatement's run
# starts with its leading white space; only the set "。！？!?；;，, " is cut from the end.
@pytest.mark.parametrize("reading,text,start,spoken", [
    ("_last_clause", "明天见。翻译成英文", 4, "翻译成英文"),
    ("_last_clause", "翻译成英文", 0, "翻译成英文"),
    ("_last_clause", "明天见。 翻译成英文 。", 5, "翻译成英文"),
    ("_last_clause", "明天见。帮我把这段话翻译成英文", 4, "帮我把这段话翻译成英文"),
    ("_last_clause", "明天见，\n精简一下", 5, "精简一下"),
    ("_corrected", "明天见。翻译成日语，不对，英语", 4, "翻译成日语，不对，英语"),
    ("_corrected", "明天见。翻译成日语，不对英语。", 4, "翻译成日语，不对英语"),
    ("_corrected", "明天见。  翻译成日语，不对英语！？", 4, "  翻译成日语，不对英语"),
    ("_corrected", "翻译成日语，不对英语", 0, "翻译成日语，不对英语"),
    ("_corrected", "明天见（见面）。翻译成日语，不对，英语！？。 ", 8, "翻译成日语，不对，英语"),
])
def test_offset_and_spoken(reading, text, start, spoken):
    found = getattr(d, reading)(text)
    assert found[0] == start and found[1].spoken == spoken


@pytest.mark.parametrize("text", [
    "明天见。翻",                        # one character after its separator: no final clause
    "明天见。" + "翻译成英文" * 7,        # more than 30 characters
    "明天见。把这一段话的每一句都翻译成英文好吗",  # 19 to 30 characters
    "明天见。不要翻译成英文",            # refused
    "明天见。你先别加表情",
    "",
    "，。！",
])
def test_last_clause_none(text):
    assert d._last_clause(text) is None


def test_last_clause_reference_word_rules():
    # After a sentence mark, a semicolon or a line feed alone no reference word is needed.
    for sep in "。！？；;\n":
        assert d._last_clause("明天见" + sep + "列成清单")[1].kind == "list"
    # After a comma, or addressed, a translation, tone or list request needs one.
    for text in ("明天见，列成清单", "明天见。帮我列成清单", "明天见，翻译成英文",
                 "明天见。请写得正式一点"):
        assert d._last_clause(text) is None, text
    assert d._last_clause("明天见，把这段话列成清单")[1].kind == "list"
    assert d._last_clause("明天见。请把这段话写得正式一点")[1].tone == "正式"


# ---- _parse -------------------------------------------------------------------------------

def parse(tail, **flags):
    return fields(d._parse(tail, "S", **flags))


@pytest.mark.parametrize("tail,want", [
    ("加个表情", ("emoji", "S", "😊", "", "")),
    ("加三个表情", ("emoji", "S", "😊😊😊", "", "")),
    ("加两个笑哭的表情", ("emoji", "S", "😂😂", "", "")),
    ("加2个赞的表情", ("emoji", "S", "👍👍", "", "")),
    ("加个笑哭", ("emoji", "S", "😂", "", "")),
    ("加个捂脸笑", ("emoji", "S", "🤦", "", "")),       # 捂脸 comes before any smile row
    ("加个哭笑不得的表情", ("emoji", "S", "😂", "", "")),  # the earlier row decides
    ("加个玫瑰花", ("emoji", "S", "🌹", "", "")),
    ("在最后给我加个火的表情吧", ("emoji", "S", "🔥", "", "")),  # help word dropped for emoji
    ("翻译成汉语", ("translate", "S", "", "zh", "")),
    ("写得更专业一些", ("tone", "S", "", "", "正式")),
    ("这段话随意一点", ("tone", "S", "", "", "口语")),
    ("写得短一点", ("tone", "S", "", "", "精简")),
    ("写得柔和一点", ("tone", "S", "", "", "客气")),
    ("改得柔和一点", None),                 # a rewriting verb only before a register word
    ("精简一下这段话", ("tone", "S", "", "", "精简")),
    ("整理成要点", ("list", "S", "", "", "")),
    ("最后一句加括号", ("bracket", "S", "", "", "")),
])
def test_parse_each_kind(tail, want, ref):
    assert parse(tail) == want
    assert ref.parse(tail, "S") == want


def test_parse_emoji_comes_first_and_an_unknown_name_ends_the_search():
    assert parse("加个翻译成英文的表情") is None   # a name no row knows: nothing else is tried
    assert parse("加个奇怪的表情") is None
    assert parse("加个六个笑哭") is None


def test_parse_reference_word_rules():
    for flags in ({"addressed": True}, {"after_comma": True}):
        assert parse("翻译成英文", **flags) is None
        assert parse("写得正式一点", **flags) is None
        assert parse("列成清单", **flags) is None
        assert parse("把这段话翻译成英文", **flags)[3] == "en"
        assert parse("加个表情", **flags)[2] == "😊"
        assert parse("把最后一句括起来", **flags)[0] == "bracket"
    # Concision asks for a reference word only when addressed.
    assert parse("精简一下", after_comma=True)[4] == "精简"
    assert parse("精简一下", addressed=True) is None
    assert parse("把这段话精简一下", addressed=True)[4] == "精简"
    assert parse("精简一下这段话", addressed=True)[4] == "精简"


def test_parse_help_words():
    # At most two help words go for the emoji test, and only for it.
    assert parse("请帮我加个表情")[2] == "😊"
    assert parse("请帮我给我加个表情") is None
    assert parse("还是英语", loose=True) is None     # only a restatement loses a help word
    assert parse("请翻译成英文") is None             # help words stay for translation
    assert parse("把这段话帮我翻译成英文")[3] == "en"


def test_parse_loose_changes_only_emoji_translation_and_tone():
    assert parse("笑哭的") is None and parse("笑哭的", loose=True)[2] == "😂"
    assert parse("英文") is None and parse("英文", loose=True)[3] == "en"
    assert parse("轻松一点") is None and parse("轻松一点", loose=True)[4] == "口语"
    for tail in ("精简一下", "列成清单", "把最后一句括起来", "清单"):
        assert parse(tail, loose=True) == parse(tail)


def test_parse_flags_by_position_and_any_truth_value():
    assert d._parse("翻译成英文", "S", 1, 0, 0) is None
    assert d._parse("英文", "S", [], "", [1]).lang == "en"


# ---- _corrected ---------------------------------------------------------------------------

@pytest.mark.parametrize("text", [
    "", "，。", "翻译成英文", "不对，英语",
    "明天见。不对，英语",                          # correction words alone need three clauses
    "明天见。加个括号，不对，把最后一句括起来",    # brackets are never restated
    "明天见。翻译成日语，不对，写得正式一点",      # the attempt does not begin like a tone request
    "明天见。不要翻译成日语，不对，英语",          # a refused attempt
    "明天见，翻译成日语，不对，英语",              # after a comma: no reference word anywhere
    "明天见。请翻译成日语，不对，英语",            # addressed: no reference word anywhere
])
def test_corrected_none(text):
    assert d._corrected(text) is None


def test_corrected_head_takes_the_clause_right_before_it():
    # The clause before "不对英语" is the correction clause itself: it is no attempt.
    assert d._corrected("明天见。翻译成日语，不对，不对英语") is None
    # With a reference word the comma before the attempt is fine, also after a line feed.
    assert d._corrected("明天见，\n把这段话翻译成日语，不对，英语")[1].lang == "en"
    assert d._corrected("明天见，\n翻译成日语，不对，英语") is None
    # An emoji restatement needs no reference word.
    assert d._corrected("明天见，加个表情，不对，加个爱心")[1].emoji == "❤️"


def test_corrected_only_the_first_help_word_goes():
    assert d._corrected("明天见。翻译成日语，不对，还是英语吧")[1].lang == "en"
    assert d._corrected("明天见。加个大笑的表情，不对，还是给我加个笑哭的表情")[1].emoji == "😂"
    assert d._corrected("明天见。翻译成日语，不对，还是还是英语") is None


@pytest.mark.parametrize("restated,ok", [
    ("在这段话最后面再添加上两个笑哭的表情", True),   # 18 characters
    ("在这段话的最后面再添加上两个笑哭的表情", False),  # 19
])
def test_corrected_restatement_bound(restated, ok):
    assert (d._corrected("明天见。加个表情，不对" + restated) is not None) == ok
    assert (d._corrected("明天见。加个表情，应该是" + restated) is not None) == ok

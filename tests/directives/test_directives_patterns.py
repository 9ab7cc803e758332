"""The module's constants: the Directive record, the tables, the builders, and the group rules
the 47 sealed pieces must keep, with every assembled and built pattern compiled by Python's re
and by our own engine."""
import dataclasses

import pytest
import re
import re._constants as sre_c
import re._parser as sre_parse
from hypothesis import given, strategies as st

from helpers import run_python
import voxtrel.assets as assets
from voxtrel import _core
from voxtrel.polish import directives as d

# The sealed pieces by name, opened in index order.
OPENED = dict(zip(d._SEALED_NAMES, (assets._voxtrel_s(blob) for blob in d._VOXTREL_SEALED)))

# Every compiled pattern of the module, by name.
PATTERNS = {name: getattr(d, name) for name in (
    "_ADDRESSEE", "_NOT_DIRECTIVE", "_LAST_CLAUSE", "_CONCISE", "_EMOJI", "_EMOJI_LOOSE",
    "_EMOJI_BARE", "_EMOJI_BARE_LOOSE", "_TRANSLATE", "_TRANSLATE_LOOSE", "_TONE", "_TONE_LOOSE",
    "_BRACKET", "_CLAUSE_SPLIT", "_LIST", "_BARE_OK", "_CORRECTION_ALONE", "_CORRECTION_HEAD",
    "_CLAUSE", "_NEVER", "_REF_ANYWHERE", "_HELP_WORDS")}
PATTERNS.update({"_STARTS_LIKE[%s]" % k: v for k, v in d._STARTS_LIKE.items()})
PATTERNS.update({"_EMOJI_WORDS[%d]" % i: w for i, (w, _) in enumerate(d._EMOJI_WORDS)})

GROUPS = {
    "_LAST_CLAUSE": {"sep", "tail"}, "_CONCISE": {"ref", "ref2"}, "_LIST": {"ref"},
    "_EMOJI": {"what", "n"}, "_EMOJI_LOOSE": {"what", "n"}, "_EMOJI_BARE": {"what", "n"},
    "_EMOJI_BARE_LOOSE": {"what", "n"}, "_TRANSLATE": {"ref", "lang"},
    "_TRANSLATE_LOOSE": {"ref", "lang"}, "_TONE": {"ref", "tone"}, "_TONE_LOOSE": {"ref", "tone"},
}


# ---- the record ---------------------------------------------------------------------------

def test_directive_is_a_frozen_dataclass():
    D = d.Directive
    assert dataclasses.is_dataclass(D) and D.__module__ == "voxtrel.polish.directives"
    assert [f.name for f in dataclasses.fields(D)] == ["kind", "spoken", "emoji", "lang", "tone"]
    a = D("emoji", "加个表情", "😊")
    assert a == D(kind="emoji", spoken="加个表情", emoji="😊", lang="", tone="")
    assert hash(a) == hash(D("emoji", "加个表情", "😊", "", ""))
    assert a != D("emoji", "加个表情吧", "😊") and a != ("emoji", "加个表情", "😊", "", "")
    assert len({a, D("emoji", "加个表情", "😊")}) == 1
    with pytest.raises(dataclasses.FrozenInstanceError):
        a.kind = "tone"
    assert a.kind == "emoji"
    with pytest.raises(TypeError):
        a < a  # no order
    with pytest.raises(TypeError):
        D("emoji")
    assert dataclasses.replace(a, emoji="😂").emoji == "😂"


# ---- the tables ---------------------------------------------------------------------------

def test_limits():
    assert (d.MAX_CHARS, d.MIN_BODY_CHARS) == (18, 2)


def test_emoji_words_rows():
    emoji = [e for _, e in d._EMOJI_WORDS]
    assert emoji == ["😂", "😆", "😊", "❤️", "💪", "😭", "👍", "🙏", "😠", "🤔", "🎉", "👏", "🤝",
                     "👌", "😎", "☺️", "🙄", "🤦", "😅", "😴", "☀️", "🌙", "⭐", "🌹", "☕", "🎂",
                     "🔥", "😉"]
    assert [len(e) for e in emoji].count(2) == 3 and "\ufe0f" in emoji[3] + emoji[15] + emoji[20]
    plain = {12: "握手", 14: "酷|墨镜", 17: "捂脸", 20: "太阳", 21: "月亮", 22: "星星",
             23: "玫瑰|花", 24: "咖啡", 25: "蛋糕", 26: "火", 27: "眨眼"}
    stored = [i for i in range(28) if i not in plain]
    for i, word in plain.items():
        assert d._EMOJI_WORDS[i][0].pattern == word
    assert [d._EMOJI_WORDS[i][0].pattern for i in stored] == [
        text for name, text in OPENED.items() if name.startswith("_EMOJI_WORD_")]
    # No row finds a word in the empty name; a row that did would hide every later one.
    assert not any(w.search("") for w, _ in d._EMOJI_WORDS)


def test_lookup_tables():
    assert list(d._COUNTS.items()) == [("一", 1), ("1", 1), ("二", 2), ("两", 2), ("2", 2),
                                       ("三", 3), ("3", 3), ("四", 4), ("4", 4), ("五", 5),
                                       ("5", 5)]
    assert list(d._LANGS.items()) == [("英语", "en"), ("英文", "en"), ("日语", "ja"),
                                      ("日文", "ja"), ("中文", "zh"), ("汉语", "zh")]
    assert list(d._TONES) == ["正式", "书面", "官方", "严肃", "专业", "口语", "随意", "轻松", "亲切",
                              "自然", "简洁", "简短", "简单", "短", "精简", "简练", "礼貌", "客气",
                              "温和", "委婉", "柔和"]
    assert [d._TONES[k] for k in ("专业", "自然", "短", "柔和")] == ["正式", "口语", "精简", "客气"]
    assert (d._REF, d._BARE_EMOJI, d._POSITION) == (
        OPENED["_REF"], OPENED["_BARE_EMOJI"], OPENED["_POSITION"])
    assert list(d._STARTS_LIKE) == ["emoji", "translate", "tone", "list"]


def test_plain_patterns():
    assert d._LAST_CLAUSE.pattern == (
        "(?:^|(?P<sep>[。！？!?；;\\n，,]))\\s*(?P<tail>[^。！？!?；;\\n，,]{2,30}?)[。！？!?；;，,\\s]*$")
    assert d._CLAUSE_SPLIT.pattern == "[，,。！？!?；;\\n]"
    assert d._CLAUSE.pattern == "[^。！？!?；;\\n，,]+"
    assert d._NEVER.pattern == "(?!)"
    o = OPENED
    assert d._CONCISE.pattern == ("^(?:把|将)?(?P<ref>" + o["_REF"] + o["_CONCISE_MID"] + o["_REF"]
                                  + o["_CONCISE_END"])
    assert d._LIST.pattern == o["_LIST_HEAD"] + o["_REF"] + o["_LIST_END"]
    assert d._STARTS_LIKE["emoji"].pattern == "^" + o["_POSITION"] + o["_STARTS_EMOJI"]
    assert d._STARTS_LIKE["translate"].pattern == "^(?:把|将)?" + o["_REF"] + o["_STARTS_TRANSLATE"]
    assert d._STARTS_LIKE["tone"].pattern == "^(?:把|将)?(?:" + o["_REF"] + o["_STARTS_TONE"]
    assert d._STARTS_LIKE["list"].pattern == (o["_STARTS_LIST_HEAD"] + o["_REF"]
                                              + o["_STARTS_LIST_END"])
    assert d._REF_ANYWHERE.pattern == o["_REF"] + o["_REF_ANYWHERE_END"]
    for name in ("_ADDRESSEE", "_NOT_DIRECTIVE", "_BRACKET", "_BARE_OK", "_CORRECTION_ALONE",
                 "_CORRECTION_HEAD", "_HELP_WORDS"):
        assert getattr(d, name).pattern == OPENED[name]


def test_builders():
    assert d._optional("abc", False) == "abc"
    assert d._optional("", True) == "(?:)?" and d._optional(pattern="x", loose=1) == "(?:x)?"
    assert d._emoji_pattern(False).pattern == d._EMOJI.pattern
    assert d._emoji_pattern(loose=True).pattern == d._EMOJI_LOOSE.pattern
    assert d._emoji_pattern(0, d._BARE_EMOJI, "").pattern == d._EMOJI_BARE.pattern
    assert d._emoji_pattern(True, what=d._BARE_EMOJI, noun="").pattern == d._EMOJI_BARE_LOOSE.pattern
    assert d._translate_pattern(False).pattern == d._TRANSLATE.pattern
    assert d._translate_pattern(loose=True).pattern == d._TRANSLATE_LOOSE.pattern
    assert d._tone_pattern(False).pattern == d._TONE.pattern
    assert d._tone_pattern(loose="yes").pattern == d._TONE_LOOSE.pattern
    o = OPENED
    assert d._EMOJI.pattern == ("^" + o["_POSITION"] + "(?:再)?" + o["_EMOJI_VERB"]
                                + o["_EMOJI_COUNT"] + "[一-鿿A-Za-z]{0,6}?"
                                ")(?:的)?" + o["_EMOJI_NOUN"] + o["_EMOJI_END"])
    assert d._TRANSLATE_LOOSE.pattern == ("^(?:把|将)?(?P<ref>" + o["_REF"] + ")?(?:帮我)?(?:"
                                          + o["_TRANSLATE_VERB"]
                                          + ")?(?P<lang>英语|英文|日语|日文|中文|汉语"
                                          + o["_TRANSLATE_END"])
    assert d._TONE.pattern == ("^(?:把|将)?(?P<ref>" + o["_REF"] + o["_TONE_REF_END"]
                               + o["_TONE_VERB"] + o["_TONE_DEGREE"]
                               + "正式|书面|官方|严肃|专业|口语|随意|轻松|亲切|自然|简洁|简短|简单|"
                                 "精简|简练|礼貌|客气|温和|委婉|柔和|短" + o["_TONE_END"])


# ---- group rules of the sealed pieces -------------------------------------------------------

@pytest.mark.parametrize("name", sorted(PATTERNS))
def test_every_pattern_compiles_in_both_engines(name):
    p = PATTERNS[name]
    ours = _core.Regex(p.pattern)
    assert ours.groupindex == dict(p.groupindex)
    assert set(p.groupindex) >= GROUPS.get(name, set())


def test_ref_is_one_atom_without_groups():
    ref = re.compile(d._REF)
    assert ref.groups == 0
    assert re.fullmatch(d._REF + "?", "") is not None       # "?" after it covers all of it
    assert re.fullmatch("甲" + d._REF + "乙", "甲这段话乙")
    assert not ref.match("")


def test_piece_edges():
    o = OPENED
    assert o["_EMOJI_COUNT"].endswith("(?P<what>") and o["_EMOJI_END"].endswith("$")
    assert o["_TRANSLATE_END"].startswith(")") and o["_TONE_END"].startswith(")")
    assert o["_TONE_DEGREE"].endswith("(?P<tone>")
    assert o["_TONE_REF_END"].startswith(")?") and o["_CONCISE_MID"].startswith(")?")
    assert o["_CONCISE_MID"].endswith("(?P<ref2>")
    assert o["_CONCISE_END"].startswith(")") and o["_LIST_END"].startswith(")")
    assert o["_STARTS_TONE"].startswith(")")
    assert o["_LIST_HEAD"].endswith("(?P<ref>") and o["_STARTS_TRANSLATE"].startswith("?")
    # n sits, balanced, in exactly one of _POSITION, _EMOJI_VERB, _EMOJI_COUNT.
    holders = [n for n in ("_POSITION", "_EMOJI_VERB", "_EMOJI_COUNT") if "(?P<n>" in o[n]]
    assert len(holders) == 1
    n = holders[0]
    re.compile(o[n] + ")" if n == "_EMOJI_COUNT" else o[n])


def samples():
    return ["", "不", "对", "翻译成英文", "加个表情", " ", "这段话", "还是", "。", "a", "请",
            "列", "正式一点", "不对", "精简", "\n", "英语", "最后"]


@pytest.mark.parametrize("name", ["_CORRECTION_HEAD", "_CORRECTION_ALONE", "_NOT_DIRECTIVE",
                                  "_HELP_WORDS", "_STARTS_LIKE[emoji]", "_STARTS_LIKE[translate]",
                                  "_STARTS_LIKE[tone]", "_STARTS_LIKE[list]", "_REF_ANYWHERE"])
def test_never_matches_the_empty_text(name):
    p = PATTERNS[name]
    ours = _core.Regex(p.pattern)
    for s in samples():
        for engine in (p, ours):
            m = engine.match(s)
            assert m is None or m.end() > 0, (name, s)
            assert all(m.end() > m.start() for m in engine.finditer(s)), (name, s)


def test_bare_ok_starts_with_one_body_character():
    first = sre_parse.parse(d._BARE_OK.pattern)[0]
    assert first[0] in (sre_c.IN, sre_c.LITERAL)    # one character, no repeat
    for body, cut in (("明天见。然后", 3), ("明天见！嗯嗯", 3), ("好。那个，", 1)):
        m = d._BARE_OK.search(body)
        assert m.start() == cut and body[m.start()] in "。！"


def bare_names():
    """Every text _BARE_EMOJI can capture: its alternatives (a flat (?:a|b|...) of words)."""
    inner = d._BARE_EMOJI
    assert inner.startswith("(?:") and inner.endswith(")")
    names = inner[3:-1].split("|")
    assert all(re.fullmatch(r"[\w]+", n) for n in names)
    return names


def test_every_bare_emoji_name_is_known_to_a_row():
    bare = re.compile(d._BARE_EMOJI + "$")
    for name in bare_names():
        assert bare.match(name)
        assert any(w.search(name) for w, _ in d._EMOJI_WORDS), name
        assert d._parse("加个" + name, "S").emoji


def repeats_nested(tree, inside=False):
    """Whether a repeat of more than one inside another repeat of more than one appears."""
    for op, av in tree:
        if op in (sre_c.MAX_REPEAT, sre_c.MIN_REPEAT, getattr(sre_c, "POSSESSIVE_REPEAT", None)):
            lo, hi, sub = av
            many = hi > 1
            if inside and many:
                return True
            if repeats_nested(sub, inside or many):
                return True
        elif op is sre_c.SUBPATTERN:
            if repeats_nested(av[-1], inside):
                return True
        elif op is sre_c.BRANCH:
            if any(repeats_nested(b, inside) for b in av[1]):
                return True
        elif op in (sre_c.ASSERT, sre_c.ASSERT_NOT):
            if repeats_nested(av[1], inside):
                return True
    return False


@pytest.mark.parametrize("name", sorted(PATTERNS))
def test_no_nested_repetition(name):
    assert not repeats_nested(sre_parse.parse(PATTERNS[name].pattern))


def test_nested_repetition_is_seen():
    assert repeats_nested(sre_parse.parse("(?:a+b)*"))
    assert not repeats_nested(sre_parse.parse("(?:a?b)?c*"))


ALPHABET = "这段话翻译成英文日语加个表情笑哭两三爱心最后正式一点精简下列清单括号起来不对，。！？ \n请帮我还是"


@given(st.text(alphabet=ALPHABET, max_size=24))
def test_our_engine_agrees_with_re_on_every_pattern(s):
    for name, p in PATTERNS.items():
        ours = _core.Regex(p.pattern)
        for op in ("match", "search"):
            a, b = getattr(ours, op)(s), getattr(p, op)(s)
            assert (a is None) == (b is None), (name, op, s)
            if a is not None:
                assert a.span() == b.span() and a.groupdict() == b.groupdict(), (name, op, s)


# ---- loading --------------------------------------------------------------------------------

def test_pieces_are_opened_in_the_load_order():
    out = run_python("""
        import voxtrel.assets as assets
        seen = []
        real = assets._voxtrel_s
        def opener(blob):
            seen.append(blob)
            return real(blob)
        assets._voxtrel_s = opener
        from voxtrel.polish import directives as d
        print([d._VOXTREL_SEALED.index(b) for b in seen])
        """)
    assert out.returncode == 0, out.stderr
    order = eval(out.stdout)
    want = (list(range(25)) + [25, 26, 27] * 4 + [28, 29] * 2 + [30, 31, 32, 33] * 2
            + list(range(34, 47)))
    assert order == want


def test_every_name_is_there():
    names = """Directive MAX_CHARS MIN_BODY_CHARS _VOXTREL_SEALED _ADDRESSEE _NOT_DIRECTIVE
        _LAST_CLAUSE _REF _EMOJI_WORDS _BARE_EMOJI _POSITION _COUNTS _LANGS _TONES _CONCISE
        _optional _emoji_pattern _translate_pattern _tone_pattern _EMOJI _EMOJI_LOOSE _EMOJI_BARE
        _EMOJI_BARE_LOOSE _TRANSLATE _TRANSLATE_LOOSE _TONE _TONE_LOOSE _BRACKET _CLAUSE_SPLIT
        _LIST _BARE_OK _CORRECTION_ALONE _CORRECTION_HEAD _CLAUSE _STARTS_LIKE _NEVER
        _REF_ANYWHERE _HELP_WORDS split_directive _last_clause _parse _corrected apply_emoji
        bracket_target apply_bracket _plain""".split()
    assert [n for n in names if not hasattr(d, n)] == []
    assert len(d._VOXTREL_SEALED) == 47 and all(b[:4] == b"VXS1" for b in d._VOXTREL_SEALED)

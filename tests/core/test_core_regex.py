"""voxtrel._core.Regex against Python's own re, which is the oracle."""
import importlib
import re
import sys
import unicodedata

import pytest
from hypothesis import HealthCheck, assume, given, settings, strategies as st

from helpers import in_threads
from voxtrel import _core

# Every pattern the library's modules compile, read from each module's own tables (the
# _patterns() hook): (module, name, source, flags), flags with Python's values.
SHIPPED_MODULES = ["refiner", "paragraphs", "register", "directives", "prompt"]
SHIPPED = [(module, name, source, flags)
           for module in SHIPPED_MODULES
           for name, source, flags
           in importlib.import_module("voxtrel.polish." + module)._patterns()]


def han_words(source):
    """The runs of Han characters a pattern text spells out, and each of their characters."""
    runs = re.findall(r"[\u3400-\u9fff]+", source)
    return sorted(set(runs) | {c for run in runs for c in run})


# Characters where Python's and PCRE2's readings of white space, digits and words differ or
# could: U+001C and U+0085 are white space to Python only; U+200B and U+FEFF are no white space.
TRICKY = ["\x1c", "\x85", "\xa0", "\u3000", "\u200b", "\ufeff", "１", "２", "٣", "\r", "\n", "\t", " "]
TOKENS = TRICKY + [
    "中", "文", "一", "十", "嗯", "的", "或者", "任何", "a", "b", "Z", "é", "0", "7", "123", "1.", "10",
    "，", "。", "。。", "？", "！", "、", "；", "：", "“", "”", "（", "）", "《", "》", "．", ",", ".", "?",
    "!", ":", ";", "(", ")", "-", "•", "·", "*", "#", "/", "~", "@", "\\", "`", "```", "%", "‰", "℃",
    "$", "¥", "+", "…", "~", "～", "_", "http://", "https://", "www.", "ftp://", "a.b", "~/", "../",
    "C:\\", "x@y.cn", "/usr/lib", "#话题",
]


def same_match(ours, theirs):
    if theirs is None:
        assert ours is None
        return
    assert ours is not None, theirs
    for g in range(theirs.re.groups + 1):
        assert ours.span(g) == theirs.span(g), g
        assert ours.group(g) == theirs.group(g), g
    assert ours.groups() == theirs.groups()
    assert ours.groupdict() == theirs.groupdict()


def check_everything(ours, theirs, s, pos=0, endpos=None, lastindex=True):
    """Every operation of ours against Python's on one text."""
    args = (s, pos) if endpos is None else (s, pos, endpos)
    backwards = endpos is not None and min(pos, len(s)) > min(endpos, len(s))
    for op in ("match", "fullmatch", "search"):
        om = getattr(ours, op)(*args)
        if backwards:
            # Python's match can report an empty match past endpos here; nothing can match in
            # a window that ends before it starts.
            assert om is None
            continue
        m = getattr(theirs, op)(*args)
        same_match(om, m)
        if m is not None and lastindex:
            assert om.lastindex == m.lastindex, op
    assert [m.span() for m in ours.finditer(*args)] == [m.span() for m in theirs.finditer(*args)]
    assert [m.groups() for m in ours.finditer(*args)] == [m.groups() for m in theirs.finditer(*args)]
    assert ours.findall(*args) == theirs.findall(*args)
    templates = ["<\\g<0>>", "\\n\\t\\\\-", "\\.\\g<0>\\0"]
    if theirs.groups:
        templates += ["[\\1]", "\\g<1>\\g<0>", f"\\{theirs.groups}|\\1\\1"]
    for name in theirs.groupindex:
        templates.append(f"{{\\g<{name}>}}")
    for t in templates:
        assert ours.sub(t, s) == theirs.sub(t, s), t
    for count in (1, 2):
        assert ours.subn("#", s, count) == theirs.subn("#", s, count)

    def repl(m):
        return "<" + m.group() + "|" + ",".join(g or "-" for g in m.groups()) + ">"

    assert ours.sub(repl, s) == theirs.sub(repl, s)
    for maxsplit in (0, 1, 2):
        assert ours.split(s, maxsplit) == theirs.split(s, maxsplit)


@pytest.mark.parametrize("module,name,pattern,flags", SHIPPED,
                         ids=[f"{m}.{n}" for m, n, _, _ in SHIPPED])
@given(data=st.data())
@settings(suppress_health_check=[HealthCheck.function_scoped_fixture])
def test_shipped_patterns(module, name, pattern, flags, data):
    theirs = re.compile(pattern, flags)
    ours = _core.Regex(pattern, flags)
    assert ours.groups == theirs.groups and ours.groupindex == dict(theirs.groupindex)
    # The generic pieces, and the words the pattern itself spells, so its Chinese cues match.
    s = data.draw(st.lists(st.sampled_from(TOKENS + han_words(pattern)), max_size=14).map("".join))
    check_everything(ours, theirs, s)
    pos = data.draw(st.integers(0, len(s) + 1))
    endpos = data.draw(st.integers(0, len(s) + 1))
    check_everything(ours, theirs, s, pos, endpos)


FIXED_CASES = [
    # (pattern, flags, text, operation, expected) -- readings the rules rely on
    (r"\s", 0, "\x1c", "search", True),
    (r"\s", 0, "\x85", "search", True),
    (r"\s", 0, "\u200b", "search", False),
    (r"\s", 0, "\ufeff", "search", False),
    (r"\d", 0, "１", "search", True),
    (r"\w", 0, "中", "search", True),
    (r"\N{IDEOGRAPHIC SPACE}", 0, "\u3000", "match", True),
    (r"\N{ideographic space}", 0, "\u3000", "match", True),
    (r"\N{NO-BREAK SPACE}+$", 0, "a\xa0\xa0", "search", True),
    (r"a$", 0, "a\n", "search", True),
    (r"a\Z", 0, "a\n", "search", False),
    (r"^b", re.M, "a\nb", "search", True),
    (r"(?m)^$", 0, "a\n\n", "findall", ["", ""]),
    (r"a.b", 0, "a\nb", "search", False),
    (r"a.b", re.S, "a\nb", "search", True),
    (r"(?s)a.b", 0, "a\nb", "search", True),
    (r"ABC", re.I, "abc", "match", True),
    (r"x{,2}", 0, "xxx", "findall", ["xx", "x", ""]),
    (r"(?P<y>\d+)-(?P=y)", 0, "12-12", "fullmatch", True),
    (r"\u4e2d\U00004e2d\x41", 0, "中中A", "fullmatch", True),
    (r"[]a]+", 0, "]a]", "fullmatch", True),
    (r"[^]a]+", 0, "bc", "fullmatch", True),
    (r"[[a]+", 0, "[a[", "fullmatch", True),
    (r"[[:alpha:]]", 0, ":]", "fullmatch", True),
    (r"a(?#note)+", 0, "aaa", "fullmatch", True),
    (r"\B", 0, "", "search", False),
    ("a b # comment\n c", re.X, "abc", "fullmatch", True),
    ("(?x) a [ ] b", 0, "a b", "fullmatch", True),
    (r"\141\0", 0, "a\x00", "fullmatch", True),
    (r"(a)\1", 0, "aa", "fullmatch", True),
    (r"[\ud800-\ud8ff]|x", 0, "x", "fullmatch", True),
    (r"(a++)a", 0, "aaa", "search", False),
    (r"(?>a+)b", 0, "aab", "search", True),
    # former bugs
    (r"(a)|b", 0, "ab", "findall", ["a", ""]),  # an unmatched single group gives ""
    # a possessive repeat reported the capture of a failed attempt, outside the match
    (r"(a)*+b", 0, "acb", "search", True),
    (r"(a)*+b", 0, "aacb", "search", True),
    (r"x(a)++b", 0, "xacxab", "search", True),
    (r"(a){1,2}+b", 0, "aacab", "search", True),
    # ignoring case: Python's extra pairs were missing, and the JIT missed scripts beyond the BMP
    ("i", re.I, "\u0130", "match", True),
    ("I", re.I, "\u0131", "match", True),
    ("\u0131", re.I, "\u0130", "match", True),
    ("\ufb05", re.I, "\ufb06", "match", True),
    ("\u0390", re.I, "\u1fd3", "match", True),
    ("\u03b0", re.I, "\u1fe3", "match", True),
    ("s", re.I, "\ufb05", "match", False),
    ("\U00010c80+", re.I, "\U00010cc0\U00010c80", "fullmatch", True),
    ("[\U00016e40-\U00016e5f]+", re.I, "\U00016e60\U00016e7f", "fullmatch", True),
    ("[\U00010c80\U00010cc0]{2}", 0, "\U00010cc0\U00010c80", "fullmatch", True),
]


@pytest.mark.parametrize("pattern,flags,s,op,expected", FIXED_CASES)
def test_fixed_cases(pattern, flags, s, op, expected):
    theirs = re.compile(pattern, flags)
    ours = _core.Regex(pattern, flags)
    got = getattr(ours, op)(s)
    want = getattr(theirs, op)(s)
    if op == "findall":
        assert got == want == expected
    else:
        assert (got is not None) == (want is not None) == expected
        same_match(got, want)
    check_everything(ours, theirs, s)


# --- generated patterns -------------------------------------------------------------------

ATOMS = ["中", "，", "a", "b", "A", "\\n", "\\r", ".", "\\s", "\\S", "\\d", "\\w", "\\W", "\\D",
         "[ab中]", "[^a\\s]", "[\\S]", "[^\\S\\n]", "[a-c]", "[\\d，]", "[\\w\\s]", "[^\\w]", "[\\s中]",
         "\\x1c", "\\u3000", "\\N{EM SPACE}", " "]
ANCHORS = ["^", "$", "\\A", "\\Z", "\\b", "\\B"]
QUANTS = ["*", "+", "?", "*?", "+?", "??", "{1,2}", "{,2}", "{2}", "{1,}?"]


def patterns():
    atom = st.sampled_from(ATOMS)
    leaf = atom | st.sampled_from(ANCHORS)

    def extend(inner):
        return st.one_of(
            st.tuples(inner, inner).map("".join),
            st.tuples(inner, st.sampled_from(QUANTS)).map("".join),
            st.tuples(inner, inner).map(lambda t: t[0] + "|" + t[1]),
            inner.map(lambda x: "(" + x + ")"),
            inner.map(lambda x: "(?:" + x + ")"),
            inner.map(lambda x: "(?=" + x + ")"),
            inner.map(lambda x: "(?!" + x + ")"),
            atom.map(lambda x: "(?<=" + x + ")"),
            atom.map(lambda x: "(?<!" + x + ")"),
            inner.map(lambda x: "(?i:" + x + ")"),
        )

    return st.recursive(leaf, extend, max_leaves=8)


gen_texts = st.text(alphabet=st.sampled_from(TRICKY + list("中，ab\nAB_3")), max_size=12)


@given(patterns(), st.sampled_from([0, re.I, re.M, re.S, re.I | re.M | re.S]),
       st.lists(gen_texts, min_size=1, max_size=3), st.integers(0, 4), st.integers(0, 14))
def test_generated_patterns(pattern, flags, strings, pos, endpos):
    try:
        theirs = re.compile(pattern, flags)
    except re.error:
        assume(False)
    ours = _core.Regex(pattern, flags)
    assert ours.groups == theirs.groups
    for s in strings:
        # Inside look-arounds Python's lastindex follows the order groups closed in time.
        check_everything(ours, theirs, s, lastindex="(?" not in pattern)
        check_everything(ours, theirs, s, pos, endpos, lastindex="(?" not in pattern)


@pytest.mark.parametrize("prefix", ["(?i)", "(?m)", "(?s)", "(?im)", "(?x)", "(?i)(?s)", "(?#c)(?m)"])
@given(s=gen_texts)
def test_inline_global_flags(prefix, s):
    pattern = prefix + r"^a.$|B\s"
    check_everything(_core.Regex(pattern), re.compile(pattern), s)


def test_lastindex():
    for pattern, s in [(r"((a)b)", "ab"), (r"(a)()", "a"), (r"(a())", "a"), (r"(a)|(b)", "b"),
                       (r"(?:(a)|(b))*", "ba"), (r"(a)|b", "b"), (r"(?P<x>a)(?P<y>b)?", "a")]:
        ours, theirs = _core.Regex(pattern).match(s), re.match(pattern, s)
        assert (ours.lastindex, ours.lastgroup) == (theirs.lastindex, theirs.lastgroup), pattern


# --- character classes over every code point ------------------------------------------------

ALL = "".join(chr(c) for c in range(sys.maxunicode + 1) if not 0xD800 <= c <= 0xDFFF)
# The code points this Python's Unicode tables assign: where the library's tables (ICU) are of a
# later version, characters this Python does not know yet are words or digits to the library only.
KNOWN = "".join(c for c in ALL if unicodedata.category(c) != "Cn")
CLASSES = [r"\w", r"\W", r"\d", r"\D", r"\s", r"\S", r"[\s\d]", r"[^\S\x85]", r"[\W\d]", r"[^\Wa]",
           r"[\D_]", r"[^\D]"]


@pytest.mark.parametrize("cls", CLASSES)
def test_class_membership_over_all_code_points(cls):
    ours = [m.start() for m in _core.Regex(cls).finditer(KNOWN)]
    theirs = [m.start() for m in re.finditer(cls, KNOWN)]
    assert ours == theirs


def is_word(c):
    return c == "_" or _core.isalnum(c)


def test_word_and_digit_classes_are_the_librarys_isalnum_and_isdecimal():
    # Former bug: \w and \d were PCRE2's, from its own Unicode tables, and disagreed with
    # isalnum and isdecimal on the characters of a later Unicode version.
    words = [i for i, c in enumerate(ALL) if is_word(c)]
    assert [m.start() for m in _core.Regex(r"\w").finditer(ALL)] == words
    assert [m.start() for m in _core.Regex(r"[^\W]").finditer(ALL)] == words
    digits = [i for i, c in enumerate(ALL) if _core.isdecimal(c)]
    assert [m.start() for m in _core.Regex(r"\d").finditer(ALL)] == digits
    assert [m.start() for m in _core.Regex(r"[^\D]").finditer(ALL)] == digits
    # \b holds around exactly those word characters, \B everywhere else but in an empty text.
    s = "!".join(ALL[::7])
    edges = [i for i in range(len(s) + 1)
             if (i > 0 and is_word(s[i - 1])) != (i < len(s) and is_word(s[i]))]
    assert [m.start() for m in _core.Regex(r"\b").finditer(s)] == edges
    assert len(_core.Regex(r"\B").findall(s)) == len(s) + 1 - len(edges)


# Every character that has a case mapping, and each one's partners: ignoring case, a literal, a
# class and a negated class match exactly what Python's re matches.
CASED = "".join(c for c in ALL if c.lower() != c or c.upper() != c or c.casefold() != c)


def test_ignore_case_over_every_cased_code_point():
    for c in CASED:
        for pattern in (re.escape(c), "[" + re.escape(c) + "]", "[^" + re.escape(c) + "]"):
            ours = [m.start() for m in _core.Regex(pattern, re.I).finditer(CASED)]
            assert ours == [m.start() for m in re.finditer(pattern, CASED, re.I)], (hex(ord(c)), pattern)


@pytest.mark.parametrize("cls", [
    r"[a-z]", r"[^a-z]", r"[\u0100-\u017f]", r"[\u0390-\u03b0]", r"[\u1f00-\u1fff]", r"[\ufb00-\ufb06]",
    r"[\U00010c80-\U00010cb2]", r"[\U00010cc0-\U00010cf2]", r"[\U00016e40-\U00016e5f]",
    r"[\U00010400-\U0001044f]", r"[\wa]", r"[^\Wk]", r"[\S\u0130]", r"[^\S\u0131]", r"(?-i:[s])|k",
])
def test_ignore_case_classes_over_all_code_points(cls):
    ours = [m.start() for m in _core.Regex(cls, re.I).finditer(KNOWN)]
    assert ours == [m.start() for m in re.finditer(cls, KNOWN, re.I)]


def test_word_boundary_over_all_code_points():
    # Each code point between two "!": \b holds around exactly the word characters.
    s = "!".join(KNOWN[::7])
    for pattern in (r"\b", r"\B"):
        assert [m.start() for m in _core.Regex(pattern).finditer(s)] == [m.start() for m in re.finditer(pattern, s)]

# --- errors --------------------------------------------------------------------------------

BAD_PATTERNS = ["(", ")", "[a", r"\q", "a**", "*a", "(?P<1>a)", "(?P=x)", "a{3,2}", "(?<n>a)",
                "a(?i)b", r"\x4", r"\u12", r"\N{NOT A NAME}", "[b-a]", r"[\w-z]", r"(a)\2",
                r"(a\1)", "(?P<a>x)(?P<a>y)", "(?z)", "a\\", "(?", "x|*"]


@pytest.mark.parametrize("pattern", BAD_PATTERNS)
def test_bad_patterns_raise(pattern):
    with pytest.raises(re.error):
        re.compile(pattern)
    with pytest.raises(re.error):
        _core.Regex(pattern)


BAD_TEMPLATES = [r"\q", r"\g<9>", r"\g<x>", r"\3", r"\g<1a>", "\\", r"\g", r"\g<", r"\g<>"]


@pytest.mark.parametrize("template", BAD_TEMPLATES)
def test_bad_templates_raise(template):
    pattern = r"(a)(?P<n>b)"
    with pytest.raises((re.error, IndexError)):
        re.sub(pattern, template, "ab")
    with pytest.raises(re.error):
        _core.Regex(pattern).sub(template, "ab")
    # The template is refused even where nothing matches, as Python does.
    with pytest.raises(re.error):
        _core.Regex(pattern).sub(template, "zz")


@pytest.mark.parametrize("pattern", ["a{65536}", "a{1,65536}", "a{65536,}", "(?:ab){99999}"])
def test_repeat_counts_above_65535_are_refused_by_name(pattern):
    re.compile(pattern)  # Python takes them; PCRE2 cannot, and the error says why
    with pytest.raises(re.error, match="repeat count above 65535"):
        _core.Regex(pattern)
    assert _core.Regex("a{65535}").fullmatch("a" * 65535)


def test_unsupported_flags_raise():
    with pytest.raises(ValueError):
        _core.Regex("a", re.A)
    with pytest.raises(re.error):
        _core.Regex("(?a)a")


def test_module_constants_and_escape():
    assert (_core.I, _core.M, _core.S, _core.X) == (re.I, re.M, re.S, re.X)
    s = "".join(chr(c) for c in range(0x80)) + "中，\u3000"
    assert _core.escape(s) == re.escape(s)


def test_surrogates_are_refused():
    with pytest.raises(UnicodeEncodeError):
        _core.Regex("a").search("\ud800")
    with pytest.raises(UnicodeEncodeError):
        _core.Regex("\ud800")


# --- callbacks -----------------------------------------------------------------------------

def test_callback_exceptions_propagate_unchanged():
    class Boom(Exception):
        pass

    err = Boom("x")

    def bad(m):
        raise err

    with pytest.raises(Boom) as info:
        _core.Regex("a").sub(bad, "bab")
    assert info.value is err

    def interrupt(m):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        _core.Regex("a").sub(interrupt, "bab")


def test_callback_results():
    assert _core.Regex("a").sub(lambda m: None, "bab") == re.sub("a", lambda m: None, "bab")
    with pytest.raises(TypeError):
        _core.Regex("a").sub(lambda m: 1, "bab")
    # A match object kept after the call still reads its text.
    kept = []
    _core.Regex("(a)").sub(lambda m: kept.append(m) or "", "xa")
    assert kept[0].group(1) == "a" and kept[0].span() == (1, 2) and kept[0].expand(r"<\1>") == "<a>"
    # A callback may itself use patterns (the match state is per call).
    inner = _core.Regex("b")
    assert _core.Regex("a(b)").sub(lambda m: inner.sub("c", m.group()), "abab") == "acac"


# --- limits --------------------------------------------------------------------------------

@pytest.mark.parametrize("pattern,s", [
    (r"(a+)+b", "a" * 30),
    (r"(x+x+)+y", "x" * 10_000),
    (r"(\w+\s?)*$", "word " * 40 + "!"),
    (r"(a|aa)+$", "a" * 5_000 + "b"),
])
def test_pathological_inputs_stop_at_the_limit_as_no_match(pattern, s):
    # Python's re would backtrack here for minutes; the match limit ends it as "no match".
    r = _core.Regex(pattern)
    assert r.search(s) is None
    assert r.match(s) is None
    assert r.fullmatch(s) is None
    assert r.sub("", s) == s


def test_long_subjects_match_like_python():
    s = ("中文ab " * 25_000)[:100_000]
    for pattern in [r"(?:中|文|a|b|\s)*$", r"(.)*", r"(?:(a)|b|[^ab])+", r"\S+"]:
        ours, theirs = _core.Regex(pattern), re.compile(pattern)
        same_match(ours.search(s), theirs.search(s))
    assert _core.Regex(r"\s+").split(s) == re.split(r"\s+", s)


# --- threads -------------------------------------------------------------------------------

def test_threads_share_compiled_patterns():
    text = ("今天 我们讨论了 https://example.com/路径 和 x@y.cn，然后 1. 第一项；2） 第二项。\n"
            "嗯，好的。。 ＃标签 #话题 C:\\temp\\a  ~/notes/a.md \u3000 ") * 40
    pats = [_core.Regex(p, f) for _, _, p, f in SHIPPED]

    def work():
        out = []
        for r in pats:
            out.append((r.sub("<\\g<0>>", text), r.split(text), [m.span() for m in r.finditer(text)]))
        return out

    serial = work()
    results = [None] * 8

    def run(i):
        for _ in range(5):
            results[i] = work()

    in_threads(run, args=range(8))
    assert all(r == serial for r in results)
    for (_, _, p, f), (subbed, _, _) in zip(SHIPPED, serial):
        assert subbed == re.compile(p, f).sub("<\\g<0>>", text), p


# --- group access ----------------------------------------------------------------------------

class Two:
    def __index__(self):
        return 2


@pytest.mark.parametrize("g", [0, 1, 2, True, Two(), "x", -1, 3, 2**70, -2**70, "nope", "\ud800",
                               1.0, None, b"x"])
def test_group_arguments_as_python_reads_them(g):
    # Former bug: a huge group number raised RuntimeError (std::bad_cast), not IndexError.
    pattern, s = r"(?P<x>a)(b)?", "a"
    theirs, ours = re.match(pattern, s), _core.Regex(pattern).match(s)
    for op in ("group", "start", "end", "span", "__getitem__"):
        try:
            want = getattr(theirs, op)(g)
        except IndexError:
            with pytest.raises(IndexError):
                getattr(ours, op)(g)
        else:
            assert getattr(ours, op)(g) == want, op


def test_scanning_loops_over_long_texts_match_python():
    # A long subject is converted once and reused by later calls on the same str; the answers
    # stay those of each call's own text.
    texts = [("中文ab 12 " * 400)[:3000], ("x1 " * 1000), "中文ab 12 " * 400]
    for pattern in [r"\d+", r"[\u4e00-\u9fff]+", r"\w+"]:
        ours, theirs = _core.Regex(pattern), re.compile(pattern)
        for text in texts * 2:
            for op in ("search", "match"):
                pos, got, want = 0, [], []
                while pos <= len(text):
                    a, b = getattr(ours, op)(text, pos), getattr(theirs, op)(text, pos)
                    got.append(a and (a.span(), a.group()))
                    want.append(b and (b.span(), b.group()))
                    pos = max(b.end(), pos + 1) if b else pos + 97
                assert got == want, (pattern, op)
            assert ours.sub("#", text) == theirs.sub("#", text)
    bad = "a" * 500 + "\ud800"
    for _ in range(2):
        with pytest.raises(UnicodeEncodeError):
            _core.Regex("a").search(bad, 3)


def test_a_limit_hit_is_logged_once_per_pattern(caplog):
    # Former bug: a pattern that backtracked into the match limit answered "no match" silently.
    caplog.set_level("WARNING", logger="voxtrel")
    bad = _core.Regex(r"(x+x+)+y")
    for _ in range(3):
        assert bad.search("x" * 5_000 + "!y") is None
    assert bad.sub("", "xxy") == ""  # it still matches where it does not backtrack
    _core.Regex(r"(x+x+)+y").search("x" * 5_000 + "!y")  # another pattern: its own warning
    records = [r for r in caplog.records if r.name == "voxtrel"]
    assert len(records) == 2 and all(r.levelname == "WARNING" for r in records)
    message = records[0].getMessage()
    assert "match limit" in message and "5002 characters" in message
    assert "x+x+" not in message  # named by a digest: many patterns are sealed

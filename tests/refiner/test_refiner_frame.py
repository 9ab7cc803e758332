"""The module frame: loading contract, signatures, linear patterns, threads."""
import concurrent.futures
import inspect
import re

import pytest
from hypothesis import given, strategies as st

from helpers import run_python
from voxtrel.polish import refiner as r

# ---- loading ----------------------------------------------------------------------------

def test_sealed_table():
    sealed = r._VOXTREL_SEALED
    assert isinstance(sealed, tuple) and len(sealed) == 29
    assert all(isinstance(b, bytes) and b.startswith(b"VXS1") for b in sealed)


def test_tables_are_built_from_what_the_python_opener_returns():
    label = r._SEALED_NAMES.index("_LABEL")
    out = run_python(f"""
import voxtrel.assets as a
calls = []
real = a._voxtrel_s
def opener(blob):
    calls.append(blob)
    return "^EDITED:" if len(calls) == {label} + 1 else real(blob)
a._voxtrel_s = opener
from voxtrel.polish import refiner as r
print(dict((n, s) for n, s, f in r._patterns())["_LABEL"])
print(r._strip_label("EDITED:你好"), r._strip_label("润色后的文本：你好"))
""")
    assert out.stdout.splitlines() == ["^EDITED:", "你好 润色后的文本：你好"], out.stderr


def test_missing_number_rewrite_fails_the_load():
    out = run_python("""
import voxtrel.polish.numbers as n
del n.half_hour
try:
    import voxtrel.polish.refiner
except AttributeError as e:
    print("AttributeError")
""")
    assert out.stdout.strip() == "AttributeError", out.stderr


def test_number_rewrites_order_and_place_in_the_pipeline():
    out = run_python("""
import voxtrel.polish.numbers as n
calls = []
def recorder(name, real, extra=""):
    def f(text):
        calls.append((name, text))
        return real(text) + extra
    return f
n.write_digits = recorder("write_digits", n.write_digits)
n.spell_digits = recorder("spell_digits", n.spell_digits)
n.group_mobile = recorder("group_mobile", n.group_mobile)
n.half_hour = recorder("half_hour", n.half_hour, ",在看一下")
from voxtrel.polish import refiner as r
out = r.normalize("我用 Python 写, 好")
print(repr(out))
print([c[0] for c in calls])
print(repr(calls[0][1]))
calls.clear()
r.normalize("我用 Python 写", "terminal"); r.normalize_partial("我用 Python 写", "terminal")
r.normalize("only latin here"); r.normalize_partial("only latin here")
r.normalize_partial("你好", "chat")
print(len(calls))
r.normalize_partial("我用 Python 写")
print(len(calls))
""")
    lines = out.stdout.splitlines()
    assert len(lines) == 5, out.stderr
    # Rewrites see the tightened text before full-width punctuation; their output still goes
    # through the sure homophones and full-width punctuation.
    assert lines[0] == repr("我用 Python 写，好，再看一下")
    assert lines[1] == str(["write_digits", "spell_digits", "group_mobile", "half_hour"])
    assert lines[2] == repr("我用Python写, 好")
    assert lines[3] == "0"  # terminal, texts without Han and chat partials skip them
    assert lines[4] == "4"


def test_rewrite_errors_reach_the_caller():
    out = run_python("""
import voxtrel.polish.numbers as n
def broken(text):
    raise KeyError("boom")
n.spell_digits = broken
from voxtrel.polish import refiner as r
try:
    r.normalize("你好")
except KeyError as e:
    print("KeyError", e)
print(r.normalize("你好", "terminal"))
""")
    assert out.stdout.splitlines() == ["KeyError 'boom'", "你好"], out.stderr


# ---- signatures ---------------------------------------------------------------------------

def test_arguments_by_position_and_by_name():
    assert r.normalize("我用 Python", "other", True, False) == r.normalize(
        text="我用 Python", app_kind="other", strip_wrappers=True, spaced=False) == "我用Python"
    assert r.normalize_partial(text="你好。", app_kind="other", spaced=True) == "你好。"
    assert r._tight_han_latin("我 A", terminal=True) == "我A"
    assert r._final_punctuation(text="好。", app_kind="chat") == "好"
    assert r.restore_sentence_breaks(text="好", raw="好。。。") == "好"
    assert r._chat_join(left="好", right="的") == "好，的"
    assert r._drop_item_period(line="1. 好。") == "1. 好"
    assert r._drop_repeated_opener(body="x") == "x"
    assert r._join_lines(lines=["a", "b"]) == "a b"
    assert r._join_chat(sentences=[("好", True), ("吗？", False)]) == "好。吗？"
    # Flags are truth values, as in Python.
    assert r.clean("“你好”", 0) == "“你好”"
    assert r.normalize("我用 Python", spaced=0) == "我用Python"
    with pytest.raises(TypeError):
        r._final_punctuation("好。")  # app_kind has no default


def test_constants():
    assert r.CHAT_LONG_CHARS == 40
    assert r.OPENER_MIN_BODY == 40


def test_lone_surrogate_is_refused_like_python():
    with pytest.raises(UnicodeEncodeError):
        r.clean("\ud800")


# ---- linear time: the two patterns that backtracked quadratically -----------------------

# The forms the rules were first written with, as the reference for "same results".
TRAILING_PAUSE_REFERENCE = re.compile(r"[，,、；;]+\s*$")
STOP = "，。？！；：、“”‘’（）《》【】"
OPAQUE_REFERENCE = re.compile(
    r"```.*?```|`[^`\n]+`|(?:https?://|ftp://|www\.)[A-Za-z0-9.\-_~%:@]+(?:[/?#][^\s" + STOP + r"]*)?"
    r"|[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+"
    r"|(?<![A-Za-z0-9])(?:~|\.{1,2})/[^\s" + STOP + r"]*"
    r"|(?<![A-Za-z0-9/:.])/[A-Za-z0-9._\-]+/[^\s" + STOP + r"]*"
    r"|(?<![A-Za-z0-9])[A-Za-z]:\\[^\s" + STOP + r"]*", re.S)

opaque_alphabet = st.sampled_from(list("ab1.@-+_%~/:\\`#? 中，\n") + ["www.", "http://", "```", "x.co"])


@given(st.lists(opaque_alphabet, max_size=40))
def test_opaque_spans_same_as_reference(pieces):
    text = "".join(pieces)
    assert r.opaque_spans(text) == [m.span() for m in OPAQUE_REFERENCE.finditer(text)]


def test_opaque_span_right_after_a_link_inside_an_address_run():
    # The scan resumes inside a run of address characters right after a link: the address
    # that starts there is still found, as the reference finds it.
    text = "www.ab+cd@x.com 好"
    assert r.opaque_spans(text) == [m.span() for m in OPAQUE_REFERENCE.finditer(text)]
    assert [text[s:e] for s, e in r.opaque_spans(text)] == ["www.ab", "+cd@x.com"]


pause_alphabet = st.sampled_from(list("，,、；;。 \n\t好a"))


@given(st.lists(pause_alphabet, max_size=30))
def test_trailing_pause_same_as_reference(pieces):
    text = "好" + "".join(pieces)
    expected = TRAILING_PAUSE_REFERENCE.sub("", text)
    if expected.endswith("。") and not expected.endswith("。。"):
        expected = expected[:-1]
    # Only the last line's item period can differ; keep the lines plain.
    assert r._final_punctuation(text, "other") == expected


PATHOLOGICAL = {
    # name: (text, function, expected result)
    "pause run then a letter": ("，" * 100_000 + "a", lambda s: r._final_punctuation(s, "other"),
                                "，" * 100_000 + "a"),
    "long ASCII run": ("a" * 100_000, r.opaque_spans, []),
    "long ASCII run then an address": ("a" * 100_000 + "@x.com", r.opaque_spans,
                                       [(0, 100_006)]),
    "blank run inside a line": ("好" + " " * 100_000 + "好", r.clean, "好 好"),
    "pause run, whole pipeline": ("你好" + "，" * 100_000 + "a", r.normalize,
                                  "你好" + "，" * 100_000 + "a"),
    "mixed text, whole pipeline": ("我用 Python 写代码, 在看一下。" * 5_000, r.normalize,
                                   "我用 Python 写代码，再看一下。" * 4_999 + "我用 Python 写代码，再看一下"),
}


@pytest.mark.parametrize("name", list(PATHOLOGICAL))
def test_long_inputs_give_right_results(name):
    # A quadratic pattern would stop at the match limit here and miss (bench/ shows the times).
    text, fn, expected = PATHOLOGICAL[name]
    assert fn(text) == expected


def test_long_pause_run_at_the_end_goes():
    assert r._final_punctuation("好" + "，" * 100_000, "other") == "好"


# ---- threads --------------------------------------------------------------------------------

THREAD_TEXTS = [
    "嗯，我们明天 meeting 讨论一下 , 好吗",
    "王总您好，附件是报告，请查收，谢谢，张伟",
    "需要准备：\n- 苹果。\n- 香蕉。\n谢谢。",
    "```\ncode\n```",
    "你在看一下 https://a.com/中文 和 #话题abc 吧",
] * 4


def work(text):
    return (r.normalize(text), r.normalize(text, "chat"), r.normalize(text, "terminal"),
            r.normalize_partial(text), r.opaque_spans(text), r.opener_line(text),
            r.restore_sentence_breaks(text * 3, text.replace("，", "。") * 3))


def test_eight_threads_agree_with_one():
    expected = [work(t) for t in THREAD_TEXTS]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for _ in range(5):
            assert list(pool.map(work, THREAD_TEXTS)) == expected


def test_arguments_are_not_changed():
    lines = ["a", "b"]
    sentences = [("好", True), ("吗？", False)]
    r._join_lines(lines)
    r._join_chat(sentences)
    assert lines == ["a", "b"] and sentences == [("好", True), ("吗？", False)]


def test_module_functions_exist():
    names = """clean wrapped_start _unwrap _strip_fence _strip_label _strip_quotes
    _tidy_whitespace normalize normalize_partial space_han_latin _fullwidth_punctuation
    _spacing_spans _tight_han_latin _question_mark _ends_with_one_period _drop_item_period
    _final_punctuation fix_sure_homophones letter_signoff opener_lead opener_line
    _drop_repeated_opener _chat_style _chat_paragraphs _join_lines _chat_sentences _chat_join
    _join_chat restore_sentence_breaks opaque_spans""".split()
    assert [n for n in names if not callable(getattr(r, n, None))] == []

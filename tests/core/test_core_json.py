"""The JSON reader and writer against Python's json module."""
import json
import math

import pytest
from hypothesis import given, strategies as st

from voxtrel import _core

text_values = st.text(
    alphabet=st.characters(exclude_categories=("Cs",)) | st.sampled_from('"\\\n\r\t\b\f\x00\x1f\x7f/中'),
    max_size=12,
)
scalars = (
    st.none()
    | st.booleans()
    | st.integers(-(2**63), 2**64 - 1)
    | st.floats(allow_nan=False, allow_infinity=False)
    | text_values
)
documents = st.recursive(
    scalars,
    lambda inner: st.lists(inner, max_size=5) | st.dictionaries(text_values, inner, max_size=5),
    max_leaves=25,
)
# The same document written in different ways, so the reader meets escapes, surrogate pairs
# and other white space.
spellings = st.sampled_from([
    dict(ensure_ascii=False),
    dict(ensure_ascii=True),
    dict(indent=2, ensure_ascii=True),
    dict(separators=(",", ":"), ensure_ascii=False),
])


def python_forms(text):
    obj = json.loads(text)
    return json.dumps(obj, ensure_ascii=False), json.dumps(obj, indent=1, ensure_ascii=False)


@given(documents, spellings)
def test_rewrite_matches_python(doc, spelling):
    text = json.dumps(doc, **spelling)
    one_line, indented = python_forms(text)
    assert _core.json_rewrite(text) == one_line
    assert _core.json_rewrite(text, 1) == indented


@pytest.mark.parametrize(
    "text",
    [
        "{}", "[]", '""', "null", "true", "0", "-0", "-0.0", "1.0", "1e-05", "1E16", "1e15",
        "0.1", "123456789012345678", "18446744073709551615", "-9223372036854775808",
        "5e-324", "1.7976931348623157e308", "2.5e-4", "1e22",
        '{"b": 1, "a": 2, "b": 3}',  # a repeated key keeps its first place and its last value
        '{"": {"": []}, "x": [{}, [[]], {"y": {}}]}',
        '"\\u0000\\u001f\\u007f\\u2028\\ud83d\\ude00\\"\\\\\\/ 中"',
        ' \t\n\r[1 , 2]\n',
    ],
)
def test_rewrite_cases(text):
    one_line, indented = python_forms(text)
    assert _core.json_rewrite(text) == one_line
    assert _core.json_rewrite(text, 1) == indented
    assert _core.json_rewrite(text, 0) == json.dumps(json.loads(text), indent=0, ensure_ascii=False)
    assert _core.json_rewrite(text, 4) == json.dumps(json.loads(text), indent=4, ensure_ascii=False)


@pytest.mark.parametrize(
    "text",
    [
        "", "[1,]", "{'a': 1}", "1 2", "[", '"\\ud800"', '"a\nb"', "NaN", "Infinity", "01",
        # json.loads keeps these exactly (or as inf); the reader refuses rather than round them.
        "123456789012345678901234567890", "-9223372036854775809", "1e400",
        "[" * 1001 + "]" * 1001,
    ],
)
def test_refused_texts(text):
    with pytest.raises(ValueError):
        _core.json_rewrite(text)


def test_nesting_at_the_limit_is_read():
    # Deeper than json.loads itself can go (RecursionError), so the expected form is written out.
    text = "[" * 1000 + "]" * 1000
    assert _core.json_rewrite(text) == text


@given(st.floats())
def test_float_repr_matches_python(x):
    assert _core.float_repr(x) == repr(x)


@pytest.mark.parametrize(
    "x", [0.0, -0.0, 1.0, 0.1, 1e-05, 0.0001, 1e16, 1e15, 123456789012345680.0, 1e100, 1.5e-7,
          5e-324, 1.7976931348623157e308, math.inf, -math.inf, math.nan, 100.0, 12.5],
)
def test_float_repr_cases(x):
    assert _core.float_repr(x) == repr(x)


@pytest.mark.parametrize("text", [
    # Former bug: the reader stopped at a NUL byte and dropped the rest without an error.
    "[1]\x00garbage", "1\x00", "[1] \x00", "\x00[1]", "[1\x00]", '"a\x00b"',
    # Former bug: a message quoting a cut-off piece of non-ASCII text raised UnicodeDecodeError.
    '["中文", tru]', '{"键": 值}', '["中', "中", '[1]\n\n 中',
    "[1,]", "[", "", "1 2", '{"a" 1}', "{'a': 1}", "01",
])
def test_parse_errors_are_json_decode_errors(text):
    with pytest.raises(json.JSONDecodeError) as want:
        json.loads(text)
    with pytest.raises(json.JSONDecodeError) as got:
        _core.json_rewrite(text)
    e = got.value
    assert e.doc == text and e.msg.isascii() and str(e).startswith(e.msg + ": line ")
    assert (e.lineno, e.colno) == (text.count("\n", 0, e.pos) + 1, e.pos - text.rfind("\n", 0, e.pos))
    # Where reading stopped: Python's place for extra data and missing values or delimiters.
    if want.value.msg.startswith(("Extra data", "Expecting")):
        assert e.pos == want.value.pos, (e.msg, want.value.msg)

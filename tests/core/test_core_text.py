"""The text core against Python's own str methods."""
import pytest
from hypothesis import given, strategies as st

from voxtrel import _core

# Characters where Python's white-space, line-break and surrogate rules are easy to get wrong.
TRICKY = "\t\n\x0b\x0c\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2000\u200a\u200b\u2028\u2029\u202f\u205f\u3000\ufeffab中文，１２"
texts = st.text(alphabet=st.sampled_from(TRICKY) | st.characters(exclude_categories=("Cs",)), max_size=40)


@given(texts, st.none() | st.text(alphabet=st.sampled_from(" a中\u3000"), max_size=3))
def test_strip_family(s, chars):
    assert _core.strip(s, chars) == s.strip(chars)
    assert _core.lstrip(s, chars) == s.lstrip(chars)
    assert _core.rstrip(s, chars) == s.rstrip(chars)


@given(texts, st.integers(-1, 3))
def test_split_whitespace(s, maxsplit):
    assert _core.split(s, None, maxsplit) == s.split(None, maxsplit)


@given(texts, st.sampled_from(["a", "，", "ab", "\n"]), st.integers(-1, 3))
def test_split_sep(s, sep, maxsplit):
    assert _core.split(s, sep, maxsplit) == s.split(sep, maxsplit)


@given(texts, st.booleans())
def test_splitlines(s, keepends):
    assert _core.splitlines(s, keepends) == s.splitlines(keepends)


@given(texts)
def test_line_rule(s):
    assert _core.lines(s) == s.split("\n")


@given(st.binary(max_size=40))
def test_utf8_decoding_matches_python(b):
    assert _core.decode_utf8(b, "replace") == b.decode("utf-8", "replace")
    assert _core.decode_utf8(b, "ignore") == b.decode("utf-8", "ignore")


@pytest.mark.parametrize("s", ["\ud800", "a\udfffb", "中\ud83d"])
def test_lone_surrogate_raises_pythons_error(s):
    with pytest.raises(UnicodeEncodeError) as got:
        _core.roundtrip(s)
    with pytest.raises(UnicodeEncodeError) as want:
        s.encode("utf-8")
    assert str(got.value) == str(want.value)


def test_roundtrip_all_planes():
    s = "a\x00é中\U0001f600\U0010ffff"
    assert _core.roundtrip(s) == s
    with pytest.raises(TypeError):
        _core.roundtrip(b"bytes")

"""Arguments and bad input: the signature, wrong types, lone surrogates, a bare str as
`reserved` (refused: read character by character it would reserve single characters all over
the transcript), and very long transcripts and glossaries."""
import pytest

from voxtrel.polish import rhymes as R

search = R.common_han_sound_alikes
RAW = "我们下周做个付盘吧"
FOUND = (("付盘", "复盘"),)


def test_arguments_by_position_and_keyword():
    assert search(RAW) == search(RAW, "") == search(raw=RAW, glossary="") == FOUND
    assert search(RAW, "飞书", limit=1, reserved=["钉钉"]) == FOUND
    assert search(RAW, reserved=iter(("钉钉",))) == FOUND  # any iterable of texts
    assert search(RAW, limit=True) == FOUND               # an int by __index__


@pytest.mark.parametrize("call", [
    lambda: search(),
    lambda: search(RAW, "", 8),                  # limit is keyword-only
    lambda: search(RAW, "", 8, ()),
    lambda: search(RAW, limit=8.0),
    lambda: search(RAW, limit="8"),
    lambda: search(RAW, limit=None),
    lambda: search(RAW, reserved=None),
    lambda: search(RAW, reserved=[1]),
    lambda: search(RAW, reserved=[b"x"]),
    lambda: search(b"abc"),
    lambda: search(None),
    lambda: search(RAW, None),
    lambda: search(RAW, unknown=1),
])
def test_wrong_arguments_are_type_errors(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("reserved", ["付盘", "", "盘"])
def test_a_bare_str_as_reserved_is_refused(reserved):
    with pytest.raises(TypeError, match="reserved"):
        search(RAW, reserved=reserved)
    with pytest.raises(TypeError):
        search(RAW, limit=0, reserved=reserved)
    assert search(RAW, reserved=(reserved,)) == (() if reserved else FOUND)


def test_huge_limits():
    assert search(RAW, limit=10**30) == FOUND
    assert search(RAW, limit=-10**30) == ()


@pytest.mark.parametrize("call", [
    lambda: search("付盘\ud800"),
    lambda: search(RAW, "复\udfff"),
    lambda: search(RAW, reserved=("\ud83d",)),
])
def test_lone_surrogates(call):
    with pytest.raises(UnicodeEncodeError):
        call()


def test_long_inputs():
    long_raw = ("今天天气很好，我们下周做个付盘吧。" * 6000)[:100_000]
    assert len(long_raw) == 100_000
    assert search(long_raw) == FOUND
    glossary = "\n".join(f"术语{i}（别名{i}、alias{i}）" for i in range(10_000))
    assert search(RAW, glossary) == FOUND
    assert search(long_raw, glossary, reserved=[f"保留{i}" for i in range(1000)]) == FOUND
    assert search(long_raw, glossary + "\n复盘") == ()
    assert search(RAW, "\n\n \n\u3000\r\n") == FOUND  # a glossary of blank lines


def test_signature_text():
    doc = search.__doc__.splitlines()[0]
    assert doc.startswith("common_han_sound_alikes(raw: str, glossary: str = '', *, limit")

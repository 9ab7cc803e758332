"""voxtrel.polish.numbers: the four rewrites and parse, checked against a table of sentences."""
from decimal import Decimal
from pathlib import Path

import pytest
from hypothesis import given, strategies as st

from helpers import in_threads
from voxtrel.polish import numbers

REWRITES = (numbers.write_digits, numbers.spell_digits, numbers.group_mobile, numbers.half_hour)
BY_NAME = {f.__name__: f for f in REWRITES}


def chain(text):
    for rewrite in REWRITES:
        text = rewrite(text)
    return text


def load_cases():
    rows = []
    path = Path(__file__).parent.parent / "data" / "numbers_cases.tsv"
    for lineno, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        func, text, expected, note = line.split("\t")
        rows.append(pytest.param(func, text, expected, id=f"{lineno}:{func}:{text[:12]}:{note}"))
    return rows


CASES = load_cases()


@pytest.mark.parametrize("func,text,expected", CASES)
def test_case_table(func, text, expected):
    if func == "parse":
        want = eval(expected, {"Decimal": Decimal})
        got = numbers.parse(text)
        assert got == want and type(got) is type(want)
        if isinstance(want, Decimal):
            assert str(got) == str(want)  # same written places
    elif func == "pipeline":
        assert chain(text) == expected
    elif func == "same":
        for rewrite in REWRITES:
            assert rewrite(text) == text, rewrite.__name__
        assert chain(text) == text
    else:
        assert BY_NAME[func](text) == expected


def test_unchanged_text_is_the_same_object():
    text = "今天天气很好，我们出去走走。"
    for rewrite in REWRITES:
        assert rewrite(text) is text


def test_native_tuple_holds_the_module_functions():
    assert numbers._NATIVE == REWRITES
    assert all(a is b for a, b in zip(numbers._NATIVE, REWRITES))


def test_written_digits_are_stable():
    # The chain's output fed back through the chain changes no more.
    for param in CASES:
        func, text, _ = param.values
        if func != "parse":
            once = chain(text)
            assert chain(once) == once


@pytest.mark.parametrize("func", [*REWRITES, numbers.parse])
def test_rejects_non_text(func):
    with pytest.raises(TypeError):
        func(b"123")
    with pytest.raises(UnicodeEncodeError):
        func("\ud800三百")


# Text built from numeral characters, the words around them and ordinary noise.
ALPHABET = "零〇一二三四五六七八九十百千万亿两幺点半分之年月日号块个第几周下午.:0123456789１２ -@负abc，。\n"
texty = st.text(alphabet=st.sampled_from(ALPHABET), max_size=60) | st.text(max_size=40)


@given(texty)
def test_rewrites_never_fail_and_are_deterministic(text):
    for rewrite in REWRITES:
        out = rewrite(text)
        assert isinstance(out, str)
        assert rewrite(text) == out


@given(texty)
def test_parse_never_raises(text):
    value = numbers.parse(text)
    assert value is None or isinstance(value, (int, Decimal))


@given(st.integers(min_value=-10**30, max_value=10**30))
def test_parse_reads_digits_like_int(n):
    assert numbers.parse(str(n)) == n
    assert type(numbers.parse(str(n))) is int


@given(st.text(alphabet=st.characters(categories=["Nd"]), min_size=1, max_size=20))
def test_parse_reads_any_decimal_digits_like_int(digits):
    try:
        want = int(digits)
    except ValueError:  # a digit newer than this Python's Unicode tables
        return
    assert numbers.parse(digits) == want


@given(st.decimals(allow_nan=False, allow_infinity=False, places=4, min_value=-10**12, max_value=10**12))
def test_parse_reads_decimals_exactly(d):
    text = f"{d:f}"
    got = numbers.parse(text)
    assert got == d
    if "." in text:
        assert isinstance(got, Decimal) and str(got) == text


def spoken(n):
    """A plain reference speller for 0 < n < 10**12 (no elision, 零 for skipped places)."""
    digits = "零一二三四五六七八九"

    def section(v):  # 0 < v < 10000
        out, zero, started = "", False, False
        for place, name in ((1000, "千"), (100, "百"), (10, "十"), (1, "")):
            d = v // place % 10
            if d == 0:
                zero = started
                continue
            if zero:
                out += "零"
            out += digits[d] + name
            zero, started = False, True
        return out

    groups = [(n // 10**8, "亿"), (n // 10**4 % 10**4, "万"), (n % 10**4, "")]
    out = ""
    for value, unit in groups:
        if value == 0:
            continue
        if out and value < 1000:
            out += "零"
        out += section(value) + unit
    return out


@given(st.integers(min_value=1, max_value=10**12 - 1))
def test_parse_reads_spelled_numbers(n):
    text = spoken(n)
    assert numbers.parse(text) == n, text


def test_parse_huge_values_stay_exact():
    digits = "9" * 6000  # beyond Python's default int <-> str digit limit
    value = numbers.parse(digits)
    assert value == Decimal(digits) and str(value) == digits
    assert numbers.parse(digits + "万") == Decimal(digits + "0000")


def test_threads_agree():
    texts = [p.values[1] for p in CASES if p.values[0] != "parse"] * 20
    want = [chain(t) for t in texts]
    results = [None] * 8

    def work(k):
        results[k] = [chain(t) for t in texts]

    in_threads(work, args=range(8))
    assert all(r == want for r in results)

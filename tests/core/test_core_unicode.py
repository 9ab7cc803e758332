"""Character properties and case mappings against Python's own str methods.

Python 3.11 carries Unicode 14.0 (unicodedata.unidata_version); the core reads ICU 72, which is
Unicode 15.0. Every code point assigned in 14.0 is also assigned in 15.0 (Unicode never
unassigns), so "assigned in both" is "assigned in Python's tables": categories Cn (unassigned,
noncharacters) and Cs (surrogates, which a str handed to the core cannot hold) are skipped.
"""
import re
import unicodedata

import pytest
from hypothesis import given, strategies as st

from voxtrel import _core

PREDICATES = ["isalpha", "isdecimal", "isdigit", "isnumeric", "isalnum", "isupper", "islower", "isspace"]
MAPPINGS = ["lower", "upper", "casefold"]

# Code points whose properties Unicode 15.0 changed: these modifier letters became Lowercase
# (Other_Lowercase), hence also Cased. The core answers as Unicode 15.0 does.
UNICODE_15_LOWERCASE = {0x10FC, 0xA7F2, 0xA7F3, 0xA7F4, 0xAB69}


def _python_tables_are_14():
    return unicodedata.unidata_version.startswith("14.")


ASSIGNED = [
    chr(c)
    for c in range(0x110000)
    if unicodedata.category(chr(c)) not in ("Cn", "Cs")
    and not (c in UNICODE_15_LOWERCASE and _python_tables_are_14())
]


@pytest.mark.parametrize("name", PREDICATES)
def test_predicate_on_every_assigned_code_point(name):
    by_code_point = getattr(_core, name + "_char")
    as_string = getattr(_core, name)
    for ch in ASSIGNED:
        want = getattr(ch, name)()
        assert by_code_point(ord(ch)) == want, (name, f"U+{ord(ch):04X}")
        assert as_string(ch) == want, (name, f"U+{ord(ch):04X}")


@pytest.mark.parametrize("name", MAPPINGS)
def test_mapping_on_every_assigned_code_point(name):
    ours = getattr(_core, name)
    for ch in ASSIGNED:
        assert ours(ch) == getattr(ch, name)(), (name, f"U+{ord(ch):04X}")


def test_word_character_is_res_word_class():
    word = re.compile(r"\w")
    for ch in ASSIGNED:
        assert _core.is_word_char(ord(ch)) == bool(word.fullmatch(ch)), f"U+{ord(ch):04X}"


def test_unicode_15_changes_are_followed():
    for c in sorted(UNICODE_15_LOWERCASE):
        assert _core.islower_char(c) and _core.islower(chr(c) + "a")
        assert not _core.isupper(chr(c) + "A")
        # Now cased: a sigma after one is final.
        assert _core.lower("\u03a3" + chr(c) + "\u03a3") == "\u03c3" + chr(c) + "\u03c2"


def test_out_of_range_code_points_have_no_properties():
    for c in (0x110000, 0xFFFFFFFF):
        assert not any(getattr(_core, name + "_char")(c) for name in PREDICATES)


STRING_CASES = [
    "", "a", "A", "abc", "ABC", "Abc", "aBC", "a1", "A1", "1", "123", "１２３", "٣", "²", "½",
    "一二三", "〇", "Ⅻ", "ⅻ", "Ⅻa", "ⓐ", "Ⓐ", "ǅ", "ǅa", "Aǅ", "ǆ", "ß", "SS", "ﬁ", "İ", "ı",
    "中文abc", "中文ABC", "中文", "a b", "A B", " ", "\t\n\x1c\x85\u3000", "\u200b", "_",
    "a_b", "ΑΣ", "ΑΣ Α", "σς", "ʰ", "ª", "\u0345", "A\u0345", "é", "É", "e\u0301", "E\u0301",
    "𝐀", "𝐚", "𝟙", "\U0001F600", "\x7f", "abc\x80", "\U000E0001", "\uE000",
]


@pytest.mark.parametrize("s", STRING_CASES)
def test_string_forms(s):
    for name in PREDICATES + ["isascii"]:
        assert getattr(_core, name)(s) == getattr(s, name)(), (name, s)
    for name in MAPPINGS:
        assert getattr(_core, name)(s) == getattr(s, name)(), (name, s)


SIGMA_CASES = [
    "ΑΣ", "ΑΣ Α", "Σ", "ΣΑ", "ΑΣΑ", "ΑΣΣ", "Α ΣΑ", "ΑΣ.", "Α.Σ", "Α'Σ", "ΑΣ'", "ΑΣ'Α", "Α\u0301Σ",
    "ΑΣ\u0301", "ΑΣ\u0301Α", "Α\u0345Σ", "ΑΣ\u0345", "\u0345Σ", "1Σ", "aΣ", "ΑΣ1", "ΑΣa",
    "ΟΔΟΣ ΟΔΟΣ", "ΣΣΣ", "Σ.Σ", "中Σ", "ΑΣ中", "ǅΣ", "ΑΣ\u200b", "Α\u00adΣ",
]


@pytest.mark.parametrize("s", SIGMA_CASES)
def test_final_sigma(s):
    assert _core.lower(s) == s.lower()
    assert _core.upper(s) == s.upper()
    assert _core.casefold(s) == s.casefold()


# Characters where case rules are easy to get wrong, mixed with arbitrary assigned ones.
TRICKY = "ΣσςΑα\u0301\u0345\u00ad'.: 1aAzZ_ßİıǅǆǄﬁŉΐ中文，１Ⅻⓐʰ\u3000\u200b\U0001E900\U0001E922"
EXCLUDE = [chr(c) for c in UNICODE_15_LOWERCASE] if _python_tables_are_14() else []
texts = st.text(
    alphabet=st.sampled_from(TRICKY)
    | st.characters(exclude_categories=("Cs", "Cn"), exclude_characters=EXCLUDE),
    max_size=30,
)


@given(texts)
def test_random_strings(s):
    for name in PREDICATES + ["isascii"]:
        assert getattr(_core, name)(s) == getattr(s, name)(), name
    for name in MAPPINGS:
        assert getattr(_core, name)(s) == getattr(s, name)(), name


def test_lone_surrogate_is_refused():
    with pytest.raises(UnicodeEncodeError):
        _core.lower("a\ud800")

"""The sealed alias-tail pattern agrees with the engine's reading of a glossary line: a term,
then its aliases in "（…）" or "(…)" separated by "、". Removing the pattern's matches from a line
leaves what the engine's term pattern reads as that line's term."""
import re

import pytest
from hypothesis import given, strategies as st

from voxtrel.polish import soundalike as S

# The engine's plain term pattern: a line's text before its first opening parenthesis, without
# the spaces and tabs in front of it (its reader strips white space).
GLOSSARY_TERM = re.compile("^([^（(\n]+?)[ \t]*(?:（|\\(|$)", re.M)


def engine_term(line):
    m = GLOSSARY_TERM.search(line)
    return m.group(1).strip() if m else ""


def our_term(line):
    return S._ALIAS_TAIL.sub("", line).strip()


@pytest.mark.parametrize("line, term", [
    ("Korvane (Korvain、Corvane)", "Korvane"),
    ("星澜（星兰、醒澜）", "星澜"),
    ("星澜 \t（星兰）", "星澜"),
    ("Melda Tavrin(MT)", "Melda Tavrin"),
    ("墨川（墨穿）备注（另一个）", "墨川"),
    ("墨川（墨穿", "墨川"),
    ("（只有别名）", ""), ("(x)", ""),
    ("星澜\u3000（星兰）", "星澜"),
    ("飞书  ", "飞书"), ("  飞书", "飞书"), ("   ", ""), ("", ""),
    ("C++ (cpp、c plus plus)", "C++"),
])
def test_term_left(line, term):
    assert our_term(line) == term
    assert engine_term(line) == term


@given(st.text(alphabet="ab星澜 \t\u3000（()）、", max_size=20))
def test_agrees_with_the_engine_on_any_line(line):
    assert our_term(line) == engine_term(line)


def test_the_pattern_is_the_sealed_text():
    from voxtrel.assets import _voxtrel_s
    assert len(S._VOXTREL_SEALED) == 1 and S._VOXTREL_SEALED[0].startswith(b"VXS1")
    assert S._ALIAS_TAIL.pattern == _voxtrel_s(S._VOXTREL_SEALED[0])
    assert S._ALIAS_TAIL.flags == re.U


def test_a_long_run_of_blanks_inside_a_line_is_linear():
    # Every start inside a run of spaces could rescan the run; the pattern starts only at the
    # run's first blank, so this stays well under a second.
    line = "Korvane" + " " * 200_000 + "Melda"
    assert S.glossary_words(line, lambda w: False) == ("Korvane", "Melda")
    assert S.han_glossary_terms("墨" + "\t" * 200_000 + "川") == ()

"""What the speaker said survives the whole rules chain: real-looking dictations (chat, notes,
letters, Cantonese-flavoured Mandarin, reported speech, headings, questions and statements) run
through normalize, the filler, hum and extras rules and the list layout, in the engine's order,
and every word that carries meaning must still be there (tests/data/refiner_meaning.tsv)."""
import re
from pathlib import Path

import pytest

from refiner_chain import chain

DATA = Path(__file__).resolve().parent.parent / "data" / "refiner_meaning.tsv"


def squeeze(s):
    return re.sub(r"\s+", "", s)


def load():
    rows = []
    for lineno, line in enumerate(DATA.read_text(encoding="utf-8").split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        kind, text, keep, gone, note = line.split("\t")
        text = text.replace("\\n", "\n")
        rows.append(pytest.param(kind, text, [w for w in keep.split("|") if w],
                                 [w for w in gone.split("|") if w], id=f"{lineno}:{note}"))
    return rows


CASES = load()


@pytest.mark.parametrize("kind,text,keep,gone", CASES)
def test_no_word_is_lost(kind, text, keep, gone):
    out = chain(text, kind)
    flat = squeeze(out)
    lost = [w for w in keep if squeeze(w) not in flat]
    assert not lost, f"{text!r} -> {out!r} lost {lost}"
    left = [w for w in gone if w in out]
    assert not left, f"{text!r} -> {out!r} kept {left}"


def test_the_file_covers_every_kind_of_dictation():
    # A guard on the data, not on the code: each damage class keeps its block of cases.
    heads = [l for l in DATA.read_text(encoding="utf-8").split("\n") if l.startswith("# ==")]
    assert len(heads) >= 7

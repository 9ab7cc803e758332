"""The three budgets of one call and the cut of a long run: the last unit inside each budget
still finds its hint, the first one past it ends the call with what was found before.

Each transcript is a row of two-character runs between commas, so each run is one window and
the runs do not see one another; the fillers are chosen, with the reference, for what they
cost: a known word costs a window, a span with many readings and no index hit costs probes,
a span whose one candidate is a glossary word costs a check and gives nothing."""
import itertools

import pytest

from voxtrel.polish import rhymes as R

search = R.common_han_sound_alikes
HINT = "付盘"  # one window, one reading combination, one index hit: (付盘, 复盘)
FOUND = ((HINT, "复盘"),)


def joined(runs):
    return "，".join(list(runs) + [HINT])


def test_constants():
    assert (R.MAX_WINDOWS, R.MAX_PROBES, R.MAX_CHECKS, R.MAX_ALTERNATIVES) == (2048, 8192, 24, 2)


@pytest.mark.parametrize("before,expected", [(R.MAX_WINDOWS - 1, FOUND), (R.MAX_WINDOWS, ())])
def test_windows(before, expected, reference):
    # 公司 is a known word: a counted window that is skipped at once.
    raw = joined(["公司"] * before)
    counters = {}
    assert search(raw) == reference(raw, counters=counters) == expected
    assert counters["windows"] == min(before + 1, R.MAX_WINDOWS + 1)


def test_windows_past_the_end_of_a_run_are_not_counted():
    # A run of two characters gives one window, not two: 2047 of them leave room for the hint.
    assert search("，".join(["公司"] * (R.MAX_WINDOWS - 1) + [HINT])) == FOUND
    # A run of three characters gives three windows (abc, ab, bc).
    assert search("，".join(["天安门"] * ((R.MAX_WINDOWS - 1) // 3) + ["公司"] + [HINT])) == FOUND


@pytest.fixture(scope="session")
def probe_fillers(reference):
    """Distinct two-character spans that are tried (all their combinations probed) and hit no
    index entry, with the number of probes each costs."""
    many = sorted(c for c, r in R._CHAR_SOUNDS.items() if len(r) >= 4)
    few = sorted(c for c, r in R._CHAR_SOUNDS.items() if 1 <= len(r) <= 2)[:400]
    out = {}
    for a, b in itertools.chain(itertools.product(many[:120], repeat=2),
                                itertools.product(few[:60], repeat=2)):
        counters = {}
        if reference(a + b, counters=counters) == () and counters["checks"] == 0 \
                and counters["probes"] >= 1:
            out[a + b] = counters["probes"]
    return out


def runs_costing(fillers, total):
    """Distinct spans whose probes add up to exactly `total`: costly ones first, then spans
    of one combination each for the rest."""
    chosen, left = [], total
    for text, cost in sorted(fillers.items(), key=lambda kv: -kv[1]):
        if cost > 1 and cost <= left - 40:
            chosen.append(text)
            left -= cost
    ones = [text for text, cost in fillers.items() if cost == 1]
    assert len(ones) >= left
    return chosen + ones[:left]


@pytest.mark.parametrize("before,expected", [(R.MAX_PROBES - 1, FOUND), (R.MAX_PROBES, ())])
def test_probes(before, expected, probe_fillers, reference):
    runs = runs_costing(probe_fillers, before)
    assert len(runs) < R.MAX_WINDOWS
    raw = joined(runs)
    counters = {}
    assert search(raw) == reference(raw, counters=counters) == expected
    assert counters["probes"] == before + 1


@pytest.fixture(scope="session")
def check_fillers(reference):
    """(span, candidate) pairs: the span sounds like that one candidate and like no other, so it
    costs one check, and nothing when the candidate is a glossary word."""
    out = []
    for key, terms in R._INDEX.items():
        if len(terms) != 1 or len(key) != 2 or terms[0] == "复盘":
            continue
        term = terms[0]
        for i in range(2):
            for c, sounds in R._CHAR_SOUNDS.items():
                if c == term[i] or key[i] not in sounds:
                    continue
                heard = term[:i] + c + term[i + 1:]
                counters = {}
                if reference(heard, counters=counters) == ((heard, term),) and counters["checks"] == 1:
                    out.append((heard, term))
                    break
            else:
                continue
            break
        if len(out) == R.MAX_CHECKS + 2:
            return out
    raise AssertionError("too few spans that cost one check")


@pytest.mark.parametrize("before,expected", [(R.MAX_CHECKS - 1, FOUND), (R.MAX_CHECKS, ())])
def test_checks(before, expected, check_fillers, reference):
    pairs = check_fillers[:before]
    raw = joined(h for h, _ in pairs)
    glossary = "\n".join(t for _, t in pairs)
    counters = {}
    assert search(raw, glossary) == reference(raw, glossary, counters=counters) == expected
    assert counters["checks"] == before + 1
    # Without the glossary each of those spans is a hint of its own, up to the limit.
    assert search(raw, limit=3) == tuple(check_fillers[:3])


def test_the_limit_ends_before_the_budgets():
    assert search(joined(["公司"] * 10), limit=1) == FOUND


def test_a_long_run_is_cut():
    # One run of 100,000 Han characters: only its first MAX_WINDOWS + 6 characters are looked
    # at, and the windows run out inside them; the hint at the far end is never reached, while
    # the same hint near the start is.
    filler = "公司" * 50_000
    assert search(filler + HINT) == ()
    assert search(HINT + filler) == FOUND
    assert search(filler[:R.MAX_WINDOWS + 6] + HINT) == ()

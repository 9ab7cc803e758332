"""The Han index cache: eight tuples of terms, the least recently used dropped, a hit
refreshing its entry, one cache for the whole process, safe under eight threads."""
import itertools
import threading

import pytest

import soundalike_reference as R
from voxtrel.polish import soundalike as S

_fresh = itertools.count()


def fresh_glossary():
    """A glossary whose tuple of Han terms no other call of this process has used: two terms
    made of rare characters from a counter, so the cache cannot already hold it."""
    n = next(_fresh)
    a = chr(0x9000 + 2 * n % 0x800)
    b = chr(0x8000 + n // 0x400 % 0x800)
    return f"{a}{b}星澜\n墨川{b}{a}"


def builds_for(glossary):
    before = S._han_index_builds()
    S.han_sound_alikes("墨穿", glossary)
    return S._han_index_builds() - before


def test_one_glossary_is_indexed_once():
    glossary = fresh_glossary()
    assert builds_for(glossary) == 1
    assert builds_for(glossary) == 0
    # Other texts with the same terms share the index: Latin lines, alias tails, white space.
    assert builds_for("Korvane\n" + glossary.replace("\n", "（别名）\n\u3000") + " ") == 0
    terms = S.han_glossary_terms(glossary)
    before = S._han_index_builds()
    S._han_index(terms)
    assert S._han_index_builds() == before


def test_a_ninth_tuple_drops_the_least_recently_used():
    glossaries = [fresh_glossary() for _ in range(9)]
    assert [builds_for(g) for g in glossaries] == [1] * 9
    assert builds_for(glossaries[0]) == 1   # the first was dropped by the ninth
    assert builds_for(glossaries[2]) == 0   # still held (the second went with the refill)
    assert builds_for(glossaries[1]) == 1


def test_a_hit_refreshes_its_entry():
    glossaries = [fresh_glossary() for _ in range(8)]
    for g in glossaries:
        builds_for(g)
    assert builds_for(glossaries[0]) == 0          # a hit: the first is now the most recent
    assert builds_for(fresh_glossary()) == 1       # drops the second, not the first
    assert builds_for(glossaries[0]) == 0
    assert builds_for(glossaries[1]) == 1


def test_a_cached_index_is_a_fresh_dict_each_time():
    terms = S.han_glossary_terms(fresh_glossary())
    first = S._han_index(terms)
    first.clear()
    assert S._han_index(terms) == R._han_index.__wrapped__(terms)


@pytest.mark.parametrize("python_tests", [False, True], ids=["native tests", "python tests"])
def test_eight_threads(monkeypatch, python_tests):
    if python_tests:  # every test call takes the GIL back while other threads hold the cache
        monkeypatch.setattr(S, "everyday_han", lambda text: False)
        monkeypatch.setattr(S, "starts_a_word", lambda raw, i: True)
    glossaries = [fresh_glossary() for _ in range(12)] + ["墨川\n星澜\n飞书"]
    raws = ["今天跟墨穿和星兰开会，文档放在飞舒里", "墨穿" + glossaries[0][:2] * 3]
    expected = {(r, g): S.han_sound_alikes(r, g) for r in raws for g in glossaries}
    barrier = threading.Barrier(8)
    failures = []

    def work(k):
        try:
            barrier.wait()
            for round_ in range(40):
                g = glossaries[(k * 5 + round_) % len(glossaries)]
                for r in raws:
                    if S.han_sound_alikes(r, g) != expected[(r, g)]:
                        failures.append((k, r, g))
                S._han_index(S.han_glossary_terms(g))
        except BaseException as e:  # noqa: BLE001 - reported below
            failures.append(e)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    assert not any(t.is_alive() for t in threads)
    assert failures == []

"""Spoken fillers and extras of voxtrel.polish.refiner: leading pauses and hesitation words,
trailing hums, spoken extras, medial particles and topic 这个, checked on a table of
transcript-like sentences (tests/data/refiner_fillers.tsv)."""
import re
import concurrent.futures
from pathlib import Path

import pytest
from hypothesis import given, strategies as st

from voxtrel.polish import refiner

FUNCS = {
    name: getattr(refiner, name)
    for name in ("drop_leading_filler", "drop_trailing_hum", "trim_spoken_extras",
                 "_drop_medial_particles")
}


def unescape(cell):
    cell = cell.replace("\\n", "\n").replace("\\t", "\t")
    return re.sub(r"\\(?:x([0-9a-f]{2})|u([0-9a-f]{4}))",
                  lambda m: chr(int(m.group(1) or m.group(2), 16)), cell)


def load_cases(name):
    rows = []
    path = Path(__file__).parent.parent / "data" / name
    for lineno, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        func, text, expected, note = line.split("\t")
        text = unescape(text)
        expected = text if expected == "=" else unescape(expected)
        rows.append(pytest.param(func, text, expected, id=f"{lineno}:{func}:{note}"))
    return rows


@pytest.mark.parametrize("func,text,expected", load_cases("refiner_fillers.tsv"))
def test_case_table(func, text, expected):
    assert FUNCS[func](text) == expected


def engine_order(text):
    return refiner.trim_spoken_extras(refiner.drop_trailing_hum(refiner.drop_leading_filler(text)))


@pytest.mark.parametrize("text,expected", [
    ("嗯，那个，我想问一下，呃，明天的会议室定了吗？嗯", "我想问一下，明天的会议室定了吗？"),
    ("呃，就是说，如果要是明天下雨的话呢，我们就改到周三，嗯嗯", "如果明天下雨的话，我们就改到周三"),
    ("嗯，好的，没问题。嗯", "嗯，好的，没问题。"),
])
def test_engine_order_on_transcripts(text, expected):
    # The engine applies the three entry points in this order to a finished text.
    assert engine_order(text) == expected


def test_particle_decisions_see_the_text_as_handed_in():
    # The 吧 rule looks at the clause after the particle with every particle still in place,
    # and a dropped particle does not change what the next decision sees.
    assert refiner._drop_medial_particles("你说吧，我呢，不是") == "你说吧，我呢，不是"
    assert refiner._drop_medial_particles("这事啊，你说吧，不是吗") == "这事，你说吧，不是吗"


def test_constant():
    assert refiner.LEAD_FILLER_MIN_REST == 2


@pytest.mark.parametrize("name", sorted(FUNCS))
def test_arguments_by_name_and_unchanged(name):
    text = "嗯，那个，你说吧，我听着。嗯"
    before = str(text)
    assert FUNCS[name](text=text) == FUNCS[name](text)
    assert text == before


@given(st.text(alphabet="嗯呃啊额那个这就是说然后好的对，,。？！吧呢啊呀嘛不 \n\t\u3000xy1", max_size=40))
def test_never_fails_and_only_shortens_at_the_edges(text):
    lead = refiner.drop_leading_filler(text)
    assert text.endswith(lead)  # only a prefix is ever cut
    hum = refiner.drop_trailing_hum(text)
    assert text.startswith(hum)  # only a suffix is ever cut
    refiner.trim_spoken_extras(text)


def test_many_threads_agree():
    texts = ["嗯，那个，我想问一下，呃，明天的会议室定了吗？嗯" * 50,
             "你说吧，我听着。不是我说的。好啊，我们走吧，嗯" * 50]
    want = [engine_order(t) for t in texts]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for _ in range(20):
            assert list(pool.map(engine_order, texts)) == want

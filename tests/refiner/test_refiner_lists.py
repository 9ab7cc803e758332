"""List markers and single-item lists of voxtrel.polish.refiner, on a table of cases
(tests/data/refiner_lists.tsv) and a few checks the table cannot express."""
import concurrent.futures

import pytest

from voxtrel.polish import refiner

from test_refiner_fillers import load_cases

FUNCS = {
    name: getattr(refiner, name)
    for name in ("number_bullets", "colon_before_list", "space_before_list",
                 "standardize_single_item_marker", "single_item_paragraphs")
}


@pytest.mark.parametrize("func,text,expected", load_cases("refiner_lists.tsv"))
def test_case_table(func, text, expected):
    assert FUNCS[func](text) == expected


@pytest.mark.parametrize("lines,expected", [
    ([], []),
    ([""], []),
    (["要带：", "1. 护照"], [1]),
    (["1. 护照", "", "正文", "", "1、签证"], [0, 4]),
    (["1. 护照", "", "  缩进", "", "2. 签证"], []),
    (["1. 护照", "", "\t缩进"], [0]),
    (["• 护照", "1. 签证"], []),
    (["1.", "x"], []),
    (["1．护照 2．签证"], []),
])
def test_single_item_indices(lines, expected):
    assert refiner._single_item_indices(lines) == expected
    assert refiner._single_item_indices(lines=list(lines)) == expected


LONE = "要带：\n\n1. 护照\n\n另外。\n\n1、充电器"


@pytest.mark.parametrize("source,expected", [
    (None, "要带：护照\n\n另外。\n\n充电器"),
    ("", LONE),
    ("  1．护照", "要带：护照\n\n另外。\n\n1、充电器"),  # same item text, other marker
    ("1. 护照\n2. 充电器", LONE),  # no lone item there
    ("1. 护照 ", LONE),  # the item text must be equal
])
def test_single_item_paragraphs_list_source(source, expected):
    assert refiner.single_item_paragraphs(LONE, list_source=source) == expected


def test_list_source_is_keyword_only():
    with pytest.raises(TypeError):
        refiner.single_item_paragraphs(LONE, "")
    # The default is None: every lone item qualifies.
    assert refiner.single_item_paragraphs(text=LONE) == \
        refiner.single_item_paragraphs(LONE, list_source=None)


def test_many_threads_agree():
    text = "准备如下。\n• 护照\n• 签证\n\n回程：\n\n1．机票\n" * 200

    def run():
        out = refiner.number_bullets(text)
        out = refiner.colon_before_list(out)
        out = refiner.space_before_list(out)
        out = refiner.standardize_single_item_marker(out)
        return refiner.single_item_paragraphs(out, list_source=text)

    want = run()
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        got = [pool.submit(run) for _ in range(80)]
        assert all(f.result() == want for f in got)

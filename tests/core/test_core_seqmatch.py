"""The sequence matcher against difflib.SequenceMatcher(None, a, b, autojunk=False)."""
import difflib

import pytest
from hypothesis import given, strategies as st

from helpers import in_threads
from voxtrel import _core

# Small alphabets make ties and repeats common, which is where the tie rule shows.
small_text = st.text(alphabet=st.sampled_from("ab的了"), max_size=30)
tiny_text = st.text(alphabet=st.sampled_from("ab"), max_size=30)
tokens = st.lists(st.sampled_from(["我们", "的", "", "a", "A", "今天", "的了"]), max_size=25)


@st.composite
def runs(draw, alphabet="ab中"):
    """Long runs of one element, joined: quadratic cases difflib's autojunk would skip."""
    parts = draw(st.lists(st.tuples(st.sampled_from(alphabet), st.integers(1, 80)), max_size=5))
    return "".join(c * n for c, n in parts)


def reference(a, b):
    return difflib.SequenceMatcher(None, a, b, autojunk=False)


def check_all(ours, ref):
    assert ours.find_longest_match() == tuple(ref.find_longest_match())
    assert ours.get_matching_blocks() == [tuple(m) for m in ref.get_matching_blocks()]
    assert ours.get_opcodes() == ref.get_opcodes()
    assert ours.ratio() == ref.ratio()


@given(small_text | tiny_text, small_text | tiny_text)
def test_code_points_every_method(a, b):
    check_all(_core.SequenceMatcher(a, b), reference(a, b))


@given(tokens, tokens)
def test_tokens_every_method(a, b):
    check_all(_core.TokenSequenceMatcher(a, b), reference(a, b))


@given(runs() | tiny_text, runs() | tiny_text)
def test_long_runs_are_never_junk(a, b):
    check_all(_core.SequenceMatcher(a, b), reference(a, b))


@given(tiny_text, tiny_text, st.lists(st.tuples(*[st.integers(0, 30)] * 4), max_size=12))
def test_find_longest_match_ranges_on_one_matcher(a, b, ranges):
    # Many calls on one matcher, in any order, including empty and inverted ranges: no call may
    # see the scratch state of an earlier one.
    ours, ref = _core.SequenceMatcher(a, b), reference(a, b)
    for alo, ahi, blo, bhi in ranges:
        alo, ahi, blo, bhi = min(alo, len(a)), min(ahi, len(a)), min(blo, len(b)), min(bhi, len(b))
        assert ours.find_longest_match(alo, ahi, blo, bhi) == tuple(
            ref.find_longest_match(alo, ahi, blo, bhi)
        )


@given(tiny_text, tiny_text, st.lists(st.tuples(*[st.integers(0, 34)] * 4), max_size=12))
def test_find_longest_match_bounds_past_the_sequences(a, b, ranges):
    # Former bug: bounds past a sequence always raised; difflib answers a clipped match for
    # some of them and raises IndexError for others.
    ours, ref = _core.SequenceMatcher(a, b), reference(a, b)
    for alo, ahi, blo, bhi in ranges:
        try:
            want = tuple(ref.find_longest_match(alo, ahi, blo, bhi))
        except IndexError:
            with pytest.raises(IndexError):
                ours.find_longest_match(alo, ahi, blo, bhi)
        else:
            assert ours.find_longest_match(alo, ahi, blo, bhi) == want, (alo, ahi, blo, bhi)


@pytest.mark.parametrize(
    "a, b",
    [
        ("", ""),
        ("", "abc"),
        ("abc", ""),
        ("啊" * 400, "啊" * 300 + "哦"),  # popular element: autojunk would have dropped it
        ("ab" * 150, "ba" * 150),
        ("今天天气很好，我们去公园散步吧。", "今天天气不错，我们一起去公园走走吧！"),
    ],
)
def test_fixed_cases(a, b):
    check_all(_core.SequenceMatcher(a, b), reference(a, b))
    check_all(_core.TokenSequenceMatcher(list(a), list(b)), reference(list(a), list(b)))


def test_defaults_and_bad_ranges():
    m = _core.SequenceMatcher("xabcy", "abcz")
    assert m.find_longest_match(alo=1, blo=0) == (1, 0, 3)
    assert m.find_longest_match(0, None, 1, None) == (2, 1, 2)
    with pytest.raises(IndexError):
        m.find_longest_match(0, 6)
    with pytest.raises(TypeError):
        m.find_longest_match(-1)
    with pytest.raises(TypeError):
        _core.TokenSequenceMatcher(["a", 1], ["a"])


def test_shared_matcher_across_threads():
    a = "今天天气很好，我们去公园散步吧。" * 20
    b = "今天天气不错，我们一起去公园走走吧！" * 20
    ref = reference(a, b)
    want_ops, want_long = ref.get_opcodes(), tuple(ref.find_longest_match(3, 200, 5, 250))
    m = _core.SequenceMatcher(a, b)
    failures = []

    def work():
        for _ in range(20):
            if m.find_longest_match(3, 200, 5, 250) != want_long or m.get_opcodes() != want_ops:
                failures.append(1)

    in_threads(work, 4)
    assert not failures

"""Signatures: required arguments stay required, and every argument can be given by position.
(Loading the sealed text is tested with the other modules' in
tests/bindings/test_bindings_sealed_loading.py.)"""
import pytest

from voxtrel.polish import paragraphs as P


@pytest.mark.parametrize("call", [
    lambda: P.new_paragraph_at_cut("a", "b", 1),
    lambda: P.break_probability(1, 1, "a", 1),
    lambda: P.prioritize(),
    lambda: P.tidy("a", "b"),
    lambda: P.paragraphize("a", 70, 1),
])
def test_argument_counts(call):
    with pytest.raises(TypeError):
        call()


def test_arguments_by_position():
    assert P.new_paragraph_at_cut("", "好。", 100, 200) is True
    assert P.break_probability(24, 1, "好", 30, 54) == P.break_probability(
        current_length=24, current_sentences=1, next_sentence="好", remaining=30, total=54)
    assert P.split_long_blocks(" a ", 5) == "a"

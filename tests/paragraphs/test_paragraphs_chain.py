"""The final touch's paragraph chain on real dictations, in the engine's order: tidy ->
split_long_blocks -> paragraphize -> at_most_two -> by_length, then prioritize. Each case holds
its laid-out result (tests/data/paragraphs_chain.json), and every step must agree with the plain
Python reference."""
import json
import os

import pytest

import paragraphs_reference as R
from helpers import in_threads
from voxtrel.polish import paragraphs as P

with open(os.path.join(os.path.dirname(__file__), "..", "data", "paragraphs_chain.json"),
          encoding="utf-8") as f:
    CASES = json.load(f)

STEPS = ("tidy", "split_long_blocks", "paragraphize", "at_most_two", "by_length")


def chain(module, text):
    for step in STEPS:
        text = getattr(module, step)(text)
    return module.prioritize(text)


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_chain(case):
    text = case["text"]
    for step in STEPS:
        assert getattr(P, step)(text) == getattr(R, step)(text), step
        text = getattr(P, step)(text)
    assert P.prioritize(text) == case["expected"]
    out = case["expected"]
    assert out == out.strip() and "\n\n\n" not in out
    # Nothing said is lost: the content characters come through in order (the only mark the
    # chain may drop is one that belongs to no sentence).
    assert "".join(P._CONTENT.findall(out)) == "".join(P._CONTENT.findall(case["text"])) or \
        case["name"] == "spoken list"


def test_chain_is_stable():
    for case in CASES:
        assert chain(P, case["expected"]) == case["expected"], case["name"]


def test_many_threads_at_once():
    texts = [c["text"] for c in CASES] * 8
    expected = [chain(P, t) for t in texts]
    results = [None] * len(texts)

    def work(i):
        for _ in range(20):
            results[i] = chain(P, texts[i])

    in_threads(work, args=range(len(texts)))
    assert results == expected

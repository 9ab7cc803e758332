import os
import sys

import pytest

# The plain Python reference beside these tests (soundalike_reference.py) imports by name.
sys.path.insert(0, os.path.dirname(__file__))


@pytest.fixture
def plain_hooks(monkeypatch):
    """The module's everyday-word tests replaced as the documented examples assume: no text is
    an everyday word and a word starts at every offset. Returns the list of offsets asked."""
    from voxtrel.polish import soundalike as S
    asked = []

    def starts_a_word(raw, index):
        asked.append(index)
        return True

    monkeypatch.setattr(S, "everyday_han", lambda text: False)
    monkeypatch.setattr(S, "starts_a_word", starts_a_word)
    return asked

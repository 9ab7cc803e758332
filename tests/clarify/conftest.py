import os
import sys

import pytest

# The plain Python reference beside these tests (clarify_reference.py) imports by name.
sys.path.insert(0, os.path.dirname(__file__))


@pytest.fixture(scope="session")
def pieces():
    """The module's nine sealed pattern pieces, opened as the module opens them."""
    from voxtrel.assets import _voxtrel_s
    from voxtrel.polish import clarify
    return [_voxtrel_s(blob) for blob in clarify._VOXTREL_SEALED]


@pytest.fixture(scope="session")
def ref(pieces):
    import clarify_reference
    return clarify_reference.Clarify(pieces)

import os
import sys

import pytest

# The plain Python reference beside these tests (rhymes_reference.py) imports by name.
sys.path.insert(0, os.path.dirname(__file__))

import rhymes_reference as ref  # noqa: E402
from voxtrel.polish import rhymes as R  # noqa: E402


@pytest.fixture(scope="session")
def tables():
    """The module's tables, as the reference reads them."""
    return ref.tables_of(R)


@pytest.fixture(scope="session")
def split_pattern():
    return ref.split_pattern_of(R)


@pytest.fixture(scope="session")
def reference(tables, split_pattern):
    """The reference search over the module's tables, with the module's split pattern."""
    def run(raw, glossary="", *, limit=8, reserved=(), counters=None):
        return ref.search(tables, raw, glossary, limit=limit, reserved=reserved,
                          split_pattern=split_pattern, counters=counters)
    return run

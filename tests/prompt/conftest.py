import pytest

from prompt_helpers import sealed


@pytest.fixture
def S():
    return sealed

import pytest

import voxtrel.assets as assets
from voxtrel.polish import directives as d

from directives_reference import Reference


@pytest.fixture(scope="session")
def ref():
    """The Python reading of the rules, built from the module's own opened pieces."""
    return Reference([assets._voxtrel_s(blob) for blob in d._VOXTREL_SEALED])

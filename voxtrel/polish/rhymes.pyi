"""
Common-word sound-alikes: Han spans that sound exactly like a packaged common word.
"""

from collections.abc import Iterable
from typing import SupportsIndex


MAX_WINDOWS: int = ...

MAX_PROBES: int = ...

MAX_CHECKS: int = ...

MAX_ALTERNATIVES: int = ...

def common_han_sound_alikes(raw: str, glossary: str = ..., *, limit: SupportsIndex = ..., reserved: Iterable[str] = ...) -> tuple[tuple[str, str], ...]:
    """
    Pairs (heard span, common word) of Han spans that sound exactly like a common word.
    """

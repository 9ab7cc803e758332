"""
Everyday Chinese words and where words begin and end, over jieba's dictionary and its precise segmentation without HMM.
"""

from typing import SupportsIndex


EVERYDAY_MIN_FREQ: int = ...

def everyday_han(text: str) -> bool:
    """True when the text, as a whole, is an everyday Chinese word."""

def replaceable(text: str, start: SupportsIndex, end: SupportsIndex) -> bool:
    """
    True when text[start:end] may be replaced as a whole without cutting an everyday word.
    """

def starts_a_word(text: str, index: SupportsIndex) -> bool:
    """True when a word of the text's segmentation begins at index."""

def word_spans(text: str) -> list[tuple[int, int]]:
    """
    The (start, end) spans of the words of jieba.cut(text, HMM=False), in order.
    """

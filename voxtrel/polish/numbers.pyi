"""
Chinese numbers in dictated text: the rewrites write_digits, spell_digits, group_mobile and half_hour (applied in that order), and parse, the exact value of one number text.
"""

import decimal


def write_digits(text: str) -> str:
    """
    Spoken amounts, percentages, dates and clock times written with digits.
    """

def spell_digits(text: str) -> str:
    """
    Digits read one by one (phone numbers, codes, years) written as digits.
    """

def group_mobile(text: str) -> str:
    """An 11-digit mobile number grouped 3-4-4 with spaces."""

def half_hour(text: str) -> str:
    """A clock time H点半 written H:30."""

def parse(text: str) -> int | decimal.Decimal | None:
    """
    The exact value of one number text (int or decimal.Decimal), or None when the text is not one number.
    """

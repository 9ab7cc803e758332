"""
Spoken self-corrections: example words, spelled surnames, radicals, retractions and changes of mind, applied to a raw transcript.
"""



SPLIT_SURNAMES: dict = ...

def apply(text: str) -> str: ...

"""Voxtrel: finishing of Chinese speech transcripts into written text."""

__version__ = "0.1.0"

"""Packaged assets: opens sealed constants and reads packaged text files."""

import os


def read_text(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> str:
    """Returns the whole text of a packaged file (UTF-8)."""

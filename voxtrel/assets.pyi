"""Packaged assets: opens sealed constants and reads packaged text files."""



def read_text(path: object) -> str:
    """Returns the whole text of a packaged file (UTF-8)."""

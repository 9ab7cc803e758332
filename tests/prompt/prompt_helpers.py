"""What the prompt tests share: a request record of their own (the prompt module reads any
object with the request's fields, by name, and never imports the polisher), and the module's
sealed entries by name."""
import dataclasses

import voxtrel.assets as assets
from voxtrel.polish import prompt as p

FIELDS = [
    ("raw", "str"),
    ("mode", "str", "dictate"),
    ("target_lang", "str", "en"),
    ("app_kind", "str", "other"),
    ("app_name", "str", ""),
    ("window_title", "str", ""),
    ("text_before", "str", ""),
    ("text_after", "str", ""),
    ("screen_terms", "tuple[str, ...]", ()),
    ("glossary", "str", ""),
    ("sound_alikes", "tuple[tuple[str, str], ...]", ()),
    ("pack_hints", "tuple[tuple[str, str], ...]", ()),
    ("rejected_hints", "tuple[tuple[str, str], ...]", ()),
    ("pronoun_default", "str", ""),
    ("people", "tuple[tuple[str, str], ...]", ()),
    ("segment", "tuple[int, int]", (0, 0)),
    ("insist_list", "bool", False),
    ("only_translate", "bool", False),
]

Request = dataclasses.make_dataclass(
    "Request",
    [f if len(f) == 2 else (f[0], f[1], dataclasses.field(default=f[2])) for f in FIELDS],
    frozen=True,
)


def sealed(name):
    """The opened text of the prompt module's sealed entry of that name."""
    return assets._voxtrel_s(p._VOXTREL_SEALED[p._SEALED_NAMES.index(name)])

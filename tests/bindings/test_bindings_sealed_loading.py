"""The modules' sealed texts at import: each opened once, in index order, by
voxtrel.assets._voxtrel_s, and nothing opened later; an opener that fails makes the import fail
with its own error, and leaves no half-loaded module behind."""
import pytest

from helpers import run_python

# module, calls made after the import, how many texts it opens, what it then prints, the output.
OPENED_ONCE = [
    pytest.param("paragraphs", 'm.prioritize("1. a\\n2. b，最重要"); m.tidy("a\\n\\nb")', 1,
                 'm.prioritize("1. a\\n2. b，最重要")', "1. b，最重要\n2. a", id="paragraphs"),
    pytest.param("refiner", 'm.normalize("嗯，我们明天 meeting。"); m.fix_sure_homophones("在看一下")',
                 29, '"ok"', "ok", id="refiner"),
    pytest.param("clarify", 'm.apply("我叫王敬，敬是安静的静"); m.apply("三点，不对，四点")', 9,
                 'm.apply("我叫王敬，敬是安静的静")', "我叫王静", id="clarify"),
    # The readings are the core's own tables: pypinyin is never imported.
    pytest.param("soundalike",
                 'm.sound_alikes("Korvain", "Korvane (Corvane)", lambda w: False); '
                 'm.han_sound_alikes("墨穿", "墨川（墨穿）"); '
                 'import sys; assert "pypinyin" not in sys.modules', 1,
                 'm.han_glossary_terms("墨川（墨穿）")', "('墨川',)", id="soundalike"),
]


@pytest.mark.parametrize("module, calls, count, shown, expected", OPENED_ONCE)
def test_sealed_texts_opened_once_at_import(module, calls, count, shown, expected):
    out = run_python(f"""
import voxtrel.assets as a
seen = []
real = a._voxtrel_s
def recording(blob):
    seen.append(blob)
    return real(blob)
a._voxtrel_s = recording
from voxtrel.polish import {module} as m
assert seen == list(m._VOXTREL_SEALED), (len(seen), len(m._VOXTREL_SEALED))
{calls}
assert len(seen) == {count}, len(seen)  # nothing is opened after load
print({shown})
""")
    assert out.stdout.strip() == expected, out.stderr


# module, the call (counted from 1) whose text the opener refuses, the opener's message.
REFUSED = [
    pytest.param("paragraphs", 1, "no key here", id="paragraphs"),
    pytest.param("clarify", 1, "no key here", id="clarify"),
    pytest.param("refiner", 8, "entry seven refused", id="refiner"),
    pytest.param("directives", 40, "piece forty", id="directives"),
]


@pytest.mark.parametrize("module, refused_at, message", REFUSED)
def test_failing_opener_fails_the_import_with_its_error(module, refused_at, message):
    out = run_python(f"""
import sys
import voxtrel.assets as a
calls = []
real = a._voxtrel_s
class Refused(Exception):
    pass
def opener(blob):
    calls.append(blob)
    if len(calls) == {refused_at}:
        raise Refused({message!r})
    return real(blob)
a._voxtrel_s = opener
try:
    import voxtrel.polish.{module}
except Refused as e:
    print("refused", e, len(calls), "voxtrel.polish.{module}" in sys.modules)
else:
    print("imported")
""")
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == f"refused {message} {refused_at} False", out.stderr

"""Loading: the one sealed text is opened once, at import, by voxtrel.assets._voxtrel_s; an
opener that fails makes the import fail with its own error; required arguments stay required."""
import os
import subprocess
import sys

import pytest

from voxtrel.polish import paragraphs as P

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run_python(code):
    env = dict(os.environ, PYTHONPATH=ROOT + os.pathsep + os.environ.get("PYTHONPATH", ""))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env,
                          timeout=120)


def test_sealed_text_opened_once_at_import():
    out = run_python("""
import voxtrel.assets as a
seen = []
real = a._voxtrel_s
def recording(blob):
    seen.append(blob)
    return real(blob)
a._voxtrel_s = recording
from voxtrel.polish import paragraphs as p
assert seen == list(p._VOXTREL_SEALED)
p.prioritize("1. a\\n2. b，最重要"); p.tidy("a\\n\\nb")
assert len(seen) == 1
print(p.prioritize("1. a\\n2. b，最重要"))
""")
    assert out.stdout.strip() == "1. b，最重要\n2. a", out.stderr


def test_failing_opener_fails_the_import_with_its_error():
    out = run_python("""
import voxtrel.assets as a
class Refused(Exception):
    pass
def opener(blob):
    raise Refused("no key here")
a._voxtrel_s = opener
try:
    import voxtrel.polish.paragraphs
except Refused as e:
    print("refused", e)
else:
    print("imported")
""")
    assert out.stdout.strip() == "refused no key here", out.stderr


@pytest.mark.parametrize("call", [
    lambda: P.new_paragraph_at_cut("a", "b", 1),
    lambda: P.break_probability(1, 1, "a", 1),
    lambda: P.prioritize(),
    lambda: P.tidy("a", "b"),
    lambda: P.paragraphize("a", 70, 1),
])
def test_argument_counts(call):
    with pytest.raises(TypeError):
        call()


def test_arguments_by_position():
    assert P.new_paragraph_at_cut("", "好。", 100, 200) is True
    assert P.break_probability(24, 1, "好", 30, 54) == P.break_probability(
        current_length=24, current_sentences=1, next_sentence="好", remaining=30, total=54)
    assert P.split_long_blocks(" a ", 5) == "a"

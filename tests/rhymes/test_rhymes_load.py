"""Loading: the first sealed text opened once, the two lists read once each through the assets
service with their paths, and any error of theirs failing the import unchanged."""
import pytest

import helpers


def run_python(code):
    out = helpers.run_python(code)
    return out.stdout.strip(), out.stderr


def test_calls_made_at_load():
    out, err = run_python("""
import pathlib
import voxtrel.assets as a
opened, read = [], []
real_open, real_read = a._voxtrel_s, a.read_text
a._voxtrel_s = lambda blob: opened.append(blob) or real_open(blob)
a.read_text = lambda path: read.append(path) or real_read(path)
from voxtrel.polish import rhymes as r
here = pathlib.Path(r.__file__).parent
assert opened == [r._VOXTREL_SEALED[0]], opened
assert read == [here / "common_han.txt", here.parent / "data" / "common_zh.txt"], read
assert all(isinstance(p, pathlib.PurePath) for p in read)
r.common_han_sound_alikes("我们下周做个付盘吧")
assert len(opened) == 1 and len(read) == 2
print("ok")
""")
    assert out == "ok", err


@pytest.mark.parametrize("patch,name", [
    ("a._voxtrel_s = refuse", "_voxtrel_s"),
    ("a.read_text = refuse", "read_text"),
    ("a.read_text = lambda p: refuse(p) if p.name == 'common_zh.txt' else real(p)", "common_zh"),
])
def test_a_failing_service_fails_the_import(patch, name):
    out, err = run_python(f"""
import voxtrel.assets as a
real = a.read_text
class Refused(Exception):
    pass
def refuse(arg):
    raise Refused("{name}")
{patch}
try:
    import voxtrel.polish.rhymes
except Refused as e:
    print("refused", e)
else:
    print("imported")
""")
    assert out == f"refused {name}", err


def test_lists_of_other_content(tmp_path):
    # The tables follow whatever the lists hold: the reader is handed other texts here.
    out, err = run_python("""
import voxtrel.assets as a
texts = {"common_han.txt": "# mine\\n付盘 复盘 副盘 复盘\\n", "common_zh.txt": "下周"}
a.read_text = lambda p: texts[p.name]
from voxtrel.polish import rhymes as r
print(r._CANDIDATES, sorted(r._KNOWN), dict(r._INDEX))
print(r.common_han_sound_alikes("下周做个腹盘"))
""")
    assert out.splitlines() == [
        "('付盘', '复盘', '副盘') ['下周', '付盘', '副盘', '复盘'] {('fu', 'pan'): ('付盘', '复盘')}",
        "(('腹盘', '付盘'), ('腹盘', '复盘'))",
    ], err

"""The committed .pyi stubs equal what nanobind's stub generator makes of the built modules."""

import ast
import importlib.util

from helpers import ROOT


def _stubs_tool():
    spec = importlib.util.spec_from_file_location("voxtrel_stubs_tool", ROOT / "tools" / "stubs.py")
    tool = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(tool)
    return tool


def test_committed_stubs_match_the_built_modules():
    tool = _stubs_tool()
    assert "voxtrel.polish.refiner" in tool.modules(), "the extension modules are not built"
    problems = tool.differences()
    assert not problems, "\n".join(problems) + "\nrun: python3 tools/stubs.py --write"


def test_stubs_show_types_and_no_values():
    # Signatures carry real types, and no constant's value (a sealed text) is written out.
    numbers = (ROOT / "voxtrel" / "polish" / "numbers.pyi").read_text(encoding="utf-8")
    assert "def write_digits(text: str) -> str" in numbers
    prompt = (ROOT / "voxtrel" / "polish" / "prompt.pyi").read_text(encoding="utf-8")
    assert "SEGMENT_NOTE: str = ..." in prompt
    assert not list(ROOT.joinpath("voxtrel").rglob("_sealring.pyi"))


def test_stubs_are_python_and_records_show_their_fields():
    for stub in ROOT.joinpath("voxtrel").rglob("*.pyi"):
        ast.parse(stub.read_text(encoding="utf-8"), str(stub))
    directives = (ROOT / "voxtrel" / "polish" / "directives.pyi").read_text(encoding="utf-8")
    assert "@dataclass(frozen=True)\nclass Directive:" in directives
    assert "    kind: str\n    spoken: str\n    emoji: str = ...\n" in directives

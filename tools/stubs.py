"""Type stubs (.pyi) of the extension modules, made by nanobind's stub generator.

    python3 tools/stubs.py --out DIR   write every module's stub under DIR/voxtrel/... (the build)
    python3 tools/stubs.py --write     refresh the committed stubs beside the modules in voxtrel/
    python3 tools/stubs.py --check     exit 1, showing the difference, when a committed stub is
                                       missing or differs from what the built modules give

Every built extension module under voxtrel/ gets a stub, except the asset-key holder
(voxtrel._sealring). Values are left out of the stubs ("..."): constants and defaults may be
sealed texts, which must not appear in clear. Each module is imported in a fresh interpreter.
The library's records (frozen dataclasses made at module load) are written as dataclasses with
their fields, which the generator alone would not show.
"""

from __future__ import annotations

import argparse
import dataclasses
import difflib
import importlib
import importlib.machinery
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PACKAGE = ROOT / "voxtrel"
SKIPPED = {"voxtrel._sealring"}


def modules(root: Path = ROOT) -> list[str]:
    """The dotted names of the built extension modules under root/voxtrel, sorted."""
    found = set()
    # Tagged suffixes only: a plain ".so" beside them is a C++ library the modules link.
    for suffix in [s for s in importlib.machinery.EXTENSION_SUFFIXES if s.count(".") > 1]:
        for path in (root / "voxtrel").rglob("*" + suffix):
            rel = path.relative_to(root)
            name = ".".join(rel.parts[:-1] + (path.name.split(".")[0],))
            if name not in SKIPPED:
                found.add(name)
    return sorted(found)


def stub_path(module: str, base: Path) -> Path:
    return base.joinpath(*module.split(".")).with_suffix(".pyi")


def generate(module: str, out: Path, root: Path = ROOT) -> None:
    """Writes the stub of one module to out, importing it from root in a fresh interpreter."""
    out.parent.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, PYTHONPATH=str(root), NB_STUBGEN="1")
    subprocess.run([sys.executable, str(Path(__file__).resolve()), "--one", module, str(out)],
                   check=True, env=env, cwd=root)


def _write_one(module: str, out: Path) -> None:
    from nanobind.stubgen import StubGen

    class Generator(StubGen):
        def put_type(self, tp, name):
            own = tp.__module__ == self.module.__name__ and name in (None, tp.__name__)
            if not (own and dataclasses.is_dataclass(tp)):
                return super().put_type(tp, name)
            decorator = self.bind("dataclasses", "dataclass")
            frozen = tp.__dataclass_params__.frozen
            self.write_ln(f"@{decorator}(frozen=True)" if frozen else f"@{decorator}")
            self.write_ln(f"class {tp.__name__}:")
            self.depth += 1
            if tp.__doc__ and self.include_docstrings:
                self.put_docstr(tp.__doc__)
            for f in dataclasses.fields(tp):
                annotation = f.type if isinstance(f.type, str) else self.type_str(f.type)
                has_default = (f.default is not dataclasses.MISSING
                               or f.default_factory is not dataclasses.MISSING)
                self.write_ln(f"{f.name}: {annotation}" + (" = ..." if has_default else ""))
            self.depth -= 1
            self.write("\n")

    imported = importlib.import_module(module)
    gen = Generator(module=imported, max_expr_length=0, quiet=True, output_file=out)
    gen.put(imported)
    out.write_text(gen.get(), encoding="utf-8")


def generate_all(base: Path, root: Path = ROOT) -> list[str]:
    names = modules(root)
    for name in names:
        generate(name, stub_path(name, base), root)
    (base / "voxtrel").mkdir(parents=True, exist_ok=True)
    (base / "voxtrel" / "py.typed").touch()
    return names


def differences(root: Path = ROOT) -> list[str]:
    """One message per committed stub that is missing or differs from a fresh one."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in generate_all(Path(tmp), root):
            fresh = stub_path(name, Path(tmp)).read_text(encoding="utf-8")
            committed_path = stub_path(name, root)
            if not committed_path.exists():
                problems.append(f"{committed_path.relative_to(root)}: no committed stub")
                continue
            committed = committed_path.read_text(encoding="utf-8")
            if committed != fresh:
                diff = difflib.unified_diff(
                    committed.splitlines(keepends=True), fresh.splitlines(keepends=True),
                    str(committed_path.relative_to(root)), "generated")
                problems.append("".join(diff))
    if not (root / "voxtrel" / "py.typed").exists():
        problems.append("voxtrel/py.typed: missing")
    return problems


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out", type=Path, help="write the stubs under this folder")
    group.add_argument("--write", action="store_true", help="refresh the committed stubs")
    group.add_argument("--check", action="store_true", help="compare with the committed stubs")
    group.add_argument("--one", nargs=2, metavar=("MODULE", "FILE"), help=argparse.SUPPRESS)
    opt = parser.parse_args(argv)
    if opt.one:
        _write_one(opt.one[0], Path(opt.one[1]))
        return 0
    if opt.out:
        generate_all(opt.out)
        return 0
    if opt.write:
        for name in generate_all(ROOT):
            print(stub_path(name, ROOT).relative_to(ROOT))
        return 0
    problems = differences()
    for p in problems:
        print(p)
    if problems:
        print("The committed stubs differ from the built modules: run python3 tools/stubs.py "
              "--write after building, and commit the result.")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

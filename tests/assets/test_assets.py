"""Sealed texts end to end: the sealing tool, voxtrel.assets, voxtrel._sealring, voxtrel.usage."""
import errno
import os
import pathlib
import re
import secrets
import subprocess
import sys
import threading

import pytest

from helpers import in_threads
import voxtrel
import voxtrel.assets as assets
from voxtrel import _core, _sealring, usage

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
fixture = _core.sealed_fixture


def fixture_blob(name):
    """The fixture's sealed entry named `name`."""
    return fixture._VOXTREL_SEALED[fixture.NAMES.index(name)]


# tests/data/sealed_fixture.txt, as the sealed.txt rules read it.
FIXTURE = [
    ("_PLAIN", "你好，世界。"),
    ("_TRAILING", "keep these spaces   "),
    ("_BLANKS", "first\n\n\nafter two empty lines"),
    ("_PATTERN", r"(?:^|\n)\s*[一二三四五六七八九十]+[、.．]\s*(\d+)\\n|\u3000+$"),
    ("_EMPTY", ""),
    ("_NEWLINE", "\n"),
    ("_LEADING", "\n  indented 缩进\n===\n==== not a header"),
    ("_FORMAT", "请把{text}润色成{language}。"),
    ("_LAST", "最后一条，没有换行 — end"),
]
AUTH = "sealed constant failed authentication (altered or sealed under another key)"


def built_tools():
    """(tool, build folder) of every build under build/, the one that made this package first."""
    given = os.environ.get("VOXTREL_SEAL_TOOL")
    tools = [pathlib.Path(given)] if given else sorted(
        ROOT.glob("build/*/tools/voxtrel_seal"), key=lambda p: -p.stat().st_mtime)

    def made_this_package(tool):
        key_file = tool.parent.parent / "voxtrel_asset_key"
        return key_file.exists() and key_file.read_text().strip() == _sealring.KEY.hex()

    return sorted(((t, t.parent.parent) for t in tools), key=lambda tb: not made_this_package(tb[0]))


def seal_tool():
    """A built sealing tool (the tests hand it the key, so any build's tool will do)."""
    tools = built_tools()
    if not tools:
        pytest.skip("no built sealing tool under build/*/tools (set VOXTREL_SEAL_TOOL)")
    return tools[0][0]


def run_seal(tmp_path, text, key=None, ns="t"):
    """Runs the tool on `text` (str or bytes); returns (process, blobs or None)."""
    src = tmp_path / "sealed.txt"
    src.write_bytes(text.encode() if isinstance(text, str) else text)
    key_file = tmp_path / "key"
    key_file.write_text((key or _sealring.KEY).hex() + "\n")
    hpp, cpp = tmp_path / f"{ns}.hpp", tmp_path / f"{ns}.cpp"
    for p in (hpp, cpp):
        p.unlink(missing_ok=True)
    proc = subprocess.run(
        [seal_tool(), "--key-file", key_file, "--namespace", ns, "--input", src,
         "--header", hpp, "--source", cpp],
        capture_output=True, text=True)
    if proc.returncode != 0:
        assert not hpp.exists() and not cpp.exists(), "a failed run must write no output"
        return proc, None
    return proc, parse_generated(cpp.read_text())


def parse_generated(source):
    blobs = []
    for pieces, size in re.findall(r'std::string_view\(((?:"[^"]*"\s*)+), (\d+)\)', source):
        data = bytes(int(o, 8) for o in re.findall(r"\\([0-7]{3})", pieces))
        assert len(data) == int(size)
        blobs.append(data)
    return blobs


# --- round trip through the build ------------------------------------------------------------

def test_fixture_round_trip():
    names = tuple(n for n, _ in FIXTURE)
    texts = [t for _, t in FIXTURE]
    assert fixture.NAMES == names
    sealed = fixture._VOXTREL_SEALED
    assert type(sealed) is tuple and len(sealed) == len(FIXTURE)
    assert all(type(b) is bytes and b.startswith(b"VXS1") for b in sealed)
    assert [assets._voxtrel_s(b) for b in sealed] == texts
    assert fixture.open_all() == texts
    assert [fixture.open_one(i) for i in range(len(texts))] == texts
    # bytearray and memoryview are read like bytes
    assert assets._voxtrel_s(bytearray(sealed[0])) == texts[0]
    assert assets._voxtrel_s(memoryview(sealed[0])) == texts[0]


def test_built_module_holds_no_plain_text():
    data = pathlib.Path(_core.__file__).read_bytes()
    for _, text in FIXTURE:
        if len(text) > 8:
            assert text.encode() not in data


def test_open_all_looks_up_voxtrel_s_at_the_call(monkeypatch):
    seen = []

    def recorder(blob):
        seen.append(blob)
        return str(len(seen))

    monkeypatch.setattr(assets, "_voxtrel_s", recorder)
    assert fixture.open_all() == [str(i + 1) for i in range(len(FIXTURE))]
    assert seen == list(fixture._VOXTREL_SEALED) and all(type(b) is bytes for b in seen)

    boom = KeyError("the very object")

    def failing(blob):
        raise boom

    monkeypatch.setattr(assets, "_voxtrel_s", failing)
    with pytest.raises(KeyError) as info:
        fixture.open_all()
    assert info.value is boom

    monkeypatch.setattr(assets, "_voxtrel_s", lambda blob: b"not text")
    with pytest.raises(TypeError):
        fixture.open_all()


# --- the sealed.txt rules, through the tool ----------------------------------------------------

@pytest.mark.parametrize("text, expected", [
    ("=== 0 A — r\nx\n=== 1 B — r\ny\n", ["x", "y"]),
    ("=== 0 A — r\nx\n=== 1 B — r\ny", ["x", "y"]),           # no final line break
    ("=== 0 A — r\n=== 1 B — r", ["", ""]),                     # header right after header
    ("=== 0 A — r\n\n=== 1 B — r\n", ["", ""]),                  # one blank line is the break
    ("=== 0 A — r\nx\n\n\n", ["x\n\n"]),                        # only one break is dropped
    ("=== 0 A — r\n  x  \n\ty\t\n", ["  x  \n\ty\t"]),          # white space kept exactly
    ("=== 0 A_1 — role with — dashes\n===x\n", ["===x"]),     # "===" without a space is text
], ids=["basic", "no-final-break", "empty", "blank-line", "extra-breaks", "spaces", "dash-role"])
def test_entry_rules(tmp_path, text, expected):
    proc, blobs = run_seal(tmp_path, text)
    assert proc.returncode == 0, proc.stderr
    assert [assets._voxtrel_s(b) for b in blobs] == expected


@pytest.mark.parametrize("text, message", [
    ("=== 0 A — r\nx\n=== 2 C — r\nz\n", "entry index 2 where 1 was expected"),
    ("=== 1 A — r\nx\n", "entry index 1 where 0 was expected"),
    ("=== 0 A — r\nx\n=== 0 B — r\n", "entry index 0 where 1 was expected"),
    ("=== 0 A — r\n=== 1 A — r\n", "constant name A is used by entries 0 and 1"),
    ("preamble\n=== 0 A — r\n", "text before the first header"),
    ("=== 0 A - r\nx\n", "malformed header"),
    ("=== 0 A — r\n=== x\n", "malformed header"),  # a line opening with "=== " is a header
    ("=== zero A — r\nx\n", "malformed header (index is not a number)"),
    ("=== 0 9A — r\nx\n", "is not an identifier"),
    ("=== 0 A — r\r\nx\r\n", "carriage return"),
    (b"=== 0 A \xe2\x80\x94 r\nok\n\xff\n", "not UTF-8"),
    ("", "no entries"),
])
def test_tool_rejects_bad_files(tmp_path, text, message):
    proc, _ = run_seal(tmp_path, text)
    assert proc.returncode != 0
    assert message in proc.stderr
    assert "sealed.txt" in proc.stderr  # names the file


def test_tool_output_is_deterministic_and_nonces_differ(tmp_path):
    text = "=== 0 A — r\nsame\n=== 1 B — r\nsame\n=== 2 C — r\nother\n"
    _, first = run_seal(tmp_path, text)
    _, again = run_seal(tmp_path, text)
    assert first == again
    nonces = {b[4:16] for b in first}
    assert len(nonces) == 3  # the same text at another index gets another nonce
    assert all(len(b) == 4 + 12 + len(t) + 16 for b, t in zip(first, ["same", "same", "other"]))
    _, other_key = run_seal(tmp_path, text, key=secrets.token_bytes(32))
    assert other_key[0] != first[0]


def test_key_never_in_build_files():
    key_hex = _sealring.KEY.hex()
    builds = [b for _, b in built_tools() if (b / "voxtrel_asset_key").exists()
              and (b / "voxtrel_asset_key").read_text().strip() == key_hex]
    if not builds:
        pytest.skip("the build folder of the loaded package is not under build/")
    build = builds[0]
    for name in ("CMakeCache.txt", "build.ninja", ".ninja_log"):
        p = build / name
        if p.exists():
            assert key_hex not in p.read_text(errors="replace").lower(), name
    key_file = build / "voxtrel_asset_key"
    assert key_file.read_text().strip() == key_hex
    assert key_file.stat().st_mode & 0o077 == 0


# --- damaged blobs ----------------------------------------------------------------------------

def test_damaged_blobs_raise_value_error(tmp_path):
    good = fixture_blob("_PLAIN")
    cases = [
        (b"", "does not start with VXS1"),
        (b"VXS", "does not start with VXS1"),
        (b"VXS2" + good[4:], "does not start with VXS1"),
        (good[4:], "does not start with VXS1"),
        (b"VXS1", "is cut short"),
        (good[:31], "is cut short"),
        (good[:-1], AUTH),
        (good + b"\0", AUTH),
        (good[:16] + good[-16:], AUTH),
    ]
    for blob, message in cases:
        with pytest.raises(ValueError, match=re.escape(message)):
            assets._voxtrel_s(blob)

    # every byte of a short blob (here the empty text: magic, nonce and tag only) matters
    empty = fixture_blob("_EMPTY")
    assert len(empty) == 32 and assets._voxtrel_s(empty) == ""
    for blob in (empty, good):
        for i in range(len(blob)):
            for bit in (0x01, 0x80):
                bad = bytearray(blob)
                bad[i] ^= bit
                with pytest.raises(ValueError, match="does not start with VXS1" if i < 4 else re.escape(AUTH)):
                    assets._voxtrel_s(bad)

    # sealed under another key
    _, blobs = run_seal(tmp_path, "=== 0 A — r\n你好\n", key=secrets.token_bytes(32))
    with pytest.raises(ValueError, match=re.escape(AUTH)):
        assets._voxtrel_s(blobs[0])


def test_seal_error_from_another_module_is_a_value_error():
    good = fixture_blob("_PLAIN")
    assert fixture.open_blob(good) == FIXTURE[0][1]
    with pytest.raises(ValueError, match=re.escape(AUTH)):
        fixture.open_blob(good[:-1] + bytes([good[-1] ^ 1]))
    with pytest.raises(ValueError, match="does not start with VXS1"):
        fixture.open_blob(b"nope")


def test_voxtrel_s_wants_bytes():
    with pytest.raises(TypeError):
        assets._voxtrel_s("VXS1 text")
    with pytest.raises(TypeError):
        assets._voxtrel_s(None)


def test_concurrent_opening_gives_the_same_texts():
    sealed = fixture._VOXTREL_SEALED
    expected = [t for _, t in FIXTURE]
    results, errors = [], []
    start = threading.Barrier(8)

    def work(k):
        try:
            start.wait()
            for _ in range(300):
                if k % 2:
                    results.append([assets._voxtrel_s(b) for b in sealed])
                else:
                    results.append([fixture.open_one(i) for i in range(len(sealed))])
        except BaseException as e:  # reported below
            errors.append(e)

    in_threads(work, args=range(8))
    assert not errors
    assert len(results) == 8 * 300 and all(r == expected for r in results)


# --- read_text --------------------------------------------------------------------------------

def test_read_text(tmp_path):
    p = tmp_path / "常用.txt"
    content = "\ufeff第一行\r\n第二行  \n\n末行"
    p.write_bytes(content.encode("utf-8"))
    assert assets.read_text(p) == content  # os.PathLike: whole text, no newline translation
    assert assets.read_text(str(p)) == content
    assert assets.read_text(os.fsencode(p)) == content
    empty = tmp_path / "empty.txt"
    empty.write_bytes(b"")
    assert assets.read_text(empty) == ""
    big = tmp_path / "big.txt"
    big.write_text("字" * 100_000 + "\n", encoding="utf-8")
    assert assets.read_text(big) == "字" * 100_000 + "\n"


def test_read_text_errors_match_open(tmp_path):
    missing = tmp_path / "missing.txt"
    with pytest.raises(FileNotFoundError) as info:
        assets.read_text(missing)
    assert info.value.errno == errno.ENOENT and info.value.filename == str(missing)
    assert info.value.strerror == os.strerror(errno.ENOENT)

    with pytest.raises(IsADirectoryError) as info:
        assets.read_text(tmp_path)
    assert info.value.filename == str(tmp_path)

    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"ok \xe4\xbd then")
    with pytest.raises(UnicodeDecodeError) as info:
        assets.read_text(bad)
    with pytest.raises(UnicodeDecodeError) as ref:
        bad.read_bytes().decode("utf-8")
    assert str(info.value) == str(ref.value)

    with pytest.raises(ValueError, match="embedded null byte"):
        assets.read_text("a\0b")
    with pytest.raises(TypeError):
        assets.read_text(3)


# --- the asset key and usage modules ----------------------------------------------------------

def test_sealring_holds_the_key_only():
    assert type(_sealring.KEY) is bytes and len(_sealring.KEY) == 32
    assert [n for n in dir(_sealring) if not (n.startswith("__") and n.endswith("__"))] == ["KEY"]


def test_sealring_imports_nothing():
    code = (
        "import sys, voxtrel; before = set(sys.modules); import voxtrel._sealring; "
        "print(sorted(set(sys.modules) - before))"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                         env={**os.environ, "PYTHONPATH": str(pathlib.Path(voxtrel.__file__).parent.parent)})
    assert out.stdout.strip() == "['voxtrel._sealring']"


def test_usage_fast_suffix():
    assert usage.FAST_SUFFIX == "@fast"
    assert "gpt-mini" + usage.FAST_SUFFIX == "gpt-mini@fast"


# --- the key setting (the configure-time script) ----------------------------------------------

def run_key_script(tmp_path, env_key=None):
    env = {k: v for k, v in os.environ.items() if k != "VOXTREL_ASSET_KEY"}
    if env_key is not None:
        env["VOXTREL_ASSET_KEY"] = env_key
    return subprocess.run(
        [sys.executable, ROOT / "cmake" / "voxtrel_key.py", tmp_path / "key", tmp_path / "key.cpp"],
        capture_output=True, text=True, env=env)


def test_key_setting(tmp_path):
    drawn = run_key_script(tmp_path)
    assert drawn.returncode == 0 and "drawn at random" in drawn.stdout
    key = (tmp_path / "key").read_text().strip()
    assert re.fullmatch(r"[0-9a-f]{64}", key)
    for name in ("key", "key.cpp"):
        assert (tmp_path / name).stat().st_mode & 0o777 == 0o600
    assert key not in drawn.stdout + drawn.stderr
    source = (tmp_path / "key.cpp").read_text()
    assert f"0x{key[:2]}, 0x{key[2:4]}" in source

    kept = run_key_script(tmp_path)
    assert "kept" in kept.stdout and (tmp_path / "key").read_text().strip() == key

    given = "AB" * 32
    set_by_env = run_key_script(tmp_path, given)
    assert set_by_env.returncode == 0 and (tmp_path / "key").read_text().strip() == given.lower()

    for bad in ("ab" * 31, "ab" * 33, "zz" * 32, given + "\n" + given):
        proc = run_key_script(tmp_path, bad)
        assert proc.returncode != 0 and "64 hexadecimal digits" in proc.stderr
        assert bad.strip() not in proc.stderr

"""The opener as a real process, in a real bundle: the inner application's executable is the
real launcher, and its interpreter a fake main program (written at test time) that holds the
lock, serves the control socket, records every command and posts the ".quitting" notice on a
private session bus when it quits. Menu, Dock menu and reopen requests reach the opener through
its instance socket."""

import json
import os
import plistlib
import shutil
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import pytest

from shell_helpers import DATA, SHELL_DIR, TEST_DIR, program, wait_for

FAKE_MAIN = r"""#!{python} -I
import fcntl, json, os, plistlib, signal, socket, subprocess, sys
d = os.environ["FAKE_DIR"]
app = os.environ.get("VOXTREL_APP", "")
data = os.path.join(os.environ["HOME"], "Library/Application Support/Voxtrel")
try:
    plan = json.load(open(os.path.join(d, "plan.json")))
except FileNotFoundError:
    plan = {{}}
info = plistlib.load(open(os.path.join(app, "Contents/Info.plist"), "rb"))
version = info["CFBundleShortVersionString"]

def record(*words):
    with open(os.path.join(d, "events"), "a") as f:
        f.write(" ".join([str(os.getpid()), app] + list(words)) + "\n")

lock = os.open(os.path.join(data, "voxtrel.lock"), os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(lock, fcntl.LOCK_EX)
path = os.path.join(data, "control.sock")
try:
    os.unlink(path)
except FileNotFoundError:
    pass
srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
srv.bind(path)
srv.listen(8)
record("start", version)

def quit_now(*_):
    if plan.get("notice", True):
        subprocess.run(["dbus-send", "--session", "--type=signal", "/",
                        info["CFBundleIdentifier"] + ".quitting", "string:" + app])
    record("exit")
    os.unlink(path)
    os._exit(0)

signal.signal(signal.SIGTERM, quit_now)
while True:
    conn, _ = srv.accept()
    req = b""
    while not req.endswith(b"\n"):
        chunk = conn.recv(4096)
        if not chunk:
            break
        req += chunk
    cmd = json.loads(req)["cmd"]
    record("cmd", cmd)
    reply = {{"ok": True, "version": version}} if cmd == "status" else {{"ok": True}}
    conn.sendall(json.dumps(reply).encode())
    conn.close()
    if cmd == "quit":
        quit_now()
"""


def load_plist(name):
    with open(SHELL_DIR / "bundle" / name, "rb") as f:
        return plistlib.load(f)


def write_plist(path, base, version):
    info = load_plist(base)
    info["CFBundleShortVersionString"] = version
    with open(path, "wb") as f:
        plistlib.dump(info, f)


def make_inner(inner, version):
    c = inner / "Contents"
    (c / "MacOS").mkdir(parents=True)
    write_plist(c / "Info.plist", "Inner-Info.plist", version)
    shutil.copy2(program("launcher"), c / "MacOS/Voxtrel")
    py = c / "Resources/python/bin/python3"
    py.parent.mkdir(parents=True)
    py.write_text(FAKE_MAIN.format(python=sys.executable))
    py.chmod(0o755)
    (c / "Resources/app/voxtrel").mkdir(parents=True)
    (c / "Resources/app/voxtrel/__main__.py").write_text("")
    return inner


def make_bundle(root, version="1.0.0", inner_version=None):
    outer = Path(root) / "Voxtrel.app"
    c = outer / "Contents"
    (c / "MacOS").mkdir(parents=True)
    write_plist(c / "Info.plist", "Info.plist", version)
    shutil.copy2(program("opener"), c / "MacOS/Voxtrel")
    make_inner(c / "Library/Voxtrel.app", inner_version or version)
    return outer


class Rig:
    def __init__(self, home, tmp, bus):
        self.home, self.tmp, self.bus = Path(home), Path(tmp), bus
        self.fake_dir = self.tmp / "fake"
        self.fake_dir.mkdir()
        self.data = self.home / DATA
        self.procs = []
        self.inner_id = load_plist("Inner-Info.plist")["CFBundleIdentifier"]

    def env(self):
        return {"HOME": str(self.home), "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "FAKE_DIR": str(self.fake_dir), "DBUS_SESSION_BUS_ADDRESS": self.bus}

    def plan(self, **plan):
        (self.fake_dir / "plan.json").write_text(json.dumps(plan))

    # -- the opener
    def open(self, bundle, *args):
        out = open(self.tmp / f"opener-{len(self.procs)}.out", "wb")
        err = open(self.tmp / f"opener-{len(self.procs)}.err", "wb")
        p = subprocess.Popen([str(bundle / "Contents/MacOS/Voxtrel"), *args], env=self.env(),
                             stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        p.out_path, p.err_path = out.name, err.name
        self.procs.append(p)
        return p

    def ask(self, pid, line):
        """One request on the opener's instance socket; its answer."""
        path = self.data / f"opener-{pid}.sock"
        assert wait_for(path.exists), f"no instance socket for {pid}"
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(10)
            s.connect(str(path))
            s.sendall(line.encode() + b"\n")
            return s.recv(256).decode()

    def openers(self):
        return sorted(int(p.name[7:-5]) for p in self.data.glob("opener-*.sock"))

    # -- copies of the inner application
    def start_copy(self, inner):
        """Starts an inner application directly (as the user would) and waits until it holds the lock."""
        n = len(self.starts())
        subprocess.Popen([str(inner / "Contents/MacOS/Voxtrel")], env=self.env(), start_new_session=True,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert wait_for(lambda: len(self.starts()) > n, 10)
        return self.starts()[-1]

    def events(self):
        p = self.fake_dir / "events"
        return [l.split(" ") for l in p.read_text().splitlines()] if p.exists() else []

    def starts(self):
        return [e for e in self.events() if e[2] == "start"]

    def commands(self, app=None):
        return [e[3] for e in self.events() if e[2] == "cmd" and (app is None or e[1] == str(app))]

    def exits(self):
        return [e for e in self.events() if e[2] == "exit"]

    def kill_copy(self, start):
        """Ends a copy without any notice: its launcher and interpreter at once."""
        pid = int(start[0])
        os.killpg(os.getpgid(pid), signal.SIGKILL)
        assert wait_for(lambda: not Path(f"/proc/{pid}").exists() or
                        Path(f"/proc/{pid}/stat").read_text().split(") ")[1].startswith("Z"), 5)

    def stop_copy(self, start):
        """Asks a copy to quit as its user would: SIGTERM to its launcher."""
        os.kill(os.getpgid(int(start[0])), signal.SIGTERM)

    def post(self, member, *args):
        subprocess.run(["dbus-send", "--session", "--type=signal", "/", f"{self.inner_id}.{member}", *args],
                       env=self.env(), check=True)

    def cleanup(self):
        for e in self.starts():
            try:
                os.killpg(os.getpgid(int(e[0])), signal.SIGKILL)
            except ProcessLookupError:
                pass
        for pid in self.openers():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait(5)


@pytest.fixture(scope="session")
def session_bus():
    """A private session bus for the whole run, as dbus-run-session would give."""
    if shutil.which("dbus-daemon") is None or shutil.which("dbus-send") is None:
        pytest.skip("dbus-daemon is not installed")
    r, w = os.pipe()
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={w}"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        address = f.readline().strip()
    assert address, "dbus-daemon did not start"
    yield address
    proc.terminate()
    proc.wait(5)


@pytest.fixture
def rig(home, tmp_path, session_bus):
    r = Rig(home, tmp_path, session_bus)
    yield r
    r.cleanup()


def exited(p, within):
    try:
        return p.wait(within)
    except subprocess.TimeoutExpired:
        return None


def stays(p, seconds):
    time.sleep(seconds)
    return p.poll() is None


# ---- start-up --------------------------------------------------------------------------------

def test_attach_with_nothing_running_quits_at_once(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    p = rig.open(bundle, "--attach")
    assert exited(p, 5) == 0
    assert rig.events() == []
    assert rig.openers() == []  # its instance socket went with it


def test_launches_and_quits_from_its_menu(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    inner = bundle / "Contents/Library/Voxtrel.app"
    p = rig.open(bundle)
    assert wait_for(lambda: rig.starts(), 10)
    assert rig.starts()[0][1] == str(inner)
    assert rig.ask(p.pid, "dock 设置…") == "ok\n"
    assert rig.ask(p.pid, "menu 检查更新…") == "ok\n"
    assert rig.ask(p.pid, "menu 帮助") == "error: no such menu item\n"
    assert rig.ask(p.pid, "dock 退出Voxtrel") == "error: no such menu item\n"
    assert rig.ask(p.pid, "launch /bin/sh") == "error: unknown request\n"
    assert wait_for(lambda: len(rig.commands()) == 2)
    # Quitting the opener quits its inner application first, and waits for it.
    assert rig.ask(p.pid, "menu 退出Voxtrel") == "ok\n"
    assert exited(p, 8) == 0
    assert rig.commands() == ["show_settings", "check_updates_ui", "quit"]
    assert len(rig.exits()) == 1


def test_own_copy_of_the_same_version(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    inner = bundle / "Contents/Library/Voxtrel.app"
    copy = rig.start_copy(inner)
    p = rig.open(bundle)
    assert wait_for(lambda: len(rig.commands()) == 2, 5)
    assert rig.commands() == ["status", "show_settings"]
    assert stays(p, 1.5)
    # It quits when its inner application posts its notice (well before the two seconds after
    # which a copy gone without a notice ends it), without asking it to quit.
    rig.stop_copy(copy)
    assert exited(p, 1.8) == 0
    assert rig.commands() == ["status", "show_settings"]
    assert len(rig.starts()) == 1


def test_own_copy_of_another_version_is_relaunched(rig, tmp_path):
    bundle = make_bundle(tmp_path, version="2.0.0", inner_version="1.0.0")
    inner = bundle / "Contents/Library/Voxtrel.app"
    rig.start_copy(inner)
    # The new inner application on disk carries the new version.
    write_plist(inner / "Contents/Info.plist", "Inner-Info.plist", "2.0.0")
    p = rig.open(bundle, "--attach")
    assert wait_for(lambda: len(rig.starts()) == 2, 10)
    assert [s[3] for s in rig.starts()] == ["1.0.0", "2.0.0"]
    assert rig.commands() == ["status", "quit"]
    # The old copy's quitting notice does not end the opener, which watches the new copy.
    assert stays(p, 2.5)
    assert "被替换的旧副本" in Path(p.err_path).read_text()
    assert rig.ask(p.pid, "menu 退出Voxtrel") == "ok\n"
    assert exited(p, 8) == 0


def test_attach_watches_and_quits_after_the_copy_dies_without_notice(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    copy = rig.start_copy(bundle / "Contents/Library/Voxtrel.app")
    p = rig.open(bundle, "--attach")
    assert wait_for(lambda: rig.commands() == ["status"], 5)
    assert stays(p, 1.2)
    gone = time.monotonic()
    rig.kill_copy(copy)
    assert exited(p, 10) == 0
    took = time.monotonic() - gone
    assert 2 <= took <= 6, took  # 2 to 3 s after the first tick that found it gone (and room for a loaded machine)
    assert rig.commands() == ["status"]


def make_foreign(tmp_path):
    return make_inner(tmp_path / "elsewhere/Voxtrel.app", "1.0.0")


def test_foreign_copy_is_replaced_when_not_installed(rig, tmp_path):
    bundle = make_bundle(tmp_path / "Downloads")
    foreign = make_foreign(tmp_path)
    rig.start_copy(foreign)
    p = rig.open(bundle)
    assert wait_for(lambda: len(rig.starts()) == 2, 10)
    assert rig.commands(foreign) == ["quit"]
    assert rig.starts()[1][1] == str(bundle / "Contents/Library/Voxtrel.app")
    assert p.poll() is None


def test_foreign_copy_is_handed_over_to_when_installed(rig, tmp_path):
    bundle = make_bundle(rig.home / "Applications")
    foreign = make_foreign(tmp_path)
    rig.start_copy(foreign)
    p = rig.open(bundle)
    assert exited(p, 5) == 0
    assert rig.commands(foreign) == ["show_settings"]
    assert len(rig.starts()) == 1


def test_foreign_copy_taking_the_lock_while_watching(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    p = rig.open(bundle)
    assert wait_for(lambda: rig.starts(), 10)
    rig.kill_copy(rig.starts()[0])
    foreign = make_foreign(tmp_path)
    rig.start_copy(foreign)
    assert exited(p, 4) == 0
    assert rig.commands() == []  # no settings request, no quit


# ---- the quitting notice ---------------------------------------------------------------------

def test_quitting_notices_that_are_not_believed(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    inner = bundle / "Contents/Library/Voxtrel.app"
    rig.start_copy(inner)
    p = rig.open(bundle, "--attach")
    assert wait_for(lambda: rig.commands() == ["status"], 5)
    # From another path, and with no object: ignored.
    rig.post("quitting", f"string:{bundle}")
    rig.post("quitting", "int32:3")
    rig.post("quitting")
    # From our own path while the lock stays held: ignored once the lock has been polled.
    rig.post("quitting", f"string:{inner}/Contents/..")
    assert wait_for(lambda: "仍持有锁" in Path(p.err_path).read_text(), 10)
    assert stays(p, 0.5)
    err = Path(p.err_path).read_text()
    assert err.count("仍持有锁") == 1, err
    assert rig.commands() == ["status"]


# ---- reopen ----------------------------------------------------------------------------------

def test_reopen_after_a_new_version_on_disk(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    p = rig.open(bundle)
    assert wait_for(lambda: rig.starts(), 10)
    # The same version: the running copy shows its settings.
    assert rig.ask(p.pid, "reopen") == "ok\n"
    assert wait_for(lambda: rig.commands() == ["show_settings"])
    # An Info.plist that cannot be read is no new version.
    info = bundle / "Contents/Info.plist"
    good = info.read_bytes()
    info.write_bytes(good[: len(good) // 2])
    assert rig.ask(p.pid, "reopen") == "ok\n"
    assert wait_for(lambda: rig.commands() == ["show_settings"] * 2)
    assert p.poll() is None
    # A new version: the inner application is asked to quit, and a new opener starts from the
    # bundle while this one quits.
    write_plist(info, "Info.plist", "1.1.0")
    assert rig.ask(p.pid, "reopen") == "ok\n"
    assert exited(p, 8) == 0
    assert rig.commands() == ["show_settings"] * 2 + ["quit"]
    assert wait_for(lambda: len(rig.starts()) == 2, 10)  # the new opener launched it again
    [new] = rig.openers()
    assert new != p.pid
    assert rig.ask(new, "menu 退出Voxtrel") == "ok\n"
    assert wait_for(lambda: rig.openers() == [], 8)
    assert rig.commands()[-1] == "quit"


# ---- about, and peers that go away -----------------------------------------------------------

def test_about_and_closed_peers(rig, tmp_path):
    bundle = make_bundle(tmp_path, version="3.1.4")
    p = rig.open(bundle)
    assert wait_for(lambda: rig.starts(), 10)
    rig.post("showAbout")
    assert rig.ask(p.pid, "menu 关于Voxtrel") == "ok\n"
    year = time.localtime().tm_year
    assert wait_for(lambda: Path(p.out_path).read_text().count("版本 3.1.4") == 2)
    assert f"© {year} Voxtrel" in Path(p.out_path).read_text()
    # A client that leaves before the answer never ends the opener.
    for _ in range(3):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
            s.connect(str(rig.data / f"opener-{p.pid}.sock"))
            s.sendall(b"menu \xe5\x85\xb3\xe4\xba\x8eVoxtrel\n")
    assert rig.ask(p.pid, "dock 设置…") == "ok\n"
    assert p.poll() is None


def test_about_on_a_closed_output(rig, tmp_path):
    bundle = make_bundle(tmp_path)
    r, w = os.pipe()
    p = subprocess.Popen([str(bundle / "Contents/MacOS/Voxtrel")], env=rig.env(), stdin=subprocess.DEVNULL,
                         stdout=w, stderr=subprocess.DEVNULL)
    rig.procs.append(p)
    os.close(w)
    os.close(r)
    assert wait_for(lambda: rig.starts(), 10)
    rig.post("showAbout")
    assert rig.ask(p.pid, "menu 关于Voxtrel") == "ok\n"
    assert rig.ask(p.pid, "dock 设置…") == "ok\n"
    assert p.poll() is None


# ---- quarantine ------------------------------------------------------------------------------

QUARANTINE = "user.com.apple.quarantine"


def quarantined(root):
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        for name in [""] + dirnames + filenames:
            path = os.path.join(dirpath, name) if name else dirpath
            try:
                if QUARANTINE in os.listxattr(path, follow_symlinks=False):
                    out.append(os.path.relpath(path, root))
            except OSError:
                pass
    return sorted(set(out))


def mark(root):
    """Marks every folder and file (Linux keeps user attributes off symbolic links)."""
    for dirpath, dirnames, filenames in os.walk(root):
        for path in [dirpath] + [os.path.join(dirpath, n) for n in filenames]:
            if os.path.islink(path):
                continue
            os.setxattr(path, QUARANTINE, b"0083;00000000;Safari;", follow_symlinks=False)


def seal(bundle, key=None):
    tool = TEST_DIR / "bundle-seal"
    if not tool.exists():
        pytest.skip(f"{tool} is not built")
    cmd = [str(tool), "sign", *(["--key", str(key)] if key else []), str(bundle)]
    subprocess.run(cmd, check=True)


@pytest.mark.parametrize("change", [None, "changed", "added", "missing", "foreign key"])
def test_quarantine(rig, tmp_path, change):
    bundle = make_bundle(tmp_path)
    inner = bundle / "Contents/Library/Voxtrel.app"
    os.symlink("python/bin/python3", inner / "Contents/Resources/link")
    (inner / "Contents/Resources/notes.txt").write_text("说明\n")
    key = None
    if change == "foreign key":
        key = tmp_path / "other.pem"
        subprocess.run([str(TEST_DIR / "bundle-seal"), "keygen", str(key)], check=True)
    seal(inner, key)
    mark(inner)
    before = quarantined(inner)
    assert "." in before and "Contents/MacOS/Voxtrel" in before
    if change == "changed":
        (inner / "Contents/Resources/app/voxtrel/__main__.py").write_text("import os\n")
    elif change == "added":
        (inner / "Contents/Resources/app/voxtrel/extra.py").write_text("")
    elif change == "missing":
        (inner / "Contents/Resources/notes.txt").unlink()
        before.remove("Contents/Resources/notes.txt")
    p = rig.open(bundle)
    # The launch goes on in every case.
    assert wait_for(lambda: rig.starts(), 10)
    assert quarantined(inner) == ([] if change is None else before)
    assert p.poll() is None


def test_without_a_session_bus(rig, tmp_path):
    """No bus to hear notices on: said once, and the opener goes on without them."""
    bundle = make_bundle(tmp_path)
    env = rig.env()
    del env["DBUS_SESSION_BUS_ADDRESS"]
    err = tmp_path / "err"
    with open(err, "wb") as e:
        p = subprocess.Popen([str(bundle / "Contents/MacOS/Voxtrel")], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=e)
    rig.procs.append(p)
    assert wait_for(lambda: rig.starts(), 10)
    assert rig.ask(p.pid, "menu 退出Voxtrel") == "ok\n"
    assert exited(p, 8) == 0
    assert rig.commands() == ["quit"]
    assert err.read_text().count("会话总线") == 1


def test_outside_a_bundle(tmp_path):
    exe = tmp_path / "opener"
    shutil.copy2(program("opener"), exe)
    p = subprocess.run([str(exe)], env={"HOME": str(tmp_path)}, capture_output=True, timeout=10)
    assert p.returncode == 1
    assert "应用包" in p.stderr.decode()

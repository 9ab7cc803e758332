"""The launcher as a real process: a fake interpreter (written at test time) records the
argument vector, working folder and environment it was started with and exits as each test's
plan says; a lock-holding process and a control-socket server stand in for a running copy."""

import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import time
from pathlib import Path

import pytest

from shell_helpers import DATA, SHELL_DIR, TEST_DIR, ControlServer, program, wait_for

ENV_KEYS = ["PYTHONUNBUFFERED", "VOXTREL_LAUNCHED", "PYTHONNOUSERSITE", "PYTHONDONTWRITEBYTECODE",
            "PYTHONPATH", "PYTHONHOME", "VOXTREL_HELPER", "VOXTREL_APP", "KEEP_ME"]

FAKE_INTERPRETER = r"""#!{python} -I
import json, os, signal, sys, time
d = os.environ["FAKE_DIR"]
n = len([f for f in os.listdir(d) if f.startswith("run-")])
plan = json.load(open(os.path.join(d, "plan.json")))
step = plan[min(n, len(plan) - 1)]
rec = {{"argv": sys.argv, "cwd": os.getcwd(), "pid": os.getpid(),
        "env": {{k: os.environ.get(k) for k in {keys!r}}}}}
def on_signal(signo, frame):
    with open(os.path.join(d, "signal-%d" % n), "w") as f:
        f.write(str(signo))
    signal.signal(signo, signal.SIG_DFL)
    os.kill(os.getpid(), signo)
signal.signal(signal.SIGTERM, on_signal)
with open(os.path.join(d, ".tmp"), "w") as f:
    json.dump(rec, f)
os.rename(os.path.join(d, ".tmp"), os.path.join(d, "run-%d" % n))
print("[fake] run %d" % n, flush=True)
if step.get("hang"):
    while True:
        time.sleep(1)
sys.exit(step["exit"])
"""

LOG = "Library/Logs/Voxtrel/voxtrel.log"


class Rig:
    def __init__(self, home, tmp):
        self.home = Path(home)
        self.fake_dir = Path(tmp) / "fake"
        self.fake_dir.mkdir()
        self.workdir = self.home / "Projects/Voxtrel"
        self.launcher = program("launcher")
        self.plan([{"exit": 0}])

    def plan(self, steps):
        (self.fake_dir / "plan.json").write_text(json.dumps(steps))

    def write_fake(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(FAKE_INTERPRETER.format(python=sys.executable, keys=ENV_KEYS))
        path.chmod(0o755)
        return path

    def dev_checkout(self):
        return self.write_fake(self.workdir / ".venv/bin/python")

    def env(self, **extra):
        env = {"HOME": str(self.home), "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "FAKE_DIR": str(self.fake_dir)}
        env.update(extra)
        return env

    def start(self, *args, exe=None, env=None, **kw):
        return subprocess.Popen([str(exe or self.launcher), *args], env=env or self.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)

    def run(self, *args, timeout=30, **kw):
        p = self.start(*args, **kw)
        p.wait(timeout)
        return p.returncode

    def runs(self):
        out = []
        i = 0
        while (self.fake_dir / f"run-{i}").exists():
            out.append(json.loads((self.fake_dir / f"run-{i}").read_text()))
            i += 1
        return out

    def log(self):
        p = self.home / LOG
        return p.read_text() if p.exists() else ""

    def log_lines(self):
        return [l for l in self.log().splitlines() if l.startswith("[launcher]")]

    def conf(self, text, mode=0o600):
        p = self.home / DATA / "launcher.conf"
        p.write_text(text)
        p.chmod(mode)
        return p


@pytest.fixture
def rig(home, tmp_path):
    return Rig(home, tmp_path)


def make_bundle(rig, root, python=True, entry=True):
    contents = Path(root) / "Voxtrel.app/Contents"
    (contents / "MacOS").mkdir(parents=True)
    exe = contents / "MacOS/Voxtrel"
    shutil.copy2(rig.launcher, exe)
    shutil.copy2(program("keywatch"), contents / "MacOS/keywatch")
    if python:
        rig.write_fake(contents / "Resources/python/bin/python3")
    if entry:
        (contents / "Resources/app/voxtrel").mkdir(parents=True)
        (contents / "Resources/app/voxtrel/__main__.py").write_text("")
    return exe, contents


def test_development_checkout_by_default(rig):
    python = rig.dev_checkout()
    rig.plan([{"exit": 0}])
    env = rig.env(PYTHONPATH="/keep/this", KEEP_ME="yes")
    assert rig.run("one", "-psn_0_4711", "two words", "-psn_", env=env) == 0
    [r] = rig.runs()
    assert r["argv"] == [str(python), "-u", "-m", "voxtrel", "one", "two words"]
    assert r["cwd"] == str(rig.workdir)
    assert r["env"] == {
        "PYTHONUNBUFFERED": "1", "VOXTREL_LAUNCHED": "1", "PYTHONNOUSERSITE": None,
        "PYTHONDONTWRITEBYTECODE": None, "PYTHONPATH": "/keep/this", "PYTHONHOME": None,
        "VOXTREL_HELPER": str(SHELL_DIR / "keywatch"), "VOXTREL_APP": None, "KEEP_ME": "yes"}
    assert rig.log_lines() == []
    assert "[fake] run 0" in rig.log()  # the interpreter's output goes to the log too


def test_at_most_27_arguments_reach_the_main_program(rig):
    rig.dev_checkout()
    args = [f"a{i}" for i in range(40)]
    assert rig.run(*args) == 0
    assert rig.runs()[0]["argv"][4:] == args[:27]


def test_packaged_layout(rig, tmp_path):
    exe, contents = make_bundle(rig, tmp_path / "Applications")
    env = rig.env(PYTHONPATH="/dev/pp", PYTHONHOME="/dev/ph")
    assert rig.run("x", exe=exe, env=env) == 0
    [r] = rig.runs()
    assert r["argv"] == [str(contents / "Resources/python/bin/python3"), "-u", "-m", "voxtrel", "x"]
    assert r["cwd"] == str(contents / "Resources/app")
    assert r["env"] == {
        "PYTHONUNBUFFERED": "1", "VOXTREL_LAUNCHED": "1", "PYTHONNOUSERSITE": "1",
        "PYTHONDONTWRITEBYTECODE": "1", "PYTHONPATH": None, "PYTHONHOME": None,
        "VOXTREL_HELPER": str(contents / "MacOS/keywatch"),
        "VOXTREL_APP": str(contents.parent), "KEEP_ME": None}


@pytest.mark.parametrize("missing", ["python", "entry"])
def test_incomplete_bundle_falls_back_to_the_checkout(rig, tmp_path, missing):
    exe, contents = make_bundle(rig, tmp_path, python=missing != "python", entry=missing != "entry")
    python = rig.dev_checkout()
    (contents / "MacOS/keywatch").chmod(0o644)  # not executable: no helper
    assert rig.run(exe=exe) == 0
    [r] = rig.runs()
    assert r["argv"][0] == str(python)
    assert r["env"]["PYTHONNOUSERSITE"] is None and r["env"]["VOXTREL_HELPER"] is None
    assert r["env"]["VOXTREL_APP"] == str(contents.parent)


def test_conf_overrides_packaged_values_and_is_logged(rig, tmp_path):
    exe, contents = make_bundle(rig, tmp_path)
    other = tmp_path / "other"
    other.mkdir()
    rig.conf("WORKDIR=/nowhere\nWORKDIR=%s  \r\nPYTHON=\nMODULE=app.main\nmodule=x\n PYTHON=/x\n" % other)
    rig.write_fake(other / ".venv/bin/python")
    assert rig.run(exe=exe) == 0
    [r] = rig.runs()
    # An empty PYTHON becomes WORKDIR's .venv interpreter, also in the packaged layout, which
    # still counts as packaged.
    assert r["argv"][:4] == [str(other / ".venv/bin/python"), "-u", "-m", "app.main"]
    assert r["cwd"] == str(other)
    assert r["env"]["PYTHONNOUSERSITE"] == "1"
    assert rig.log_lines() == [
        f"[launcher] 按 launcher.conf 设定 WORKDIR={other}",
        "[launcher] 按 launcher.conf 设定 PYTHON=",
        "[launcher] 按 launcher.conf 设定 MODULE=app.main",
    ]


@pytest.mark.parametrize("kind,reason", [
    ("symlink", "它是符号链接"),
    ("group-writable", "别的用户也能改写它"),
    ("world-writable", "别的用户也能改写它"),
    ("directory", "它不是普通文件"),
    ("other-owner", "它不属于当前用户"),
])
def test_conf_that_others_could_control_is_refused(rig, tmp_path, kind, reason):
    rig.dev_checkout()
    evil = rig.write_fake(tmp_path / "evil/python")
    text = f"PYTHON={evil}\n"
    path = rig.home / DATA / "launcher.conf"
    if kind == "symlink":
        target = tmp_path / "real.conf"
        target.write_text(text)
        target.chmod(0o600)
        path.symlink_to(target)
    elif kind == "directory":
        path.mkdir()
    else:
        rig.conf(text, mode={"group-writable": 0o620, "world-writable": 0o602}.get(kind, 0o600))
        if kind == "other-owner":
            if os.geteuid() != 0:
                pytest.skip("giving a file to another user needs root")
            os.chown(path, 65534, 65534)
    assert rig.run() == 0
    assert rig.runs()[0]["argv"][0] == str(rig.workdir / ".venv/bin/python")
    assert rig.log_lines() == [f"[launcher] 不采用 launcher.conf：{reason}"]


@pytest.mark.parametrize("conf,workdir", [("WORKDIR=\n", ""), ("WORKDIR=/no/such/dir\n", "/no/such/dir")])
def test_workdir_that_cannot_be_entered(rig, conf, workdir):
    rig.conf(conf)
    assert rig.run() == 1
    assert rig.runs() == []
    assert rig.log_lines()[-1] == f"[launcher] 进不了项目目录 {workdir}: No such file or directory"


def test_no_home_is_status_one(rig):
    env = rig.env()
    del env["HOME"]
    assert rig.run(env=env) == 1
    assert rig.runs() == []


@pytest.mark.parametrize("size,rotated", [(5242880, False), (5242881, True)])
def test_log_rotation_and_modes(rig, size, rotated):
    rig.dev_checkout()
    logdir = rig.home / "Library/Logs/Voxtrel"
    if size:
        logdir.mkdir(mode=0o700)
        (logdir / "voxtrel.log").write_bytes(b"x" * size)
        (logdir / "voxtrel.log.old").write_bytes(b"older")
    assert rig.run() == 0
    old = (logdir / "voxtrel.log.old").read_bytes()
    log = (logdir / "voxtrel.log").read_bytes()
    if rotated:
        assert old == b"x" * size and log == b"[fake] run 0\n"
    else:
        assert old == b"older" and log == b"x" * size + b"[fake] run 0\n"


def test_new_log_folder_and_file_are_private(rig):
    rig.dev_checkout()
    os.umask(old := os.umask(0))  # the launcher asks for 0700 and 0600 outright
    try:
        assert rig.run() == 0
    finally:
        os.umask(old)
    logdir = rig.home / "Library/Logs/Voxtrel"
    assert stat.S_IMODE(logdir.stat().st_mode) == 0o700
    assert stat.S_IMODE((logdir / "voxtrel.log").stat().st_mode) == 0o600


def test_second_start_hands_over_without_touching_the_running_log(rig, lock_holder, control_server):
    rig.dev_checkout()
    logdir = rig.home / "Library/Logs/Voxtrel"
    logdir.mkdir(mode=0o700)
    big = b"y" * 5242881
    (logdir / "voxtrel.log").write_bytes(big)
    lock_holder()
    server = control_server(reply=b'{"ok": true}')
    assert rig.run() == 0
    assert rig.runs() == []
    assert server.requests == [b'{"cmd": "show_settings", "params": {}}\n']
    # The running copy's log stays where it is: not renamed, only the hand-over line added.
    assert not (logdir / "voxtrel.log.old").exists()
    assert (logdir / "voxtrel.log").read_bytes() == big + "[launcher] 主程序已在运行，转交它打开设置窗口\n".encode()


def test_second_start_without_a_control_socket_still_ends_with_zero(rig, lock_holder):
    rig.dev_checkout()
    lock_holder()
    assert rig.run() == 0
    assert rig.runs() == []
    assert rig.log_lines() == ["[launcher] 主程序已在运行，转交它打开设置窗口"]


def test_hand_over_to_a_peer_that_closed_does_not_kill_the_launcher(rig, lock_holder):
    import socket
    lock_holder()
    path = str(rig.home / DATA / "control.sock")
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    srv.bind(path)
    srv.listen(1)
    srv.settimeout(10)  # a launcher that died before connecting fails the test instead of hanging it
    # After whatever is preloaded already: a sanitizer's runtime must stay first in the list.
    preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), str(TEST_DIR / "connect-delay.so")]))
    env = rig.env(LD_PRELOAD=preload, VOXTREL_TEST_CONNECT_DELAY_MS="400")
    p = rig.start(env=env)
    conn, _ = srv.accept()
    conn.close()
    srv.close()
    assert p.wait(10) == 0, f"launcher ended by signal {-p.returncode}"


@pytest.mark.parametrize("status", [0, 3, 1, 74, 76, 255])
def test_exit_status_is_passed_through(rig, status):
    rig.dev_checkout()
    rig.plan([{"exit": status}])
    assert rig.run() == status
    assert rig.log_lines() == []


def test_restart_requests_are_limited_to_five_a_minute(rig):
    rig.dev_checkout()
    rig.plan([{"exit": 75}] * 6 + [{"exit": 0}])
    t0 = time.monotonic()
    assert rig.run() == 1
    assert len(rig.runs()) == 6  # the first start and five restarts, a second apart
    assert time.monotonic() - t0 >= 5
    assert rig.log_lines() == ["[launcher] 一分钟内重启超过 5 次，放弃"]


def test_outside_kill_is_restarted(rig):
    rig.dev_checkout()
    rig.plan([{"hang": True}, {"exit": 0}])
    p = rig.start()
    assert wait_for(lambda: len(rig.runs()) == 1)
    os.kill(rig.runs()[0]["pid"], signal.SIGKILL)
    assert p.wait(10) == 0
    assert len(rig.runs()) == 2
    assert rig.log_lines() == ["[launcher] 主程序被信号 9 结束，重启"]


@pytest.mark.parametrize("signo", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
def test_termination_is_forwarded_and_ends_with_one(rig, signo):
    rig.dev_checkout()
    rig.plan([{"hang": True}, {"exit": 0}])
    p = rig.start()
    assert wait_for(lambda: len(rig.runs()) == 1)
    time.sleep(0.1)
    p.send_signal(signo)
    assert p.wait(10) == 1
    assert len(rig.runs()) == 1
    if signo == signal.SIGTERM:  # the fake records the SIGTERM it got before dying of it
        assert (rig.fake_dir / "signal-0").read_text() == str(int(signo))
    assert rig.log_lines() == []


def test_termination_during_the_restart_pause_starts_nothing(rig):
    rig.dev_checkout()
    rig.plan([{"exit": 75}, {"exit": 0}])
    p = rig.start()
    assert wait_for(lambda: len(rig.runs()) == 1)
    time.sleep(0.3)  # the fake has exited by now; the launcher sits in its one-second pause
    p.send_signal(signal.SIGTERM)
    assert p.wait(10) == 1
    assert len(rig.runs()) == 1


def test_ignored_sigchld_does_not_turn_a_status_into_success(rig):
    rig.dev_checkout()
    rig.plan([{"exit": 5}])
    p = rig.start(preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
    assert p.wait(10) == 5


@pytest.mark.parametrize("kind,title", [
    ("missing", "Voxtrel没能启动"),
    ("garbage", "Voxtrel只支持 Apple 芯片的 Mac"),
])
def test_interpreter_that_cannot_start_shows_the_alert(rig, kind, title):
    python = rig.workdir / ".venv/bin/python"
    if kind == "garbage":  # an executable the kernel cannot run, as one built for another CPU
        python.parent.mkdir(parents=True)
        python.write_bytes(b"\x7fELF\x02\x01\x01" + b"\0" * 57)
        python.chmod(0o755)
    else:
        rig.workdir.mkdir(parents=True)
    assert rig.run(exe=TEST_DIR / "launcher-alerttest") == 7  # the dialog's own status
    err = "No such file or directory" if kind == "missing" else "Exec format error"
    messages = {
        "Voxtrel没能启动": "自带的运行环境打不开。重新下载安装一次；还不行就把这个情况告诉邀请你的人。",
        "Voxtrel只支持 Apple 芯片的 Mac": "这台 Mac 是 Intel 芯片，装不了这一版。",
    }
    assert rig.log().splitlines() == [
        f"[launcher] 启动 {python} 失败: {err}",
        "[alert] alert-recorder", "[alert] --error", "[alert] --no-markup",
        "[alert] --title", f"[alert] {title}", "[alert] --text", f"[alert] {messages[title]}",
    ]

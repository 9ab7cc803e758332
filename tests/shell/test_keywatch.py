"""keywatch end to end: a virtual X server, key and button events sent through XTest, and the
test standing in for the main program (its parent) on a bound datagram socket."""

import os
import socket
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

import pytest

from shell_helpers import program

# X key codes (evdev rules) of the keys the tests press.
ALT_R, SHIFT_L, CTRL_L, SUPER_L, ESC, KEY_A, KEY_V = 108, 50, 37, 133, 9, 38, 55
NO_PERMISSION = "keywatch: 建不了按键监听，没有监听按键的权限（系统设置 → 隐私与安全性 → 输入监控）\n"


class MainProgram:
    """The parent's side: the datagram socket keywatch reports to."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vxk", dir="/tmp")
        self.path = os.path.join(self.dir, "keys.sock")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(self.path)

    def read(self, quiet=0.3):
        """Every byte that arrives until the socket has been quiet for `quiet` seconds."""
        self.sock.settimeout(quiet)
        out = b""
        while True:
            try:
                out += self.sock.recv(16)
            except TimeoutError:
                return out.decode()

    def close(self):
        self.sock.close()
        for p in (self.path, self.dir):
            try:
                os.unlink(p) if p == self.path else os.rmdir(p)
            except OSError:
                pass


@pytest.fixture
def main_program():
    m = MainProgram()
    yield m
    m.close()


def wait_ready(main, xtest):
    """keywatch says nothing when it is ready: tap Esc until its "e" arrives, then drain."""
    for _ in range(100):
        xtest.tap(ESC)
        if "e" in main.read(0.05):
            main.read(0.2)
            return
    pytest.fail("keywatch never reported Esc")


@pytest.fixture
def keywatch(xserver, xtest, main_program):
    procs = []

    def start(*args, ready=True):
        p = subprocess.Popen([str(program("keywatch")), *args], env=dict(os.environ, DISPLAY=xserver),
                             stderr=subprocess.PIPE, text=True)
        procs.append(p)
        if ready:
            wait_ready(main_program, xtest)
        return p

    yield start
    for p in procs:
        if p.poll() is None:
            p.terminate()
        p.wait(5)


def hold(xtest, *keys):
    for k in keys:
        xtest.key(k, True)


def release(xtest, *keys):
    for k in reversed(keys):
        xtest.key(k, False)


def test_hotkey_hold_with_other_input_and_chord(keywatch, xtest, main_program):
    p = keywatch("61", main_program.path)
    hold(xtest, ALT_R)
    release(xtest, ALT_R)
    assert main_program.read() == "du"
    hold(xtest, ALT_R)
    xtest.click(1)
    xtest.tap(KEY_A)
    xtest.click(3)
    release(xtest, ALT_R)
    assert main_program.read() == "dku"  # one "k" per hold
    hold(xtest, ALT_R, SHIFT_L)  # the chord during a hold
    release(xtest, SHIFT_L)
    hold(xtest, SHIFT_L)
    release(xtest, ALT_R, SHIFT_L)
    assert main_program.read() == "dssu"
    hold(xtest, SHIFT_L, ALT_R)  # the chord held first
    release(xtest, SHIFT_L, ALT_R)
    assert main_program.read() == "dsu"
    p.terminate()
    assert "[keywatch] 别的键 类型 1 来自进程 0" in p.communicate(timeout=5)[1]


def test_press_with_another_modifier_held_is_ignored(keywatch, xtest, main_program):
    keywatch("61", main_program.path)
    hold(xtest, CTRL_L, ALT_R)
    release(xtest, CTRL_L, ALT_R)
    assert main_program.read() == ""
    hold(xtest, ALT_R)
    release(xtest, ALT_R)
    assert main_program.read() == "du"


def test_device_change_brings_the_hotkey_in_line_with_the_keys_held(keywatch, xtest, main_program):
    """Started while the hotkey is already down, keywatch has seen no press; a change of the
    input devices makes it read the keys the server holds, and it reports the hold."""
    hold(xtest, ALT_R)
    try:
        keywatch("61", main_program.path)
        assert main_program.read() == ""
        xtest.add_and_remove_master()
        assert main_program.read() == "d"
    finally:
        release(xtest, ALT_R)
    assert main_program.read() == "u"


def test_esc_and_paste(keywatch, xtest, main_program):
    p = keywatch("61+none", main_program.path, "9", "8")  # paste: Command (Super) + V
    hold(xtest, SUPER_L)
    xtest.tap(KEY_V)
    hold(xtest, SHIFT_L)
    xtest.tap(KEY_V)  # Command and Shift: not exactly the paste modifiers
    release(xtest, SUPER_L, SHIFT_L)
    xtest.tap(KEY_V)
    xtest.tap(ESC)
    assert main_program.read() == "pe"
    p.terminate()
    assert p.communicate(timeout=5)[1].count("[keywatch] Esc 来自进程 0\n") >= 2


def test_full_socket_drops_bytes_and_keywatch_goes_on(keywatch, xtest, main_program):
    p = keywatch("61", main_program.path)
    for _ in range(60):
        xtest.tap(ESC)
    time.sleep(1)  # keywatch has met the full queue by now
    got = main_program.read()
    assert 0 < len(got) < 60 and set(got) == {"e"}
    assert p.poll() is None
    xtest.tap(ESC)
    assert main_program.read() == "e"


def test_parent_socket_gone_ends_with_three(keywatch, xtest, main_program):
    p = keywatch("61", main_program.path)
    main_program.close()
    xtest.tap(ESC)
    assert p.wait(5) == 3


REAPER = textwrap.dedent(r"""
    import ctypes, os, subprocess, sys
    ctypes.CDLL(None).prctl(36, 1)  # PR_SET_CHILD_SUBREAPER: the orphaned keywatch comes to us
    parent = subprocess.Popen(
        [sys.executable, "-c",
         "import subprocess, sys, time; p = subprocess.Popen(sys.argv[1:]); print(p.pid, flush=True); time.sleep(60)",
         *sys.argv[1:]], stdout=subprocess.PIPE, text=True)
    kw = int(parent.stdout.readline())
    print("started", flush=True)
    sys.stdin.readline()
    parent.kill()
    parent.wait()
    _, status = os.waitpid(kw, 0)
    print(os.waitstatus_to_exitcode(status), flush=True)
""")


def test_parent_death_ends_with_three(xserver, xtest, main_program):
    r = subprocess.Popen([sys.executable, "-c", REAPER, str(program("keywatch")), "61", main_program.path],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                         env=dict(os.environ, DISPLAY=xserver))
    assert r.stdout.readline().strip() == "started"
    wait_ready(main_program, xtest)
    t0 = time.monotonic()
    r.stdin.write("go\n")
    r.stdin.flush()
    assert r.stdout.readline().strip() == "3"
    assert time.monotonic() - t0 < 2
    r.wait(5)


def run_once(args, env=None, timeout=5):
    p = subprocess.run([str(program("keywatch")), *args], env=env, capture_output=True, text=True,
                       timeout=timeout)
    return p.returncode, p.stderr


def test_no_display_or_no_server_is_status_two(main_program):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    assert run_once(["61", main_program.path], env=env) == (2, NO_PERMISSION)
    assert run_once(["61", main_program.path], env=dict(env, DISPLAY=":97")) == (2, NO_PERMISSION)


def test_argument_and_socket_errors(main_program):
    usage = "用法: keywatch <keycode>[+<chord>] <socket_path> [paste_keycode paste_mods]\n"
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    assert run_once(["61", main_program.path, "9"], env) == (1, "keywatch: 参数个数不对\n" + usage)
    assert run_once(["57", main_program.path], env)[0] == 1
    assert run_once(["54+54", main_program.path], env)[0] == 1
    missing = "/tmp/no-such-dir-for-keywatch/k.sock"
    assert run_once(["61", missing], env) == (
        1, f"keywatch: 连不上主程序的 socket {missing}: No such file or directory\n")
    # A path of 103 bytes is taken (the run then stops at the missing display), 104 is not.
    d = Path(main_program.dir)
    p103 = str(d / ("s" * (103 - len(str(d)) - 1)))
    s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    s.bind(p103)
    try:
        assert len(p103) == 103
        assert run_once(["61", p103], env)[0] == 2
        p104 = p103 + "x"
        assert run_once(["61", p104], env) == (1, f"keywatch: socket 路径太长（最多 103 字节）: {p104}\n")
    finally:
        s.close()
        os.unlink(p103)

"""The control-socket client and the lock probe of libvoxtrel_control, called through its C
interface, against local servers and lock holders made by each test."""

import ctypes
import os
import socket
import subprocess
import sys
import textwrap
import time

import pytest

from shell_helpers import DATA, ControlServer, TEST_DIR, lock_is_free, program

COMMANDS = {
    "status": b'{"cmd": "status", "params": {}}\n',
    "show_settings": b'{"cmd": "show_settings", "params": {}}\n',
    "quit": b'{"cmd": "quit", "params": {}}\n',
    "check_updates_ui": b'{"cmd": "check_updates_ui", "params": {}}\n',
}


@pytest.fixture(scope="module")
def lib():
    lib = ctypes.CDLL(str(program("libvoxtrel_control.so")))
    lib.send_command.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.copy_running.argtypes = [ctypes.c_char_p]
    lib.reply_version.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p),
                                  ctypes.POINTER(ctypes.c_size_t)]
    return lib


def send(lib, home, line, size=1024):
    buf = ctypes.create_string_buffer(b"\xaa" * (size - 1), size)  # marks what is left untouched
    t0 = time.monotonic()
    ok = lib.send_command(str(home).encode(), line, buf, size)
    return ok, buf.raw, time.monotonic() - t0


def version(lib, reply):
    value = ctypes.c_char_p()
    length = ctypes.c_size_t()
    buf = ctypes.create_string_buffer(reply)
    if not lib.reply_version(buf, ctypes.byref(value), ctypes.byref(length)):
        return None
    start = ctypes.cast(value, ctypes.c_void_p).value - ctypes.addressof(buf)
    return reply[start:start + length.value]


@pytest.mark.parametrize("name", COMMANDS)
def test_each_command_sends_its_exact_line_and_reads_the_reply(lib, home, control_server, name):
    server = control_server(reply=b'{"ok": true, "version": "1.2.3"}')
    ok, buf, _ = send(lib, home, COMMANDS[name])
    assert ok == 1
    assert server.requests == [COMMANDS[name]]
    assert buf.startswith(b'{"ok": true, "version": "1.2.3"}\0')
    assert [len(v) for v in COMMANDS.values()] == [32, 39, 30, 42]


def test_no_socket_fails_at_once_and_leaves_the_buffer(lib, home):
    ok, buf, took = send(lib, home, COMMANDS["status"])
    assert (ok, took < 1) == (0, True)
    assert buf == b"\xaa" * 1023 + b"\0"


def test_nobody_listening_fails_at_once(lib, home):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(str(home / DATA / "control.sock"))  # bound, never listening
    try:
        ok, _, took = send(lib, home, COMMANDS["status"])
    finally:
        s.close()
    assert (ok, took < 1) == (0, True)


def test_server_that_closes_without_answering(lib, home, control_server):
    control_server(reply=None)
    ok, buf, _ = send(lib, home, COMMANDS["quit"])
    assert ok == 0 and buf == b"\xaa" * 1023 + b"\0"


def test_answer_after_more_than_three_seconds_is_no_answer(lib, home, control_server):
    control_server(reply=b'{"version": "9"}', delay=3.5)
    ok, _, took = send(lib, home, COMMANDS["status"])
    assert ok == 0
    assert 2.9 < took < 4.5


def test_long_reply_is_cut_at_what_one_read_returns(lib, home, control_server):
    reply = b'{"pad": "' + b"x" * 1010 + b'", "version": "2.0"}'
    control_server(reply=reply)
    ok, buf, _ = send(lib, home, COMMANDS["status"])
    assert ok == 1
    assert buf[:1024] == reply[:1023] + b"\0"
    assert version(lib, buf[:1023]) is None  # the version lay beyond the 1023 bytes
    # A small buffer takes only size - 1 bytes.
    ok, buf, _ = send(lib, home, COMMANDS["show_settings"], size=8)
    assert ok == 1 and buf == reply[:7] + b"\0"


@pytest.mark.parametrize("reply,expected", [
    (b'{"version": "1.4.0", "ok": true}', b"1.4.0"),
    (b'{"ok":true,"version"  :\n "2"}', b"2"),
    (b'{"version": ""}', b""),
    (b'{"version": "a\\"b"}', b"a\\"),  # an escaped quote ends the value
    # The first quoted "version" is a value here; the colon and quotes after it still lead to 3.
    (b'{"name": "version", "version": "3"}', b"3"),
    (b'{"versions": "3"}', None),
    (b'{"version" "3"}', None),
    (b'{"version": 3}', None),
    (b'{"version": "3', None),
    (b"", None),
])
def test_version_scrape(lib, reply, expected):
    assert version(lib, reply) == expected


def test_socket_path_is_cut_at_103_bytes(lib, home):
    home = home / ("h" * (120 - len(str(home))))
    (home / DATA).mkdir(parents=True)
    full = str(home / DATA / "control.sock")
    assert len(full) > 103
    cut = full[:103]
    os.makedirs(os.path.dirname(cut), exist_ok=True)
    server = ControlServer(cut, reply=b"ok")
    try:
        ok, buf, _ = send(lib, home, COMMANDS["status"])
    finally:
        server.close()
    assert ok == 1 and buf.startswith(b"ok\0")
    assert server.requests == [COMMANDS["status"]]


OTHER_USER_SERVER = textwrap.dedent(r"""
    import os, socket, sys
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(sys.argv[1])
    os.chmod(sys.argv[1], 0o777)
    os.setgid(65534); os.setuid(65534)   # the credentials a client sees are taken at listen()
    s.listen(1)
    print("ready", flush=True)
    s.settimeout(5)
    try:
        c, _ = s.accept()
        c.settimeout(1)
        print(repr(c.recv(100)), flush=True)
    except OSError:
        print("no request", flush=True)
""")


@pytest.mark.skipif(os.geteuid() != 0, reason="making a peer of another user needs root")
def test_peer_of_another_user_gets_no_command(lib, home):
    path = str(home / DATA / "control.sock")
    p = subprocess.Popen([sys.executable, "-c", OTHER_USER_SERVER, path], stdout=subprocess.PIPE, text=True)
    assert p.stdout.readline().strip() == "ready"
    ok, buf, _ = send(lib, home, COMMANDS["quit"])
    out = p.communicate(timeout=10)[0]
    assert ok == 0 and buf == b"\xaa" * 1023 + b"\0"
    assert out.strip() in ("b''", "no request")  # the client closed without sending


SIGPIPE_CLIENT = textwrap.dedent(r"""
    import ctypes, signal, sys
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    lib = ctypes.CDLL(sys.argv[1])
    buf = ctypes.create_string_buffer(64)
    print(lib.send_command(sys.argv[2].encode(), b'{"cmd": "quit", "params": {}}\n', buf, 64), flush=True)
""")


def test_peer_that_closed_its_end_does_not_kill_the_caller(home):
    """The server accepts and closes while the client sits between connect and send (a preloaded
    delay makes that gap certain): the send fails, and no SIGPIPE ends the calling process."""
    path = str(home / DATA / "control.sock")
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    srv.bind(path)
    srv.listen(1)
    srv.settimeout(10)  # a client that died before connecting fails the test instead of hanging it
    # After whatever is preloaded already: a sanitizer's runtime must stay first in the list.
    preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), str(TEST_DIR / "connect-delay.so")]))
    env = dict(os.environ, LD_PRELOAD=preload, VOXTREL_TEST_CONNECT_DELAY_MS="400")
    p = subprocess.Popen([sys.executable, "-c", SIGPIPE_CLIENT, str(program("libvoxtrel_control.so")), str(home)],
                         stdout=subprocess.PIPE, text=True, env=env)
    conn, _ = srv.accept()
    conn.close()
    srv.close()
    out, _ = p.communicate(timeout=10)
    assert p.returncode == 0, f"client ended by signal {-p.returncode}"
    assert out.strip() == "0"


def test_lock_probe(lib, home, lock_holder):
    lock = home / DATA / "voxtrel.lock"
    assert lib.copy_running(str(home).encode()) == 0
    assert not lock.exists()  # never created by the probe
    lock.write_bytes(b"")
    assert lib.copy_running(str(home).encode()) == 0
    assert lock_is_free(lock)  # and left unlocked
    holder = lock_holder()
    assert lib.copy_running(str(home).encode()) == 1
    holder.stdin.close()
    holder.wait(5)
    assert lib.copy_running(str(home).encode()) == 0
    lock.chmod(0o000)
    if os.geteuid() != 0:
        assert lib.copy_running(str(home).encode()) == 0  # unreadable counts as not running

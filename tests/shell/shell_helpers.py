"""What the application-shell tests share: where the built programs are, where the application
keeps its data under a home folder, a control-socket server, and small waits and checks."""

import fcntl
import os
import socket
import threading
import time
from pathlib import Path

import pytest

import voxtrel

SHELL_DIR = Path(os.environ.get("VOXTREL_SHELL_DIR") or Path(voxtrel.__file__).parent.parent / "voxtrel_shell")
TEST_DIR = SHELL_DIR / "test"
DATA = "Library/Application Support/Voxtrel"


def program(name):
    path = SHELL_DIR / name
    if not path.exists():
        pytest.skip(f"{path} is not built")
    return path


def wait_for(pred, timeout=5.0, step=0.01):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(step)
    return pred()


class ControlServer:
    """A control-socket server in a thread: records each request and answers it as told.

    reply: bytes to send (None: close without answering); delay: seconds before answering."""

    def __init__(self, path, reply=b'{"ok": true}', delay=0.0):
        self.path = str(path)
        self.reply, self.delay = reply, delay
        self.requests = []
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(self.path)
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self._stop = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self._stop:
            try:
                conn, _ = self.sock.accept()
            except (TimeoutError, OSError):
                continue
            with conn:
                if self.reply is None:
                    self.requests.append(b"")
                    continue
                conn.settimeout(5)
                data = b""
                try:
                    while not data.endswith(b"\n"):
                        chunk = conn.recv(4096)
                        if not chunk:
                            break
                        data += chunk
                except OSError:
                    pass
                self.requests.append(data)
                time.sleep(self.delay)
                try:
                    conn.sendall(self.reply)
                except OSError:
                    pass

    def close(self):
        self._stop = True
        self.thread.join()
        self.sock.close()
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


def lock_is_free(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        fcntl.flock(fd, fcntl.LOCK_UN)
        return True
    except BlockingIOError:
        return False
    finally:
        os.close(fd)

"""Fixtures of the application-shell tests: a home folder laid out as the application expects, a
fake main program (lock holder and control-socket server), and a virtual X server with XTest for
keywatch. What the tests import by name is in shell_helpers.py."""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pytest

from shell_helpers import DATA, ControlServer


@pytest.fixture
def home():
    """A fresh home folder, short enough that its control socket's path fits an address."""
    h = Path(tempfile.mkdtemp(prefix="vxh", dir="/tmp"))
    (h / DATA).mkdir(parents=True)
    (h / "Library/Logs").mkdir(parents=True)
    yield h
    shutil.rmtree(h, ignore_errors=True)


@pytest.fixture
def control_server(home):
    servers = []

    def make(**kw):
        s = ControlServer(home / DATA / "control.sock", **kw)
        servers.append(s)
        return s

    yield make
    for s in servers:
        s.close()


LOCK_HOLDER = r"""
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""


@pytest.fixture
def lock_holder(home):
    """A separate process holding the application's lock, as the running main program does."""
    procs = []

    def start():
        p = subprocess.Popen([sys.executable, "-c", LOCK_HOLDER, str(home / DATA / "voxtrel.lock")],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert p.stdout.readline().strip() == "held"
        procs.append(p)
        return p

    yield start
    for p in procs:
        p.stdin.close()
        p.wait(5)


# ---- the X server --------------------------------------------------------------------------

class XTest:
    """Key and button events sent through the XTest extension, as a person's would arrive."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in (self.x11.XFlush, self.x11.XSync, self.x11.XCloseDisplay):
            f.argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if f is self.x11.XSync else [])
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A loaded machine can refuse the first connection for a moment: try for a few seconds.
        deadline = time.monotonic() + 5
        self.dpy = self.x11.XOpenDisplay(display.encode())
        while not self.dpy and time.monotonic() < deadline:
            time.sleep(0.1)
            self.dpy = self.x11.XOpenDisplay(display.encode())
        assert self.dpy, f"cannot open display {display}"

    def key(self, keycode, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, keycode, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)

    def tap(self, keycode):
        self.key(keycode, True)
        self.key(keycode, False)

    def click(self, button=1):
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x11.XSync(self.dpy, 0)

    def add_and_remove_master(self, name=b"vxtest"):
        """Adds an input master device and removes it again: a change of the device hierarchy."""
        xi = ctypes.CDLL("libXi.so.6")

        class AddMaster(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("name", ctypes.c_char_p),
                        ("send_core", ctypes.c_int), ("enable", ctypes.c_int)]

        class RemoveMaster(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("deviceid", ctypes.c_int), ("return_mode", ctypes.c_int),
                        ("return_pointer", ctypes.c_int), ("return_keyboard", ctypes.c_int)]

        class DeviceInfo(ctypes.Structure):
            _fields_ = [("deviceid", ctypes.c_int), ("name", ctypes.c_char_p), ("use", ctypes.c_int),
                        ("attachment", ctypes.c_int), ("enabled", ctypes.c_int),
                        ("num_classes", ctypes.c_int), ("classes", ctypes.c_void_p)]

        xi.XIChangeHierarchy.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        xi.XIQueryDevice.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
        xi.XIQueryDevice.restype = ctypes.POINTER(DeviceInfo)
        xi.XIFreeDeviceInfo.argtypes = [ctypes.POINTER(DeviceInfo)]
        add = AddMaster(1, name, 1, 1)  # XIAddMaster
        xi.XIChangeHierarchy(self.dpy, ctypes.byref(add), 1)
        self.x11.XSync(self.dpy, 0)
        n = ctypes.c_int()
        info = xi.XIQueryDevice(self.dpy, 1, ctypes.byref(n))  # XIAllMasterDevices
        ids = [info[i].deviceid for i in range(n.value) if info[i].name.startswith(name) and info[i].use == 1]
        xi.XIFreeDeviceInfo(info)
        assert ids, "the new master pointer was not found"
        remove = RemoveMaster(2, ids[0], 2, 0, 0)  # XIRemoveMaster, XIFloating
        xi.XIChangeHierarchy(self.dpy, ctypes.byref(remove), 1)
        self.x11.XSync(self.dpy, 0)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


@pytest.fixture(scope="session")
def xserver():
    """A virtual X server for the whole session; yields its display name."""
    r, w = os.pipe()
    try:
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0", "640x480x24"],
                                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except FileNotFoundError:
        pytest.skip("Xvfb is not installed")
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            c = f.read(1)
            if not c:
                break
            number += c
    assert number.strip(), "Xvfb did not start"
    yield ":" + number.decode().strip()
    proc.terminate()
    proc.wait(5)


@pytest.fixture
def xtest(xserver):
    x = XTest(xserver)
    yield x
    x.close()

"""Helpers shared by the test folders (importable from any of them: the root conftest.py puts
this folder on sys.path). Per-folder helpers live in modules with their folder's own name, never
in a conftest.py, whose module name every folder shares."""
import os
import subprocess
import sys
import textwrap
import threading
from pathlib import Path

# The checkout: the voxtrel package, tools/, tests/data/.
ROOT = Path(__file__).resolve().parents[1]


def run_python(code, timeout=120):
    """Runs Python code (dedented) in a fresh interpreter that imports voxtrel from this checkout:
    for what happens at import time, which a test process that already imported it cannot see."""
    env = dict(os.environ, PYTHONPATH=str(ROOT) + os.pathsep + os.environ.get("PYTHONPATH", ""))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=env, timeout=timeout)


def in_threads(work, count=8, args=None):
    """Runs work in count threads at once, or work(arg) in one thread per arg when args are
    given, and returns once every thread has ended."""
    threads = ([threading.Thread(target=work) for _ in range(count)] if args is None
               else [threading.Thread(target=work, args=(a,)) for a in args])
    for t in threads:
        t.start()
    for t in threads:
        t.join()

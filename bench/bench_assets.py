"""Cost of opening sealed constants and reading packaged files.

Prints microseconds per call of voxtrel.assets._voxtrel_s for the short and long entries of the
test fixture, of the C++ twin called through the test module, and of read_text for a 100 KB file,
with Python's own bytes.decode / open().read() of the same data as the baseline in the same run.
"""
import os
import tempfile
import threading
import time

from voxtrel import _core, assets

REPEAT = 20_000


def per_call_us(fn, arg, repeat=REPEAT):
    best = float("inf")
    for _ in range(5):
        t = time.perf_counter()
        for _ in range(repeat):
            fn(arg)
        best = min(best, time.perf_counter() - t)
    return best / repeat * 1e6


def main():
    sealed = _core.sealed_fixture._VOXTREL_SEALED
    long_blob = max(sealed, key=len)
    short_blob = min(sealed, key=len)
    plain = assets._voxtrel_s(long_blob).encode()
    print(f"{'operation':<46}{'us/call':>10}")
    print(f"{'_voxtrel_s, empty entry (%d B blob)' % len(short_blob):<46}{per_call_us(assets._voxtrel_s, short_blob):>10.2f}")
    print(f"{'_voxtrel_s, longest entry (%d B blob)' % len(long_blob):<46}{per_call_us(assets._voxtrel_s, long_blob):>10.2f}")
    i = sealed.index(long_blob)
    print(f"{'C++ open_sealed via _core, longest entry':<46}{per_call_us(_core.sealed_fixture.open_one, i):>10.2f}")
    print(f"{'baseline: bytes.decode of its plain text':<46}{per_call_us(bytes.decode, plain):>10.2f}")

    big = ("常用字" * 11_000 + "\n").encode()  # about 100 KB
    with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as f:
        f.write(big)
    try:
        def py_read(p):
            with open(p, encoding="utf-8", newline="") as fh:
                return fh.read()
        print(f"{'read_text, %d KB file' % (len(big) // 1024):<46}{per_call_us(assets.read_text, f.name, 500):>10.2f}")
        print(f"{'baseline: open().read(), same file':<46}{per_call_us(py_read, f.name, 500):>10.2f}")
    finally:
        os.unlink(f.name)

    for threads in (1, 8):
        n = 20_000

        def work():
            for _ in range(n):
                assets._voxtrel_s(long_blob)

        ts = [threading.Thread(target=work) for _ in range(threads)]
        t = time.perf_counter()
        for th in ts:
            th.start()
        for th in ts:
            th.join()
        dt = time.perf_counter() - t
        print(f"{'_voxtrel_s throughput, %d thread(s)' % threads:<46}{threads * n / dt / 1e3:>9.0f}k/s")


if __name__ == "__main__":
    main()

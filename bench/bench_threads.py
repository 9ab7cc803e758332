"""Thread scaling of short calls: total throughput at 1, 2, 4 and 8 threads.

Each workload is a short call the engine makes many times (clean and normalize on a
600-character text, Regex.sub, lazy_pinyin, word_spans). Every thread runs the same number of
calls; the figure is calls per second over all threads, and the speed-up over one thread. A call
that releases the GIL for its work and shares nothing scales with the cores it gets; a lock, an
allocation hot spot or work done under the GIL shows as a flat or falling row.

What was found: the short calls released the GIL for a few microseconds of work, and taking it
back while seven other threads wanted it cost more than the work, so eight threads together ran
at a fifth to a half of one thread's rate (the C++ work alone, run without the GIL, scales).
Short calls now keep the GIL, as Python's own re does, and their total rate stays near one
thread's however many threads call them (0.5-1.1x on a busy eight-core machine, where it had
fallen to 0.2x; Python's re.sub gives 0.8x there); calls on texts of kReleaseMin (2,048)
characters or more release it, and scale as far as the part that must build Python objects under
the GIL allows (the result lists of lazy_pinyin and word_spans are most of it). Fixed inputs; run on an otherwise idle machine.  Run:  PYTHONPATH=. python3 bench/bench_threads.py [--quick]
"""
import sys
import threading
import time

from voxtrel import _core
from voxtrel import hanwords
from voxtrel.polish import refiner

SENTENCE = "嗯，今天我们讨论一下项目的进度，然后 deadline 是下周五，OK 吗？"
TEXT_600 = (SENTENCE * 20)[:600]
TEXT_6000 = (SENTENCE * 200)[:6000]
TEXT_3000 = (SENTENCE * 100)[:3000]
PATTERN = _core.Regex(r"[\u4e00-\u9fff]+")

WORKLOADS = [
    ("clean 600", lambda: refiner.clean(TEXT_600)),
    ("normalize 600", lambda: refiner.normalize(TEXT_600)),
    ("Regex.sub 600", lambda: PATTERN.sub("<\\g<0>>", TEXT_600)),
    ("lazy_pinyin 38", lambda: _core.lazy_pinyin(SENTENCE)),
    ("word_spans 38", lambda: hanwords.word_spans(SENTENCE)),
    # Long enough to release the GIL (see py/gil.hpp's release_for).
    ("clean 6000", lambda: refiner.clean(TEXT_6000)),
    ("Regex.sub 6000", lambda: PATTERN.sub("<\\g<0>>", TEXT_6000)),
    ("lazy_pinyin 3000", lambda: _core.lazy_pinyin(TEXT_3000)),
    ("word_spans 3000", lambda: hanwords.word_spans(TEXT_3000)),
]


def throughput(fn, threads, calls):
    start = threading.Barrier(threads + 1)

    def run():
        start.wait()
        for _ in range(calls):
            fn()

    workers = [threading.Thread(target=run) for _ in range(threads)]
    for w in workers:
        w.start()
    start.wait()
    t0 = time.perf_counter()
    for w in workers:
        w.join()
    return threads * calls / (time.perf_counter() - t0)


def main():
    quick = "--quick" in sys.argv
    print(f"{'workload':16} {'us/call':>8} " + " ".join(f"{t:>2} thr (x)" .rjust(16) for t in (1, 2, 4, 8)))
    for name, fn in WORKLOADS:
        for _ in range(50):
            fn()
        t0 = time.perf_counter()
        for _ in range(200):
            fn()
        per_call = (time.perf_counter() - t0) / 200
        calls = max(20, int((0.15 if quick else 0.6) / per_call))
        base = None
        cells = []
        for threads in (1, 2, 4, 8):
            rate = throughput(fn, threads, calls)
            base = base or rate
            cells.append(f"{rate:10.0f} ({rate / base:3.1f})")
        print(f"{name:16} {per_call * 1e6:8.1f} " + " ".join(c.rjust(16) for c in cells))


if __name__ == "__main__":
    main()

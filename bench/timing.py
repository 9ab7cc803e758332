"""Timing shared by the benchmarks: the median and the 99th percentile of repeated calls."""
import statistics
import time


def timed(fn, arg, rounds):
    """(median, p99) in seconds of `rounds` calls of fn(arg)."""
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn(arg)
        times.append(time.perf_counter() - start)
    times.sort()
    return statistics.median(times), times[min(len(times) - 1, int(len(times) * 0.99))]


def per_call(fn, *args, budget=0.3, most=None):
    """Seconds per call of fn(*args), calling it until `budget` seconds have passed (or `most`
    calls were made); always at least once."""
    n, start = 0, time.perf_counter()
    while True:
        fn(*args)
        n += 1
        elapsed = time.perf_counter() - start
        if elapsed > budget or (most is not None and n >= most):
            return elapsed / n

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

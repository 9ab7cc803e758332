"""lazy_pinyin: the C++ core against pypinyin over 100,000 characters of mixed text.

    PYTHONPATH=. python3 bench/bench_pinyin.py

Prints the time to import voxtrel._core and to bind the pinyin tables on first use, then both
lazy_pinyin timings over the same texts (sentence by sentence, as callers use it) and the ratio.
"""
import random
import sys
import time
from pathlib import Path

t0 = time.perf_counter()
from voxtrel import _core  # noqa: E402

t_import = time.perf_counter() - t0
t0 = time.perf_counter()
_core.lazy_pinyin("中")
t_first = time.perf_counter() - t0

from pypinyin import lazy_pinyin  # noqa: E402
from pypinyin.constants import PHRASES_DICT  # noqa: E402

CORPUS = Path(__file__).resolve().parent.parent / "tests" / "data" / "pinyin_corpus.txt"
TARGET = 100_000


def texts():
    natural = [ln for ln in CORPUS.read_text(encoding="utf-8").splitlines()
               if ln and not ln.startswith("#")]
    phrases = sorted(PHRASES_DICT)
    rng = random.Random(1)
    fill = ["，", "。", " ", "OK", "2024", "API ", "！", "、", "hello world", "3.5%"]
    out, n = [], 0
    while n < TARGET:
        if rng.random() < 0.5:
            t = rng.choice(natural)
        else:
            t = "".join(rng.choice(phrases) if rng.random() < 0.7 else rng.choice(fill)
                        for _ in range(rng.randint(3, 12)))
        out.append(t)
        n += len(t)
    return out


def best_of(fn, items, repeat):
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        for t in items:
            fn(t)
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    items = texts()
    chars = sum(map(len, items))
    lazy_pinyin(items[0])  # warm pypinyin's own lazy state
    assert all(_core.lazy_pinyin(t) == lazy_pinyin(t) for t in items[:200])
    t_py = best_of(lazy_pinyin, items, 3)
    t_cpp = best_of(_core.lazy_pinyin, items, 5)
    whole = "\n".join(items)
    t_cpp_whole = best_of(_core.lazy_pinyin, [whole], 5)
    print(f"import voxtrel._core          {t_import * 1e3:8.2f} ms")
    print(f"first lazy_pinyin (tables)    {t_first * 1e3:8.2f} ms")
    print(f"texts {len(items)}, characters {chars}")
    print(f"pypinyin lazy_pinyin          {t_py * 1e3:8.1f} ms")
    print(f"voxtrel  lazy_pinyin          {t_cpp * 1e3:8.1f} ms")
    print(f"voxtrel  one text of all      {t_cpp_whole * 1e3:8.1f} ms")
    print(f"ratio                         {t_py / t_cpp:8.1f}x")


if __name__ == "__main__":
    sys.exit(main())

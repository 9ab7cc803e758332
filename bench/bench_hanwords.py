"""Throughput of voxtrel.hanwords, with jieba itself as the baseline; prints figures only.

    PYTHONPATH=. python3 bench/bench_hanwords.py

Python-call figures: everyday_han, replaceable, starts_a_word and word_spans called from
Python on the committed sentence corpus (every 2- and 3-character window, every 2-character
span). Baselines in the same run: a dict lookup of jieba's frequencies (everyday_han) and
jieba.cut(text, HMM=False) (word_spans / replaceable). C++ loop figures: the bench_hanwords_cpp
program, when the build made it (scripts/build build/dev -DVOXTREL_BENCH=ON). Import time: a
fresh interpreter importing voxtrel.hanwords, median of several runs.
"""
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "data" / "hanwords_sentences.txt"


def per_second(fn, calls):
    rounds, t0 = 0, time.perf_counter()
    while True:
        fn()
        rounds += 1
        dt = time.perf_counter() - t0
        if dt >= 1.0:
            return rounds * calls / dt


def import_time(runs=7):
    code = "import time; t=time.perf_counter(); import voxtrel.hanwords; print(time.perf_counter()-t)"
    env = dict(os.environ, PYTHONPATH=str(ROOT))
    out = []
    for _ in range(runs):
        r = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
        out.append(float(r.stdout))
    return statistics.median(out)


def main():
    sys.path.insert(0, str(ROOT))
    import voxtrel.hanwords as hw

    sentences = [l for l in CORPUS.read_text(encoding="utf-8").splitlines() if l and not l.startswith("#")]
    windows = [s[i : i + n] for s in sentences for n in (2, 3) for i in range(len(s) - n + 1)]
    spans = [(s, i, i + 2) for s in sentences for i in range(len(s) - 1)]
    print(f"corpus: {len(sentences)} sentences, {sum(map(len, sentences))} characters, "
          f"{len(windows)} windows, {len(spans)} spans")
    print(f"import voxtrel.hanwords (fresh interpreter, median): {import_time() * 1e3:.1f} ms")

    import jieba

    jieba.setLogLevel(60)
    t0 = time.perf_counter()
    jieba.initialize()
    print(f"baseline: jieba.initialize(): {(time.perf_counter() - t0) * 1e3:.0f} ms")
    freq = jieba.dt.FREQ
    limit = hw.EVERYDAY_MIN_FREQ

    def jieba_spans(text):
        out, pos = [], 0
        for w in jieba.cut(text, HMM=False):
            out.append((pos, pos + len(w)))
            pos += len(w)
        return out

    rows = [
        ("everyday_han (windows)", lambda: [hw.everyday_han(w) for w in windows], len(windows)),
        ("  baseline: dict lookup", lambda: [freq.get(w, 0) >= limit for w in windows], len(windows)),
        ("replaceable (2-char spans)", lambda: [hw.replaceable(s, a, b) for s, a, b in spans], len(spans)),
        ("starts_a_word (every offset)", lambda: [hw.starts_a_word(s, a) for s, a, _ in spans], len(spans)),
        ("word_spans (sentences)", lambda: [hw.word_spans(s) for s in sentences], len(sentences)),
        ("  baseline: jieba.cut HMM=False", lambda: [jieba_spans(s) for s in sentences], len(sentences)),
    ]
    print("Python calls:")
    for name, fn, calls in rows:
        print(f"  {name:34s} {per_second(fn, calls):12.0f} calls/s")

    exe = ROOT / "build" / "dev" / "src" / "outside" / "hanwords" / "bench_hanwords_cpp"
    if exe.exists():
        print(subprocess.run([str(exe), str(CORPUS)], capture_output=True, text=True, check=True).stdout, end="")
    else:
        print("C++ loop: not built (scripts/build build/dev -DVOXTREL_BENCH=ON)")


if __name__ == "__main__":
    main()

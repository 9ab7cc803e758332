"""Regex throughput: voxtrel._core.Regex against Python's re, in the same run.

For each typical pattern of the text-polishing rules and each operation (search, sub, split,
findall) over a 2,000-character mixed Chinese-Latin text, prints the time per call of Python's
re, of _core through its Python binding, and of _core's C++ loop alone (no binding), and the
ratios. Then walks a 100,000-character text with loops of search(text, pos) and
match(text, pos) (each call a new start), which must stay linear in the text: the subject is
converted once, not on every call. Run:  PYTHONPATH=. python3 bench/bench_regex.py [--quick]
"""
import random
import re
import sys
import time

from voxtrel import _core

HAN = r"\u3400-\u4dbf\u4e00-\u9fff"
ALNUM = "A-Za-z0-9À-ÖØ-öø-ɏ"
STOP = "，。？！；：、“”‘’（）《》【】"

PATTERNS = [
    ("han", "[" + HAN + "]", 0),
    ("content", r"[\u4e00-\u9fffA-Za-z0-9]", 0),
    ("opaque", "|".join([
        r"```.*?```", r"`[^`\n]+`",
        r"(?:https?://|ftp://|www\.)[A-Za-z0-9.\-_~%:@]+(?:[/?#][^\s" + STOP + r"]*)?",
        r"[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+",
        r"(?<![A-Za-z0-9])(?:~|\.{1,2})/[^\s" + STOP + r"]*",
        r"(?<![A-Za-z0-9/:.])/[A-Za-z0-9._\-]+/[^\s" + STOP + r"]*",
        r"(?<![A-Za-z0-9])[A-Za-z]:\\[^\s" + STOP + r"]*"]), re.S),
    ("half_after_han", r"(?<=[" + HAN + r"])(?:[,?!:;]+|\.(?![." + ALNUM + r"]))[ \t]*", 0),
    ("loose_boundary", r"(?<=[" + HAN + r"])[ \t]+(?=[" + ALNUM + r"])|(?<=[" + ALNUM
     + r"%‰°℃])[ \t]+(?=[" + HAN + r"])", 0),
    ("spaced_boundary", r"(?<=[" + HAN + r"])[ \t]*(?=[" + ALNUM + r"]|[$¥€£+\-]\d)|(?<=["
     + ALNUM + r"%‰°℃])[ \t]*(?=[" + HAN + r"])", 0),
    ("hashtag", r"(?<![" + ALNUM + r"])#[^\s" + STOP + r",;!?#]+", 0),
    ("line_end_space", r"[ \t\N{NO-BREAK SPACE}\N{IDEOGRAPHIC SPACE}]+$", re.M),
    ("space_run", r"(?<=\S)[ \t\N{NO-BREAK SPACE}]{2,}", 0),
    ("list_item", r"[ \t]*(?:\d{1,3}[.、)）](?!\d)|[（(]\d{1,3}[)）]|[-•*·][ \t])", 0),
    ("chat_end", r"(?<!。)。(?![。”’」』）)】》])|[？！]+(?![”’」』）)】》])", 0),
    ("tail_hum", r"(?<=[，,。.！!？?…])\s*嗯+[。.！!…]?\s*$", 0),
    ("words", r"\w+", 0),
]

PIECES = ["我们", "今天", "讨论", "一下", "项目", "进度", "，", "。", "？", "！", " ", "  ", "\n",
          "API", "Python", "v2.3", "https://example.com/a/b?q=1", "x@y.cn", "~/notes/a.md",
          "#话题", "1. ", "2） ", "嗯", "３０%", "\u3000", "的", "然后", "deadline", "OK"]


def make_text(n=2000, seed=7):
    rnd = random.Random(seed)
    out = []
    while sum(map(len, out)) < n:
        out.append(rnd.choice(PIECES))
    return "".join(out)[:n]


def per_call(fn, min_time):
    n, elapsed = 1, 0.0
    while True:
        t0 = time.perf_counter()
        for _ in range(n):
            fn()
        elapsed = time.perf_counter() - t0
        if elapsed >= min_time:
            return elapsed / n
        n *= 2


def main():
    quick = "--quick" in sys.argv
    min_time = 0.02 if quick else 0.2
    text = make_text()
    print(f"text: {len(text)} characters; times are microseconds per call")
    print(f"{'pattern':16} {'op':8} {'re':>9} {'_core':>9} {'C++':>9} {'re/_core':>9} {'re/C++':>8}")
    totals = {"re": 0.0, "core": 0.0, "cpp": 0.0}
    for name, pattern, flags in PATTERNS:
        theirs = re.compile(pattern, flags)
        ours = _core.Regex(pattern, flags)
        ops = {
            "search": (lambda: theirs.search(text), lambda: ours.search(text), ""),
            "sub": (lambda: theirs.sub("<\\g<0>>", text), lambda: ours.sub("<\\g<0>>", text), "<\\g<0>>"),
            "split": (lambda: theirs.split(text), lambda: ours.split(text), ""),
            "findall": (lambda: theirs.findall(text), lambda: ours.findall(text), ""),
        }
        for op, (f_re, f_core, repl) in ops.items():
            assert f_re() == f_core() or op == "search"
            t_re = per_call(f_re, min_time)
            t_core = per_call(f_core, min_time)
            reps = max(1, int(min_time / max(t_core, 1e-7)))
            t_cpp = _core.regex_loop(ours, op, text, repl, reps) / reps
            totals["re"] += t_re
            totals["core"] += t_core
            totals["cpp"] += t_cpp
            print(f"{name:16} {op:8} {t_re * 1e6:9.1f} {t_core * 1e6:9.1f} {t_cpp * 1e6:9.1f} "
                  f"{t_re / t_core:9.1f} {t_re / t_cpp:8.1f}")
    print(f"{'all':16} {'':8} {totals['re'] * 1e6:9.1f} {totals['core'] * 1e6:9.1f} "
          f"{totals['cpp'] * 1e6:9.1f} {totals['re'] / totals['core']:9.1f} "
          f"{totals['re'] / totals['cpp']:8.1f}")


def walk(compiled, text, op):
    """Every match found by calling op(text, pos) from each match's end: Python's scanning loop."""
    find = getattr(compiled, op)
    pos, n, found = 0, len(text), 0
    while pos < n:
        m = find(text, pos)
        if m is None:
            if op == "search":
                break
            pos += 1
            continue
        found += 1
        pos = max(m.end(), pos + 1)
    return found


def walks():
    print("\nloops of search(text, pos) / match(text, pos) over one text (milliseconds per walk)")
    print(f"{'chars':>8} {'op':7} {'pattern':10} {'re':>9} {'_core':>9} {'re/_core':>9}")
    for n in (10_000, 100_000):
        text = make_text(n, seed=11)
        for op, name, pattern in [("search", "han_run", "[" + HAN + "]+"), ("search", "word", r"\w+"),
                                  ("match", "han_run", "[" + HAN + "]+")]:
            theirs, ours = re.compile(pattern), _core.Regex(pattern)
            assert walk(theirs, text, op) == walk(ours, text, op)
            t_re = min(timeit(lambda: walk(theirs, text, op)) for _ in range(3))
            t_core = min(timeit(lambda: walk(ours, text, op)) for _ in range(3))
            print(f"{n:8} {op:7} {name:10} {t_re * 1e3:9.1f} {t_core * 1e3:9.1f} {t_re / t_core:9.2f}")


def timeit(fn):
    t0 = time.perf_counter()
    fn()
    return time.perf_counter() - t0


if __name__ == "__main__":
    main()
    walks()

"""Paragraph-breaking benchmarks: paragraphize + tidy + by_length on a 3,000-character dictation
against the plain Python reference, the engine's whole chain, and growth from 1,000 to 100,000
characters (about linear). Prints only."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "paragraphs"))
import paragraphs_reference as R  # noqa: E402
from timing import timed  # noqa: E402
from voxtrel.polish import paragraphs as P  # noqa: E402

random.seed(20240601)

SENTENCES = [
    "今天主要想聊一下新版本的上线计划", "另外，测试环境还有两个问题没有解决", "所以我建议先把发布时间往后推一周",
    "目前运营那边已经准备好了宣传材料", "但是客服的培训还没有开始安排", "我希望大家在周三之前给我一个明确的答复",
    "其实这次的改动并不算大，风险也可控", "不过数据迁移的部分还需要再确认一遍", "We agreed on the main dates",
    "然后渠道的返点也要重新算一遍",
]
ENDS = ["。", "。", "。", "？", "！", "，"]


def dictation(n, blank_lines=False):
    out, size = [], 0
    while size < n:
        piece = random.choice(SENTENCES) + random.choice(ENDS)
        if blank_lines and random.random() < 0.15:
            piece += "\n\n"
        out.append(piece)
        size += len(piece)
    return "".join(out)[:n]


def three_steps(module):
    return lambda t: module.by_length(module.tidy(module.paragraphize(t)))


def chain(module):
    def run(t):
        for step in ("tidy", "split_long_blocks", "paragraphize", "at_most_two", "by_length"):
            t = getattr(module, step)(t)
        return module.prioritize(t)
    return run


def main():
    text = dictation(3_000)
    blocks = dictation(3_000, blank_lines=True)
    print("3,000 characters (median / p99)")
    for name, arg in (("one paragraph", text), ("with blank lines", blocks)):
        for label, fn, rounds in (("paragraphize+tidy+by_length, C++", three_steps(P), 500),
                                  ("paragraphize+tidy+by_length, Python", three_steps(R), 50),
                                  ("whole chain, C++", chain(P), 500),
                                  ("whole chain, Python", chain(R), 50)):
            med, p99 = timed(fn, arg, rounds)
            print(f"  {name:<17} {label:<38} {med * 1e6:9.1f} us  {p99 * 1e6:9.1f} us")

    print("growth, milliseconds per call (median)")
    cases = {
        "paragraphize+tidy+by_length": (lambda n: dictation(n), three_steps(P)),
        "whole chain, blank lines": (lambda n: dictation(n, blank_lines=True), chain(P)),
        "no mark at all": (lambda n: ("我们今天把这件事情说清楚" * (n // 12 + 1))[:n], chain(P)),
        "numbered lines": (lambda n: "\n".join(f"{i % 99 + 1}. 第{i}项，最重要" for i in range(n // 10)),
                           P.prioritize),
    }
    for name, (make, fn) in cases.items():
        row = []
        for n in (1_000, 10_000, 100_000):
            med, _ = timed(fn, make(n), 5)
            row.append(f"{n:>7}: {med * 1e3:8.3f} ms")
        print(f"  {name:<28}" + "  ".join(row))


if __name__ == "__main__":
    main()

"""Refiner benchmarks: normalize on mixed transcripts, and the long inputs that used to backtrack
quadratically (growth from 1k to 100k characters should be about linear). Prints only."""
import random

from timing import timed
from voxtrel.polish import refiner as r

random.seed(20240601)

CLAUSES = [
    "我们明天上午十点在公司开会", "记得带上电脑和上周的 report", "嗯，那个，我觉得这个方案还可以",
    "你在看一下 https://example.com/docs/中文 里的说明", "预算大概是 300 万", "发邮件到 ab@x.com",
    "会后一起吃午饭吧", "这个 feature 下周上线吗", "路径是 ./src/main.c", "#周报 已经写好了",
]
MARKS = ["，", "。", ", ", "？", "!", "\n"]


def transcript(n, clauses=CLAUSES):
    out = []
    while sum(map(len, out)) < n:
        out.append(random.choice(clauses) + random.choice(MARKS))
    return "".join(out)[:n]


def main():
    print("normalize on mixed transcripts")
    for n, rounds in ((600, 2000), (10_000, 200)):
        text = transcript(n)
        for kind in ("other", "chat"):
            med, p99 = timed(lambda t: r.normalize(t, kind), text, rounds)
            print(f"  {n:>6} chars  {kind:<6}  median {med * 1e6:9.1f} us   p99 {p99 * 1e6:9.1f} us")

    # A dictation with no code, link, address or path: the opaque spans are never scanned.
    plain = transcript(600, [c for c in CLAUSES if not any(ch in c for ch in "/@`")])
    med, p99 = timed(r.normalize, plain, 2000)
    print(f"  {len(plain):>6} chars  plain   median {med * 1e6:9.1f} us   p99 {p99 * 1e6:9.1f} us")

    print("long inputs (formerly quadratic), seconds per call")
    cases = {
        "pause run + letter, end punctuation": lambda n: ("，" * n + "a", lambda s: r._final_punctuation(s, "other")),
        "ASCII run, opaque spans": lambda n: ("a" * n, r.opaque_spans),
        "ASCII run + address, opaque spans": lambda n: ("a" * n + "@x.com", r.opaque_spans),
        "blank run in a line, clean": lambda n: ("好" + " " * n + "好", r.clean),
        "pause run, normalize": lambda n: ("你好" + "，" * n + "a", r.normalize),
        "chat sentences, join": lambda n: ([("好的", True), ("在哪？", False)] * (n // 6), r._join_chat),
        "enumerated paragraphs, chat paragraphs": lambda n: ("其次，好\n\n" * (n // 6), r._chat_paragraphs),
    }
    for name, make in cases.items():
        row = []
        for n in (1_000, 10_000, 100_000):
            text, fn = make(n)
            med, _ = timed(fn, text, 5)
            row.append(f"{n:>7}: {med * 1e3:8.3f} ms")
        print(f"  {name:<38}" + "  ".join(row))


if __name__ == "__main__":
    main()

"""The stream emitter's per-prefix work: normalize_partial and then drop_leading_filler on every
growing prefix of a 3,000-character model reply. Prints the total and the per-prefix figures
(median, p99, the slowest); asserts nothing.

    PYTHONPATH=. python3 bench/bench_refiner_stream.py [--chars 3000] [--repeat 3]

A reply grows one code point at a time here, the worst case for the emitter (real streams grow by
tokens of a few characters). The reply is built from a fixed seed, so runs compare.
"""
import argparse
import random
import statistics
import time

from voxtrel.polish import refiner

OPENINGS = ["嗯，", "呃，那个，", "那个，", "就是说，", ""]
CLAUSES = [
    "我们下周三上午十点在三号会议室开会", "请大家提前把材料准备好", "预算大概需要两万五千元",
    "如果要是下雨的话呢，活动就改到室内", "这个方案我觉得啊，还可以再优化一下",
    "具体安排如下", "联系电话是13812345678", "地址在 Beijing 的 Zoom 会议里",
    "你说吧，是不是这样", "好的，没问题", "然后我们再讨论一下 API 的设计",
]
ITEMS = ["1. 确认场地", "2. 通知参会人员", "3. 准备 PPT 和 demo", "• 检查投影仪", "• 打印议程"]


def make_reply(chars, seed=20240601):
    rnd = random.Random(seed)
    out = rnd.choice(OPENINGS)
    while len(out) < chars:
        if rnd.random() < 0.15:
            out += "\n" + "\n".join(rnd.sample(ITEMS, 3)) + "\n"
        else:
            out += rnd.choice(CLAUSES) + rnd.choice("，，。？！")
    return out[:chars]


def stream_once(reply):
    per = []
    clock = time.perf_counter
    for n in range(1, len(reply) + 1):
        prefix = reply[:n]
        t0 = clock()
        refiner.drop_leading_filler(refiner.normalize_partial(prefix))
        per.append(clock() - t0)
    return per


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--chars", type=int, default=3000)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    reply = make_reply(args.chars)
    stream_once(reply[:200])  # warm up
    print(f"streaming a {len(reply)}-character reply, one prefix per code point "
          f"({len(reply)} prefixes), {args.repeat} runs")
    print(f"{'run':>4} {'total ms':>10} {'median us':>10} {'p99 us':>10} {'max us':>10}")
    for run in range(1, args.repeat + 1):
        per = stream_once(reply)
        per_sorted = sorted(per)
        p99 = per_sorted[min(len(per_sorted) - 1, int(0.99 * len(per_sorted)))]
        print(f"{run:>4} {sum(per) * 1e3:>10.1f} {statistics.median(per) * 1e6:>10.1f} "
              f"{p99 * 1e6:>10.1f} {per_sorted[-1] * 1e6:>10.1f}")
    # The same prefixes through the filler alone, to show its share.
    t0 = time.perf_counter()
    for n in range(1, len(reply) + 1):
        refiner.drop_leading_filler(reply[:n])
    alone = time.perf_counter() - t0
    print(f"drop_leading_filler alone on every prefix: {alone * 1e3:.1f} ms in total, "
          f"{alone / len(reply) * 1e6:.1f} us per prefix")


if __name__ == "__main__":
    main()

"""Throughput of voxtrel.polish.numbers on long texts (prints figures, asserts nothing).

Run: PYTHONPATH=. python3 bench/bench_numbers.py
"""
import random
import time

from voxtrel.polish import numbers

REWRITES = (numbers.write_digits, numbers.spell_digits, numbers.group_mobile, numbers.half_hour)
SENTENCES = [
    "二零二四年三月五号下午三点半，我们在三零二会议室开会。",
    "这个月销售额增长了百分之三十，达到一千二百万。",
    "我的电话是幺三八一二三四五六七八，有事随时打给我。",
    "一般来说，一个人一天需要喝两千毫升水，一定要记住。",
    "他跑了三点五公里，一直跑到晚上八点二十。",
    "三心二意的人做不好事情，一心一意才行。",
]
N = 100_000


def texts():
    rnd = random.Random(7)
    prose = "".join(rnd.choice(SENTENCES) for _ in range(N // 20))[:N]
    return {
        "dictated sentences": prose,
        "one numeral run": "一二三四五六七八九十百千万亿" * (N // 14),
        "alternating 一 and text": "一的" * (N // 2),
        "digits and 点半": "3点半" * (N // 3),
        "mobile numbers": "13812345678，" * (N // 12),
        "no numbers": "今天天气很好" * (N // 6),
    }


def best(fn, arg, repeat=5):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn(arg)
        times.append(time.perf_counter() - t0)
    return min(times)


def main():
    print(f"{'text':26} {'function':13} {'chars':>8} {'ms':>8} {'Mchar/s':>8}")
    for name, text in texts().items():
        for fn in (*REWRITES, numbers.parse):
            t = best(fn, text)
            print(f"{name:26} {fn.__name__:13} {len(text):8d} {t * 1e3:8.2f} {len(text) / t / 1e6:8.1f}")
    one = ["三百五十", "一千二百万", "三点五", "2亿3000万", "二零二四", "百分之三十"]
    t0 = time.perf_counter()
    for _ in range(20_000):
        for s in one:
            numbers.parse(s)
    dt = time.perf_counter() - t0
    print(f"parse of short number texts: {dt / (20_000 * len(one)) * 1e6:.2f} µs per call")


if __name__ == "__main__":
    main()

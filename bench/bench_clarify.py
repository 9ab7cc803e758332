"""Spoken self-corrections benchmarks: `apply` on a 600-character and a 10,000-character
dictation holding corrections of every kind, and on a 5,000-character dictation dense in
same-sounding characters (静 敬 镜 京 境 …) with explanations among them, against the plain Python
reference (Python's re and pypinyin); then growth up to 100,000 characters. Prints only."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "clarify"))
import clarify_reference as R  # noqa: E402
from timing import timed  # noqa: E402
from voxtrel.assets import _voxtrel_s  # noqa: E402
from voxtrel.polish import clarify as C  # noqa: E402

random.seed(20240611)

PLAIN = [
    "今天主要想聊一下新版本的上线计划。", "另外测试环境还有两个问题没有解决，", "所以我建议先把发布时间往后推一周。",
    "客户那边已经确认了合同的主要条款，", "这样做不对，我们得换个思路。", "会议安排在三点到四点之间，",
    "钱是公司的钱，大家要省着花。", "我们约在江边的咖啡馆见面。", "下周一前请把材料发给我。",
]
CORRECTIONS = [
    "我叫王敬，敬是安静的静，", "客户姓理，木子李，", "我姓江，三点水的江。", "然后讲人员，刚才那句不算，",
    "明天三点，不对，四点开会，", "交稿日期是二十号，哦不，二十一号。",
]
SOUNDALIKE = list("静敬镜京境经惊精景竞井径净晶")


def dictation(n, correction_rate):
    out, size = [], 0
    while size < n:
        pool = CORRECTIONS if random.random() < correction_rate else PLAIN
        piece = random.choice(pool)
        out.append(piece)
        size += len(piece)
    return "".join(out)[:n]


def dense(n):
    out, size = [], 0
    while size < n:
        if random.random() < 0.05:
            piece = random.choice(SOUNDALIKE) + "是安静的静，"
        else:
            piece = "".join(random.choice(SOUNDALIKE) for _ in range(random.randint(2, 6))) + "，"
        out.append(piece)
        size += len(piece)
    return "".join(out)[:n]


def main():
    ref = R.Clarify([_voxtrel_s(b) for b in C._VOXTREL_SEALED])
    cases = [("600 characters", dictation(600, 0.2), 500, 50),
             ("10,000 characters", dictation(10_000, 0.02), 50, 5),
             ("5,000 dense in sound-alikes", dense(5_000), 50, 5)]
    print("apply, median / p99")
    for name, text, rounds, ref_rounds in cases:
        assert C.apply(text) == ref.apply(text)
        med, p99 = timed(C.apply, text, rounds)
        rmed, rp99 = timed(ref.apply, text, ref_rounds)
        print(f"  {name:<28} C++ {med * 1e3:8.3f} ms {p99 * 1e3:8.3f} ms"
              f"   Python {rmed * 1e3:8.3f} ms {rp99 * 1e3:8.3f} ms   x{rmed / med:5.1f}")

    text = dense(5_000)
    med, p99 = timed(lambda t: C._replace_same_sound(t, "静"), text, 50)
    rmed, rp99 = timed(lambda t: ref.replace_same_sound(t, "静"), text, 5)
    print(f"  {'_replace_same_sound, 5,000':<28} C++ {med * 1e3:8.3f} ms {p99 * 1e3:8.3f} ms"
          f"   Python {rmed * 1e3:8.3f} ms {rp99 * 1e3:8.3f} ms   x{rmed / med:5.1f}")

    print("growth, milliseconds per call of apply (median)")
    for n in (1_000, 10_000, 100_000):
        for name, text in (("mixed", dictation(n, 0.02)), ("plain", dictation(n, 0.0)),
                           ("dense", dense(n))):
            med, _ = timed(C.apply, text, 5)
            print(f"  {n:>7} {name:<6} {med * 1e3:9.2f} ms")


if __name__ == "__main__":
    main()

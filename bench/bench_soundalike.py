"""Glossary sound-alike benchmarks: sound_alikes, han_sound_alikes and han_glossary_terms on
600- and 100,000-character dictations (each about linear), against the plain Python reference
(pypinyin, Python's re) in the same run, the Han index cache's hit and miss, and the module's
import time in a fresh interpreter. Prints only."""
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "soundalike"))
import soundalike_reference as R  # noqa: E402
from timing import timed  # noqa: E402
from voxtrel.polish import soundalike as S  # noqa: E402

random.seed(20240611)

PIECES = ["今天跟墨穿对一下方案，", "文档放在飞舒里。", "Kubernetis 的配置还没改，", "然后 deploy 到 staging。",
          "我们下周去云七格开会，", "麻烦李斯涵确认一下预算。", "这个 bug 先不处理，", "等 Grafanna 的面板出来再说。",
          "另外，客户那边还要一份报价，", "我希望大家周三之前给我答复。"]
GLOSSARY = "\n".join(["墨川", "飞书（飞舒）", "云棋阁", "李思涵", "星澜科技", "Kubernetes", "Grafana",
                      "Staging Server", "Voxtrel", "Prometheus (普罗米修斯)"])
COMMON = {"deploy", "bug", "staging", "server", "the", "and"}


def common(word):
    return word in COMMON


def dictation(n):
    out, size = [], 0
    while size < n:
        piece = random.choice(PIECES)
        out.append(piece)
        size += len(piece)
    return "".join(out)[:n]


def import_ms():
    probe = ("import time, importlib; import voxtrel, voxtrel.assets, voxtrel.hanwords\n"
             "s = time.perf_counter(); importlib.import_module('voxtrel.polish.soundalike')\n"
             "print(time.perf_counter() - s)")
    runs = [float(subprocess.run([sys.executable, "-c", probe], check=True, capture_output=True,
                                 text=True).stdout) for _ in range(7)]
    return statistics.median(runs) * 1e3


def main():
    print("median / p99 per call")
    for n, rounds, ref_rounds in ((600, 2000, 200), (100_000, 30, 3)):
        raw = dictation(n)
        for label, ours, ref in (
                ("sound_alikes", lambda t: S.sound_alikes(t, GLOSSARY, common),
                 lambda t: R.sound_alikes(t, GLOSSARY, common)),
                ("han_sound_alikes", lambda t: S.han_sound_alikes(t, GLOSSARY),
                 lambda t: R.han_sound_alikes(t, GLOSSARY))):
            med, p99 = timed(ours, raw, rounds)
            rmed, rp99 = timed(ref, raw, ref_rounds)
            print(f"  {n:>7,} chars  {label:<17} C++ {med * 1e6:10.1f} us {p99 * 1e6:10.1f} us"
                  f"   Python {rmed * 1e6:11.1f} us {rp99 * 1e6:11.1f} us")

    print("glossary of 10,000 lines (half Han, a third with aliases), median")
    lines = [chr(random.randrange(0x4E00, 0x9FA6)) + chr(random.randrange(0x4E00, 0x9FA6))
             + ("（别名、又名）" if i % 3 == 0 else "") for i in range(5_000)]
    lines += ["".join(random.choice("bcdfgklmnprstvz") + random.choice("aeiou") for _ in range(3))
              for _ in range(5_000)]
    random.shuffle(lines)
    big = "\n".join(lines)
    raw = dictation(600)
    for label, fn, ref in (
            ("han_glossary_terms", lambda g: S.han_glossary_terms(g), R.han_glossary_terms),
            ("sound_alikes", lambda g: S.sound_alikes(raw, g, common),
             lambda g: R.sound_alikes(raw, g, common)),
            ("han_sound_alikes (cached)", lambda g: S.han_sound_alikes(raw, g),
             lambda g: R.han_sound_alikes(raw, g))):
        med, _ = timed(fn, big, 20)
        rmed, _ = timed(ref, big, 3)
        print(f"  {label:<27} C++ {med * 1e3:8.2f} ms   Python {rmed * 1e3:8.2f} ms")

    # The index cache: a miss builds the index (the pinyin of every term), a hit costs nothing.
    terms = S.han_glossary_terms(big)
    start = time.perf_counter()
    S._han_index(terms + ("墨川",))
    miss = time.perf_counter() - start
    med, _ = timed(lambda t: S._han_index(t), terms + ("墨川",), 20)
    print(f"index of {len(terms) + 1:,} terms: miss {miss * 1e3:.2f} ms, hit (with the dict "
          f"handed to Python) {med * 1e3:.2f} ms")
    print(f"import voxtrel.polish.soundalike: {import_ms():.2f} ms (median of 7, fresh interpreter)")


if __name__ == "__main__":
    main()

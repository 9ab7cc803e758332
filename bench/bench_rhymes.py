"""Common-word sound-alike benchmarks: common_han_sound_alikes on a 600-character dictation and
on 100,000 characters (flat: the budgets end the search long before the end), against the plain
Python reference in the same run; a run of 100,000 Han characters without punctuation (cut to
MAX_WINDOWS + 6 characters); growth from 1,000 to 100,000 characters with a 1,000-line
glossary; and the module's import time (its tables are built at import). Prints only."""
import os
import random
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "rhymes"))
import rhymes_reference as ref  # noqa: E402
from timing import timed  # noqa: E402
from voxtrel.polish import rhymes as R  # noqa: E402

random.seed(20240611)

SENTENCES = [
    "这周的付盘会改到周四下午", "先把灰度的范围定下来", "王盘里的周抱我已经更新了",
    "这个插件的固建需要升级一下", "测试那边说报措信息看不懂", "我们先对起一下需求再排期",
    "小成序的首页还要再改一版", "客户那边希望下周能上线", "今天天气不错，适合出去走走",
    "We will sync on Friday", "运营同学在准备直播件的物料",
]
ENDS = ["。", "，", "；", "？", "！"]


def dictation(n):
    out, size = [], 0
    while size < n:
        piece = random.choice(SENTENCES) + random.choice(ENDS)
        out.append(piece)
        size += len(piece)
    return "".join(out)[:n]


def import_time(runs=7):
    probe = ("import time, importlib; import voxtrel.assets, voxtrel.hanwords; "
             "s = time.perf_counter(); importlib.import_module('voxtrel.polish.rhymes'); "
             "print(time.perf_counter() - s)")
    root = os.path.join(os.path.dirname(__file__), "..")
    env = dict(os.environ, PYTHONPATH=root + os.pathsep + os.environ.get("PYTHONPATH", ""))
    times = [float(subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True,
                                  env=env, check=True).stdout) for _ in range(runs)]
    return statistics.median(times)


def main():
    tables = ref.tables_of(R)
    pattern = ref.split_pattern_of(R)
    glossary = "\n".join(f"术语{i}（别名{i}、alias{i}）" for i in range(1_000))

    def python(text):
        return ref.search(tables, text, split_pattern=pattern)

    print("common_han_sound_alikes (median / p99)")
    for n in (600, 100_000):
        text = dictation(n)
        for label, fn, rounds in (("C++", R.common_han_sound_alikes, 300), ("Python", python, 20)):
            med, p99 = timed(fn, text, rounds)
            print(f"  {n:>7,} characters  {label:<7} {med * 1e3:8.3f} ms  {p99 * 1e3:8.3f} ms")
    run = "公司付盘" * 25_000
    med, p99 = timed(R.common_han_sound_alikes, run, 100)
    print(f"  one Han run of {len(run):,} characters  C++ {med * 1e3:8.3f} ms  {p99 * 1e3:8.3f} ms")

    print("growth with a 1,000-line glossary, milliseconds per call (median)")
    for n in (1_000, 10_000, 100_000):
        text = dictation(n)
        med, _ = timed(lambda t: R.common_han_sound_alikes(t, glossary), text, 50)
        print(f"  {n:>7,} characters  {med * 1e3:8.3f} ms")

    print(f"import voxtrel.polish.rhymes (median of 7, fresh interpreter): "
          f"{import_time() * 1e3:.1f} ms")
    print(f"tables: {len(R._CANDIDATES):,} candidates, {len(R._KNOWN):,} known words, "
          f"{len(R._INDEX):,} readings indexed, {len(R._CHAR_SOUNDS):,} characters with readings")


if __name__ == "__main__":
    main()

"""lower / casefold / strip over about 1 MB of mixed Chinese-Latin text: voxtrel._core against
Python's str methods in the same run. Prints figures; asserts nothing.

    PYTHONPATH=. python3 bench/bench_text.py [--mb 1.0] [--repeat 5]

_core's figures include the boundary: the str is copied into code points on the way in and a
new str is built on the way out ("roundtrip" measures that cost alone). strip answers with a
slice of its argument, and with the argument itself when there is nothing to strip ("strip,
per line, nothing to strip").
"""
import argparse
import random
import time

from voxtrel import _core

HAN = "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严"
WORDS = ["Voxtrel", "API", "Python", "OK", "iPhone", "GPU", "Straße", "naïve", "ΣΟΦΙΑ", "email",
         "Zoom", "HTTP", "JSON", "Beijing", "Shanghai", "McDonald's", "DeepL", "USB-C", "Wi-Fi"]
PUNCT = "，。、？！：；"


def make_text(target_bytes, seed=20240601):
    rnd = random.Random(seed)
    lines, size = [], 0
    while size < target_bytes:
        parts = []
        for _ in range(rnd.randint(3, 9)):
            parts.append("".join(rnd.choice(HAN) for _ in range(rnd.randint(2, 12))))
            if rnd.random() < 0.5:
                parts.append(" " + rnd.choice(WORDS) + " ")
            parts.append(rnd.choice(PUNCT))
        line = " " * rnd.randint(0, 3) + "".join(parts) + "\u3000" * rnd.randint(0, 2) + " \t" * rnd.randint(0, 1)
        lines.append(line)
        size += len(line.encode("utf-8")) + 1
    return lines


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mb", type=float, default=1.0)
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    lines = make_text(int(args.mb * 1_000_000))
    text = "\n".join(lines)
    bare = [l.strip() for l in lines]
    nbytes = len(text.encode("utf-8"))
    print(f"text: {len(text):,} code points, {nbytes:,} UTF-8 bytes, {len(lines):,} lines "
          f"(best of {args.repeat})")
    _core.lower("warm up the tables")
    assert _core.lower(text) == text.lower() and _core.casefold(text) == text.casefold()

    cases = [
        ("boundary only (roundtrip)", None, lambda: _core.roundtrip(text)),
        ("lower, whole text", lambda: text.lower(), lambda: _core.lower(text)),
        ("casefold, whole text", lambda: text.casefold(), lambda: _core.casefold(text)),
        ("upper, whole text", lambda: text.upper(), lambda: _core.upper(text)),
        ("lower, per line", lambda: [l.lower() for l in lines], lambda: [_core.lower(l) for l in lines]),
        ("strip, per line", lambda: [l.strip() for l in lines], lambda: [_core.strip(l) for l in lines]),
        ("strip, per line, nothing to strip", lambda: [l.strip() for l in bare],
         lambda: [_core.strip(l) for l in bare]),
        ("strip, whole text", lambda: text.strip(), lambda: _core.strip(text)),
    ]
    print(f"{'operation':34} {'Python str':>12} {'_core':>12} {'time ratio':>11} {'_core MB/s':>11}")
    print(f"{'':34} {'':>12} {'':>12} {'_core/str':>11}")
    for name, py, core in cases:
        tc = best(core, args.repeat)
        if py is None:
            py_col, ratio_col = f"{'-':>12}", f"{'-':>11}"
        else:
            tp = best(py, args.repeat)
            py_col, ratio_col = f"{tp * 1e3:10.2f}ms", f"{tc / tp:10.2f}x"
        print(f"{name:34} {py_col} {tc * 1e3:10.2f}ms {ratio_col} {nbytes / tc / 1e6:11.0f}")


if __name__ == "__main__":
    main()

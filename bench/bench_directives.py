"""The spoken directives: split_directive on dictations of 600, 10,000 and 100,000 characters
(ordinary text, and adversarial runs of separators, blanks and correction words), against the
Python reference in the same run; the appliers; and the module's import time.

Linear work grows about tenfold per size step, quadratic work a hundredfold. Figures only:
nothing is asserted.
"""
import functools
import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "directives"))

import voxtrel.assets as assets  # noqa: E402
from voxtrel.polish import directives as d  # noqa: E402

import directives_reference as reference  # noqa: E402
import timing  # noqa: E402

SENTENCES = ["今天的会议改到下午三点，请大家准时参加。", "这个方案我看过了，没什么大问题！",
             "明天要带身份证、充电器和雨伞；", "Thanks, see you tomorrow.\n"]
ENDINGS = {"translate": "翻译成英文", "restated": "翻译成日语，不对，英语", "none": "好的"}
ADVERSARIAL = {"commas": "，", "blanks": " ", "marks and blanks": "。 ", "corrections": "不对，",
               "long clause": "甲乙丙丁戊己庚辛壬癸"}
SIZES = (600, 10_000, 100_000)
per_call = functools.partial(timing.per_call, budget=0.25)


def dictation(size, ending):
    body, i = [], 0
    while sum(map(len, body)) < size - len(ending):
        body.append(SENTENCES[i % len(SENTENCES)])
        i += 1
    return ("".join(body))[: size - len(ending)] + ending


def show(label, ours, python=None):
    line = f"  {label:<34}{ours * 1e6:>12.1f} us"
    if python is not None:
        line += f"{python * 1e6:>14.1f} us   x{python / ours:>6.1f}"
    print(line)


def import_seconds():
    probe = ("import time, voxtrel.assets\nstart = time.perf_counter()\n"
             "import voxtrel.polish.directives\nprint(time.perf_counter() - start)")
    out = subprocess.run([sys.executable, "-c", probe], check=True, capture_output=True,
                         text=True).stdout
    return float(out)


def main():
    ref = reference.Reference([assets._voxtrel_s(b) for b in d._VOXTREL_SEALED])
    print(f"split_directive{'':<21}{'ours':>14}{'python re':>16}")
    for size in SIZES:
        print(f" {size:,} characters")
        for name, ending in ENDINGS.items():
            text = dictation(size, ending)
            show(name, per_call(d.split_directive, text), per_call(ref.split_directive, text))
        for name, piece in ADVERSARIAL.items():
            text = (piece * (size // len(piece) + 1))[:size - 5] + "翻译成英文"
            show(name, per_call(d.split_directive, text), per_call(ref.split_directive, text))

    print("appliers, 10,000 characters")
    text = dictation(10_000, "")
    show("apply_bracket", per_call(lambda t: d.apply_bracket(t, "请大家准时参加"), text),
         per_call(lambda t: reference.apply_bracket(t, "请大家准时参加"), text))
    show("bracket_target", per_call(d.bracket_target, text), per_call(reference.bracket_target, text))
    show("apply_emoji", per_call(lambda t: d.apply_emoji(t, "😊"), text))

    times = [import_seconds() for _ in range(7)]
    print(f"import voxtrel.polish.directives: median {statistics.median(times) * 1e3:.2f} ms, "
          f"min {min(times) * 1e3:.2f} ms, max {max(times) * 1e3:.2f} ms")


if __name__ == "__main__":
    main()

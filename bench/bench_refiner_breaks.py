"""restore_sentence_breaks on long and repetitive replies, against the rule written over
Python's difflib (the reference) where that finishes in reasonable time.

The alignment behind the rule was quadratic on repetitive text (difflib's own search is: every
pair of equal characters is visited); it is now near-linear. Prints the time per call for each
size; linear work grows about tenfold per step, quadratic work a hundredfold. Figures only.
"""
import difflib
import re

from timing import per_call
from voxtrel.polish import refiner as r

SIZES = (1_000, 10_000, 100_000, 200_000)
REFERENCE_UP_TO = 10_000  # difflib takes minutes beyond this on the repetitive inputs

DICTATION = ("我们明天上午十点开会，记得带上电脑和报告，会后一起去吃午饭，"
             "下午再仔细讨论明年的预算问题，然后把结论发给大家，")


def inputs(size):
    """(label, text, raw) pairs of about `size` characters each."""
    n = size // 3
    yield "是吧 repeated", "是吧，" * n, "是吧。" * n
    text = "是吧，" * n
    yield "是吧 repeated, one edit", text[: len(text) // 2] + "的" + text[len(text) // 2:], "是吧。" * n
    k = size // len(DICTATION) + 1
    yield "a dictation repeated", (DICTATION * k)[:size], (DICTATION.replace("，", "。") * k)[:size]


def reference(text, raw):
    """The rule over difflib (the slow, obvious version)."""
    content = re.compile(r"[\u4e00-\u9fffA-Za-z0-9]")
    brk = re.compile(r"[。！？]")
    if len(content.findall(text)) < 40 or len(brk.findall(text)) >= len(brk.findall(raw)) - 1:
        return text
    raw_at = [i for i, c in enumerate(raw) if content.match(c)]
    out_at = [i for i, c in enumerate(text) if content.match(c)]
    sm = difflib.SequenceMatcher(None, [raw[i] for i in raw_at], [text[i] for i in out_at],
                                 autojunk=False)
    mapped = {}
    for a, b, size in sm.get_matching_blocks():
        for t in range(size):
            mapped[a + t] = b + t
    chars = list(text)
    last = -1
    k = 0
    for m in brk.finditer(raw):
        while k < len(raw_at) and raw_at[k] < m.start():
            k += 1
        last = k - 1
        if last < 0 or last not in mapped:
            continue
        q = out_at[mapped[last]] + 1
        if q < len(chars) and chars[q] == "，":
            chars[q] = m.group()
    return "".join(chars)


def main():
    print(f"{'input':<28}{'size':>9}{'ours':>13}{'difflib':>13}")
    for size in SIZES:
        for label, text, raw in inputs(size):
            ours = per_call(r.restore_sentence_breaks, text, raw, most=20)
            if size <= REFERENCE_UP_TO:
                assert r.restore_sentence_breaks(text, raw) == reference(text, raw)
                theirs = f"{per_call(reference, text, raw, budget=0, most=20) * 1e3:10.1f} ms"
            else:
                theirs = f"{'-':>13}"
            print(f"{label:<28}{size:>9,}{ours * 1e3:10.2f} ms{theirs}")


if __name__ == "__main__":
    main()

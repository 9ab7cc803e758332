"""Long and adversarial inputs for the clean-up rules, at 1k, 10k and 100k characters (and
clean alone up to 3M).

Prints the time per call for each size; linear work grows about tenfold per step, quadratic
work a hundredfold. Figures only: nothing is asserted.
"""

from timing import per_call
from voxtrel import _core
from voxtrel.polish import refiner as r

SIZES = (1_000, 10_000, 100_000)

# Repeated pieces that once made a rule backtrack or rescan.
RULE_INPUTS = {
    "drop_leading_filler": ["那个，嗯，我觉得啊，这个这个，你说吧，", "嗯", "呃，"],
    "drop_trailing_hum": ["嗯", "好啊，"],
    "trim_spoken_extras": ["说吧，", "好啊，", "那个，嗯，我觉得啊，这个这个，你说吧，"],
    "_drop_medial_particles": ["好啊，", "说吧，"],
    "number_bullets": ["• 一\n\n", " " * 50 + "\n"],
    "colon_before_list": ["说明。\n\n\n1. 护照\n", "要带：\n1. 护照\n\n另外。\n"],
    "space_before_list": ["说明。\n\n\n1. 护照\n"],
    "standardize_single_item_marker": ["1．" * 30 + "\n"],
    "single_item_paragraphs": ["要带：\n1. 护照\n\n另外。\n"],
}

# Long runs for every pattern of the module's own table, searched (or matched, for those used
# at the start of a text only).
PATTERN_PIECES = ["嗯", "，", " ", "那个", "\n", "以上", "是", "定", "我们明天开会，"]
ANCHORED = {"_LEAD_PAUSE", "_ANSWER_HEAD", "_LEAD_NAGE", "_GREETING", "_OPENER", "_FENCE",
            "_LIST_ITEM", "_LIST_FIRST", "_NUMBERED_LINE", "_BULLET_LINE",
            "_SINGLE_NUMBERED_LINE", "_ENUM_CONTINUES"}


def row(label, fn, piece):
    cells = []
    for size in SIZES:
        text = (piece * (size // len(piece) + 1))[:size]
        cells.append(f"{per_call(fn, text, most=50) * 1e3:9.3f} ms")
    print(f"{label:<58}" + "".join(cells))


def main():
    print(f"{'rule / input':<58}" + "".join(f"{s:>12,}" for s in SIZES))
    for name, pieces in RULE_INPUTS.items():
        for piece in pieces:
            row(f"{name} × {piece!r}"[:57], getattr(r, name), piece)
    for name, source, flags in r._patterns():
        pattern = _core.Regex(source, flags)
        use = pattern.match if name in ANCHORED else (lambda s, p=pattern: p.findall(s))
        worst = max(PATTERN_PIECES, key=lambda p: per_call(use, p * (10_000 // len(p)),
                                                                budget=0.05, most=50))
        row(f"{name} × {worst!r} (slowest run)", use, worst)

def clean_sweep():
    """clean on a mixed text from 10k to 3M characters: nanoseconds per character stay flat
    when the work is linear and no step copies the text more than a few times."""
    piece = "嗯，今天我们讨论一下项目的进度，然后 deadline 是下周五，OK 吗？  \n\n\n 见 https://a.com/x 。\r\n"
    print("\nclean, nanoseconds per character")
    for size in (10_000, 100_000, 1_000_000, 3_000_000):
        text = (piece * (size // len(piece) + 1))[:size]
        best = min(per_call(r.clean, text, budget=0.2, most=50) for _ in range(3))
        print(f"{size:>12,} {best / size * 1e9:8.1f}")


if __name__ == "__main__":
    main()
    clean_sweep()

"""Shows the library at work on a few sample Chinese transcripts."""

from voxtrel import _core
from voxtrel.polish import refiner

SAMPLES = [
    ("嗯 那个 我们明天下午三点开会 讨论一下Q3的预算,你在看一下", "other"),
    ("就是说 这个方案我觉得还行吧 你看看.", "other"),
    ("王总您好,附件是本周的报告,请查收,谢谢,张伟", "editor"),
    ("好的。我到了。你在哪", "chat"),
]


def main() -> None:
    for raw, kind in SAMPLES:
        print("transcript:", raw)
        print("  content characters:", _core.content_count(raw))
        print(f"  normalize ({kind}):", repr(refiner.normalize(raw, kind)))
        print()


if __name__ == "__main__":
    main()

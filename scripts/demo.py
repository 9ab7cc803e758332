"""Shows the library at work on a few sample Chinese transcripts."""

from voxtrel import _core

SAMPLES = [
    "嗯 那个 我们明天下午三点开会 讨论一下Q3的预算",
    "就是说 这个方案我觉得还行吧 你看看",
]


def main() -> None:
    for raw in SAMPLES:
        print("transcript:", raw)
        print("  words   :", _core.split(raw))
        print("  content characters:", _core.content_count(raw))
        print()


if __name__ == "__main__":
    main()

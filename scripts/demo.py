"""The library at work on sample Chinese transcripts: the rules-only finish of each one.

For every transcript it shows what the clean-up rules make of it, in the order the polishing
engine applies them: normalize for the target application's kind, then the leading filler,
the trailing hum and the spoken extras dropped; list markers laid out where there is a list.
"""

from voxtrel.polish import refiner

SAMPLES = [
    ("嗯，那个，我们明天下午三点开会，讨论一下Q3的预算,你在看一下", "other"),
    ("呃 就是说 这个方案我觉得还行吧 你看看.嗯", "other"),
    ("王总您好,附件是本周的报告,请查收,谢谢,张伟", "editor"),
    ("好的。我到了。你在哪", "chat"),
    ("出差要带的东西有这几样.\n• 护照\n• 充电器\n• 笔记本电脑", "editor"),
    ("帮我查一下 https://example.com/报告?id=3 里面的数据，百分之三十的增长是不是对的", "other"),
]


def finish(raw: str, kind: str) -> str:
    text = refiner.normalize(raw, kind)
    text = refiner.drop_leading_filler(text)
    text = refiner.drop_trailing_hum(text)
    text = refiner.trim_spoken_extras(text)
    if "\n" in text:
        text = refiner.space_before_list(refiner.colon_before_list(refiner.number_bullets(text)))
    return text


def main() -> None:
    for raw, kind in SAMPLES:
        print(f"transcript ({kind}):")
        print("   ", raw.replace("\n", "\n    "))
        print("finished:")
        print("   ", finish(raw, kind).replace("\n", "\n    "))
        print()


if __name__ == "__main__":
    main()

"""common_han_sound_alikes: real-looking transcripts, the rules of a window, and the reference."""

import pytest
from hypothesis import given, strategies as st
from pypinyin import lazy_pinyin

from helpers import ROOT, in_threads
from voxtrel.polish import rhymes as R

search = R.common_han_sound_alikes


def read_cases():
    rows = []
    with open(ROOT / "tests" / "data" / "rhymes_cases.tsv", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            raw, glossary, reserved, limit, expected, why = line.rstrip("\n").split("\t")
            rows.append(pytest.param(
                raw, glossary.replace("\\n", "\n"),
                () if reserved == "-" else tuple(reserved.split("|")), int(limit),
                () if expected == "-" else tuple(tuple(p.split(">")) for p in expected.split("|")),
                id=f"{raw[:12]}|{glossary[:6]}|{reserved[:6]}|{limit}"))
    return rows


@pytest.mark.parametrize("raw,glossary,reserved,limit,expected", read_cases())
def test_cases(raw, glossary, reserved, limit, expected, reference):
    got = search(raw, glossary, limit=limit, reserved=reserved)
    assert got == expected
    assert got == reference(raw, glossary, limit=limit, reserved=reserved)


def test_result_is_a_tuple_of_string_pairs():
    got = search("我们下周做个付盘吧")
    assert type(got) is tuple and all(type(p) is tuple and len(p) == 2 for p in got)
    assert got == (("付盘", "复盘"),)
    assert lazy_pinyin("付盘") == lazy_pinyin("复盘")


@pytest.mark.parametrize("raw", ["", "abc 123", "我", "我，他。的", "ア", "，".join("付盘")])
def test_nothing_to_search(raw):
    # No Han text, or Han runs of one character only.
    assert search(raw) == ()


def test_a_window_that_is_a_word_is_never_heard():
    # Every candidate and every other known word, written correctly, gives nothing.
    text = "，".join(R._CANDIDATES[:300])
    assert search(text, limit=100) == ()
    assert "下周" in R._KNOWN and search("下周") == ()


def test_windows_that_cut_a_known_word(reference):
    # 后排 is known: the window 排骑 starts inside it and is never tried, while 这周排骑 has
    # no known word around 排骑.
    assert "后排" in R._KNOWN
    assert search("然后排骑") == reference("然后排骑") == ()
    assert search("这周排骑") == (("排骑", "排期"),)


def test_a_pronoun_or_number_character_skips_the_window():
    held = R._PRONOUNS_NUMBERS
    assert {"我", "你", "他", "们", "一", "两", "十", "万"} <= held
    # 付盘 sounds like 复盘, but no span holding 我 or 三 is ever tried.
    assert search("我付盘") == (("付盘", "复盘"),)
    assert all(not (set(term) & held) for terms in R._INDEX.values() for term in terms)


def test_after_a_hint_overlapping_windows_are_skipped(reference):
    # 提示次 is found first (three characters before two at the same start); the windows 示次
    # and 提示 that overlap it are then blocked.
    raw = "这次的提示次写得不太好"
    assert search(raw) == reference(raw) == (("提示次", "提示词"),)


def test_a_span_tried_once_is_not_tried_again(reference):
    # The second 付盘 is skipped as seen, whether or not the first gave a hint.
    raw = "付盘，付盘"
    counters = {}
    assert reference(raw, counters=counters) == (("付盘", "复盘"),)
    assert counters["checks"] == 1
    assert search(raw, limit=8) == (("付盘", "复盘"),)


def test_glossary_split_pattern_is_opened_once_per_line(monkeypatch):
    import voxtrel.assets as assets

    calls = []
    real = assets._voxtrel_s

    def counting(blob):
        calls.append(blob)
        return real(blob)

    monkeypatch.setattr(assets, "_voxtrel_s", counting)
    glossary = "飞书\n\n钉钉（DingTalk）\r\n会议\u2028复盘"
    assert search("我们下周做个付盘吧", glossary) == ()
    assert calls == [R._VOXTREL_SEALED[1]] * len(glossary.splitlines())
    calls.clear()
    assert search("我们下周做个付盘吧", glossary, limit=0) == ()
    assert search("我们下周做个付盘吧", "") == (("付盘", "复盘"),)
    assert calls == []


def test_glossary_split_opener_errors_reach_the_caller(monkeypatch):
    import voxtrel.assets as assets

    class Refused(Exception):
        pass

    def refusing(blob):
        raise Refused("no key")

    monkeypatch.setattr(assets, "_voxtrel_s", refusing)
    with pytest.raises(Refused):
        search("付盘", "复盘")
    assert search("付盘") == (("付盘", "复盘"),)  # no glossary line: nothing opened


# A small alphabet in which sound-alikes, known words, pronouns and separators meet often.
ALPHABET = list("付复盘周抱报王网固建件对起齐拍排期骑埋店点卖提示次词下我们的了，。 a\n") + ["\u3000"]
PIECES = ["付盘", "周抱", "王盘", "固建", "拍期", "埋店", "提示次", "下周", "复盘", "网盘"]
texts = st.lists(st.one_of(st.sampled_from(ALPHABET), st.sampled_from(PIECES)), max_size=40).map("".join)


@given(raw=texts, glossary=st.lists(st.one_of(st.sampled_from(ALPHABET + ["（", "）", "、", "\r\n"]),
                                              st.sampled_from(PIECES)), max_size=8).map("".join),
       reserved=st.lists(texts.map(lambda s: s[:3]), max_size=3),
       limit=st.integers(min_value=-1, max_value=5))
def test_against_the_reference(raw, glossary, reserved, limit, reference):
    assert search(raw, glossary, limit=limit, reserved=reserved) == reference(
        raw, glossary, limit=limit, reserved=reserved)


def test_concurrent_calls_agree():
    raws = [f"第{i}次：这周付盘，下周拍期，月底交王盘，周抱写好了吗" * (1 + i % 3) for i in range(16)]
    expected = [search(r) for r in raws]
    failures = []

    def work(k):
        for _ in range(30):
            for i, r in enumerate(raws):
                if search(r, "飞书", limit=8, reserved=("钉钉",)) != expected[i]:
                    failures.append((k, i))

    in_threads(work, args=range(8))
    assert failures == []


def test_only_the_reading_of_the_whole_window_makes_a_hint(reference):
    # 包 may also be read fu, so one combination of 包盘 is (fu, pan), the reading of 复盘: the
    # index hit costs a check, and the confirmation (bao, pan) drops it.
    assert "fu" in R._CHAR_SOUNDS["包"] and tuple(lazy_pinyin("包盘")) == ("bao", "pan")
    counters = {}
    assert search("包盘") == reference("包盘", counters=counters) == ()
    assert counters == {"windows": 1, "probes": len(R._CHAR_SOUNDS["包"]), "checks": 1}


def test_a_character_without_readings(reference):
    # U+5159 has no entry in pypinyin's table: its windows give no combination, yet count as
    # windows and enter the set of texts tried.
    c = "\u5159"
    assert c not in R._CHAR_SOUNDS
    raw = f"{c}盘，{c}盘，付盘"
    counters = {}
    assert search(raw) == reference(raw, counters=counters) == (("付盘", "复盘"),)
    assert counters == {"windows": 3, "probes": 1, "checks": 1}

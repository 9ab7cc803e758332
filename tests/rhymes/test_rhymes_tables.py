"""The tables built at import: their invariants, the reference build from the packaged lists,
the readings of every character against pypinyin, and the word-list reader."""
import os
import re
from pathlib import Path

import pytest
from hypothesis import given, settings, strategies as st
from pypinyin import lazy_pinyin
from pypinyin.contrib.tone_convert import to_normal
from pypinyin.pinyin_dict import pinyin_dict as PINYIN_DICT

import rhymes_reference as ref
from voxtrel import _core, assets, hanwords
from voxtrel.polish import rhymes as R

HERE = Path(R.__file__).parent
COMMON_HAN = HERE / "common_han.txt"
COMMON_ZH = HERE.parent / "data" / "common_zh.txt"


def test_module_values_in_load_order():
    names = ["_VOXTREL_SEALED", "_HAN_RUN", "_PRONOUNS_NUMBERS", "MAX_WINDOWS", "MAX_PROBES",
             "MAX_CHECKS", "MAX_ALTERNATIVES", "_CANDIDATES", "_KNOWN", "_INDEX", "_CHAR_SOUNDS"]
    assert [n for n in vars(R) if n in names] == names
    assert R._HAN_RUN.pattern == "[\u4e00-\u9fff]+" and R._HAN_RUN.flags == re.UNICODE


def test_sealed_texts():
    assert len(R._VOXTREL_SEALED) == 2
    assert all(type(b) is bytes and b.startswith(b"VXS1") for b in R._VOXTREL_SEALED)
    held = assets._voxtrel_s(R._VOXTREL_SEALED[0])
    assert R._PRONOUNS_NUMBERS == frozenset(held) and type(R._PRONOUNS_NUMBERS) is frozenset
    assert all(len(c) == 1 and ("\u4e00" <= c <= "\u9fff" or c == "〇") for c in R._PRONOUNS_NUMBERS)
    assert set("我你您他她它们咱谁这那哪一二两三四五六七八九十百千万亿零几") <= R._PRONOUNS_NUMBERS


@pytest.mark.parametrize("line,words", [
    ("飞书", ["飞书"]),
    ("飞书（Feishu、飞鼠）", ["飞书", "Feishu", "飞鼠"]),
    ("钉钉 (DingTalk)", ["钉钉", "DingTalk"]),
    ("Visual Studio Code", ["Visual", "Studio", "Code"]),
    ("复盘／复盘会；周报,月报", ["复盘", "复盘会", "周报", "月报"]),
    ("小程序 = 小成序 → 小程序", ["小程序", "小成序", "小程序"]),
    ("、（）", []),
    ("\u3000 工单\u3000", ["工单"]),
])
def test_glossary_split(line, words):
    pattern = assets._voxtrel_s(R._VOXTREL_SEALED[1])
    assert re.compile(pattern).groups == 0
    assert re.search(pattern, "") is None and all(m.group() for m in re.finditer(pattern, line))
    assert [p.strip() for p in re.split(pattern, line) if p.strip()] == words


def test_candidates_and_known_words():
    assert type(R._CANDIDATES) is tuple and len(set(R._CANDIDATES)) == len(R._CANDIDATES)
    assert R._CANDIDATES == R._load_words(COMMON_HAN)
    assert type(R._KNOWN) is frozenset
    assert R._KNOWN == frozenset(R._CANDIDATES) | frozenset(R._load_words(COMMON_ZH))


def test_index_against_the_reference_build():
    built = ref.build_tables(R._PRONOUNS_NUMBERS, COMMON_HAN.read_text("utf-8"),
                             COMMON_ZH.read_text("utf-8"), sounds={})
    assert list(R._INDEX.items()) == list(built.index.items())
    indexed = [t for terms in R._INDEX.values() for t in terms]
    assert len(indexed) == len(set(indexed))
    for key, terms in R._INDEX.items():
        assert type(key) is tuple and type(terms) is tuple and 1 <= len(terms) <= 2
        assert all(tuple(lazy_pinyin(t)) == key for t in terms)
        assert all(not hanwords.everyday_han(t) for t in terms)
        assert all(not (set(t) & R._PRONOUNS_NUMBERS) for t in terms)
    # The index keeps candidates in list order.
    position = {w: i for i, w in enumerate(R._CANDIDATES)}
    assert all(position[a] < position[b] for terms in R._INDEX.values() if len(terms) == 2
               for a, b in [terms])
    with pytest.raises(TypeError):
        R._INDEX[("fu", "pan")] = ("付盘",)


def test_index_build_rules():
    # Three candidates of one reading keep the first two; an everyday word, or one holding a
    # pronoun or number character, is known but not indexed.
    everyday = {"开会"}
    t = ref.build_tables("我一", "复盘 付盘 副盘\n开会 我盘 一盘", "",
                         everyday=lambda w: w in everyday, sounds={})
    assert t.index == {("fu", "pan"): ("复盘", "付盘")}
    assert {"开会", "我盘", "一盘", "副盘"} <= t.known


def test_char_sounds_against_pypinyin():
    expected = {}
    for cp, readings in PINYIN_DICT.items():
        if 0x4E00 <= cp <= 0x9FFF:
            normal = [to_normal(r) for r in readings.split(",")]
            expected[chr(cp)] = tuple(dict.fromkeys(normal))
    assert dict(R._CHAR_SOUNDS) == expected
    assert list(R._CHAR_SOUNDS) == list(expected)
    assert R._CHAR_SOUNDS["好"] == ("hao",)  # hǎo and hào collapse into one
    assert R._CHAR_SOUNDS["和"][:2] == ("he", "hu")
    assert "\u3400" not in R._CHAR_SOUNDS and "\U00020000" not in R._CHAR_SOUNDS  # outside the block
    assert 0x3400 in PINYIN_DICT


@pytest.mark.parametrize("text,words", [
    ("", ()),
    ("# a comment\n\n   \n", ()),
    ("a b\n#c d\n b e", ("a", "b", "e")),
    (" #x y\n#z", ("#x", "y")),          # only a "#" in the first column makes a comment
    ("a#b c#", ("a#b", "c#")),
    ("复盘\u3000周报\t网盘\r\n周报 复盘\r排期\u2028工单\x1c灰度", ("复盘", "周报", "网盘", "排期", "工单", "灰度")),
    ("\ufeff复盘", ("\ufeff复盘",)),  # a byte-order mark is no white space
])
def test_load_words(tmp_path, text, words):
    path = tmp_path / "list.txt"
    path.write_bytes(text.encode("utf-8"))
    assert R._load_words(path) == words
    assert ref.load_words(text) == words


def test_load_words_reads_through_the_assets_service(tmp_path, monkeypatch):
    seen = []
    monkeypatch.setattr(assets, "read_text", lambda p: seen.append(p) or "a b a")
    assert R._load_words(tmp_path / "x.txt") == ("a", "b")
    assert seen == [tmp_path / "x.txt"]


def test_load_words_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        R._load_words(tmp_path / "missing.txt")
    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"\xff\xfe")
    with pytest.raises(UnicodeDecodeError):
        R._load_words(bad)
    with pytest.raises(TypeError):
        R._load_words()


def test_lists_are_packaged_beside_the_module():
    assert COMMON_HAN.is_file() and COMMON_ZH.is_file()
    assert os.path.dirname(R.__file__) == str(HERE)


@settings(max_examples=300)
@given(st.text(alphabet=st.sampled_from(list("飞书复盘aZ 1\u3000\t、，,；;／/|（）()【】[]「」“”\":：=＝→-·")),
               max_size=30))
def test_glossary_split_agrees_with_python_re(line):
    pattern = assets._voxtrel_s(R._VOXTREL_SEALED[1])
    assert _core.Regex(pattern).split(line) == re.split(pattern, line)

"""The packaged word lists: rebuilt byte for byte by their tool from jieba's dictionary, and
holding what the tool promises."""
import os
import re
import subprocess
import sys
from pathlib import Path

from pypinyin import lazy_pinyin

from voxtrel import hanwords
from voxtrel.polish import rhymes as R

ROOT = Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "export_common_words.py"
HAN = re.compile("[\u4e00-\u9fff]+")


def test_the_tool_rebuilds_both_lists():
    out = subprocess.run([sys.executable, str(TOOL), "--check"], capture_output=True, text=True,
                         timeout=600)
    assert out.returncode == 0, out.stdout + out.stderr
    assert f"candidates: {len(R._CANDIDATES)}" in out.stdout
    assert "refused" not in out.stdout  # the extras file holds no word the tool turns away


def test_candidates():
    extras = R._load_words(ROOT / "tools" / "common_han_extra.txt")
    assert R._CANDIDATES[:len(extras)] == extras  # hand-reviewed words come first, in order
    for w in R._CANDIDATES:
        assert HAN.fullmatch(w) and 2 <= len(w) <= 3, w
        assert not set(w) & R._PRONOUNS_NUMBERS, w
        assert not hanwords.everyday_han(w), w
    # Every candidate is indexed: none is wasted on a reading that two others already hold.
    assert sum(len(v) for v in R._INDEX.values()) == len(R._CANDIDATES)
    assert {"复盘", "周报", "网盘", "排期", "灰度", "埋点", "固件", "小程序"} <= set(R._CANDIDATES)
    # Coarse and loaded words are never proposed, but stay known.
    refused = set(R._load_words(ROOT / "tools" / "common_han_refuse.txt"))
    assert "狗屁" in refused and not refused & set(R._CANDIDATES) and refused <= R._KNOWN


def test_known_words():
    zh = R._load_words(ROOT / "voxtrel" / "data" / "common_zh.txt")
    assert len(zh) > 50_000 and not set(zh) & set(R._CANDIDATES)
    assert all(HAN.fullmatch(w) and 2 <= len(w) <= 6 for w in zh)
    assert {"公司", "下周", "后排", "我们", "开会", "没关系"} <= set(zh)
    assert all(hanwords._frequency(w) >= 20 for w in zh[::97])


def test_the_readings_of_candidates_are_their_own():
    # No candidate shares its reading with a more frequent dictionary word outside the extras.
    extras = set(R._load_words(ROOT / "tools" / "common_han_extra.txt"))
    loud = {}
    for w in R._KNOWN:
        if 2 <= len(w) <= 3 and hanwords.everyday_han(w):
            loud.setdefault(tuple(lazy_pinyin(w)), w)
    clashes = [(w, loud[k]) for k, terms in R._INDEX.items() for w in terms
               if k in loud and w not in extras]
    assert clashes == []

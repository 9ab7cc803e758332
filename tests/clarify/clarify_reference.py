"""A slow, plain Python reference of the spoken self-corrections, for differential tests.

Written straight from the module's documented behaviour with Python's own `re`, `str` and
pypinyin, including the module's three deliberate differences from a whole-text rewrite: an
explanation rewrites only the nearest same-sounding run ahead of it, an example word that holds
nothing sounding like the named character (and names no radical of it) explains nothing, and a
name of two or more characters said only inside its explanation is kept (written as meant)
instead of cut with it.

`build(pieces)` assembles every pattern from the nine pieces (a list of texts, by position), so
the reference can run on the module's own pieces or on the sealed file read directly.
"""
import re

from pypinyin import lazy_pinyin

SPLIT_SURNAMES = {
    "木子李": "李", "弓长张": "张", "立早章": "章", "耳东陈": "陈", "口天吴": "吴", "草头黄": "黄",
    "双人徐": "徐", "文刀刘": "刘", "三横王": "王", "言午许": "许", "古月胡": "胡", "干勾于": "于",
    "子系孙": "孙", "双口吕": "吕", "木易杨": "杨", "走肖赵": "赵", "关耳郑": "郑", "双木林": "林",
    "人可何": "何", "日月明": "明", "禾火秋": "秋", "马大冯": "冯", "点水潘": "潘", "广大庆": "庆",
    "言吾语": "语", "文武斌": "斌",
}

HAN = "[一-鿿]"
PUNCT = "，。！？；、,.!?;"
BOUNDARY = "(?:^|(?<=[" + PUNCT + "\n]))\\s*"
AFTER = "\\s*(?P<tail>[" + PUNCT + "]?)(?=\\s*(?:$|\\n|" + HAN + "|[A-Za-z]))"
SENTENCE_END = re.compile("[。！？!?\n]")
PAUSE = "，,、"
ENDS = "。！？!?"


def read_sealed(path):
    """The entries of a sealed.txt file, in order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    blocks = re.split(r"(?m)^=== \d+ .*\n", text)[1:]
    return [b[:-1] if b.endswith("\n") else b for b in blocks]


class Clarify:
    def __init__(self, pieces):
        p = pieces
        self.EXAMPLE_TEXT = (BOUNDARY + p[0] + HAN + "{1,3})[，,]?(?:是|就是)(?P<y>" + HAN + p[1]
                             + HAN + "{1,3})" + AFTER)
        self.SPLIT_TEXT = (BOUNDARY + "(?:就是|是)?(?P<split>" + "|".join(SPLIT_SURNAMES)
                           + ")(?:的(?P<z>" + HAN + "))?" + AFTER)
        self.RADICAL_TEXT = BOUNDARY + "(?:是|就是)?(?:" + HAN + p[2] + HAN + ")" + AFTER
        self.RADICAL_CORE = re.compile("(?:" + HAN + p[2] + HAN + ")")
        self.RETRACT_TEXT = BOUNDARY + p[3] + AFTER
        self.NUM_CH = p[4]
        self.TIME = "(?:[01]?\\d|2[0-3]|[" + p[4] + p[5] + p[4] + "\\d]{1,3}分?)?)"
        self.DAY = p[6] + p[4] + "]{1,3})号"
        self.CHANGE_TEXT = ("(?<![\\d" + p[4] + "])(?P<x>" + self.TIME + "|" + self.DAY + p[7]
                            + self.TIME + "|" + self.DAY + ")(?![\\d" + p[4] + ":：点号])")
        self.EXAMPLE = re.compile(self.EXAMPLE_TEXT)
        self.SPLIT = re.compile(self.SPLIT_TEXT)
        self.RADICAL = re.compile(self.RADICAL_TEXT)
        self.RETRACT = re.compile(self.RETRACT_TEXT)
        self.CHANGE = re.compile(self.CHANGE_TEXT)
        self.SUBJECT = re.compile(p[8])
        self.TIME_RE = re.compile(self.TIME)
        self.DAY_RE = re.compile(self.DAY)

    # ---- same sound and cutting ----
    @staticmethod
    def py(text):
        return tuple(lazy_pinyin(text))

    def same_sound(self, a, b):
        return len(a) == len(b) and self.py(a) == self.py(b)

    def match_in(self, word, target):
        n = len(target)
        for i in range(len(word) - n + 1):
            if self.same_sound(word[i:i + n], target):
                return word[i:i + n]
        return None

    def replace_same_sound(self, text, target):
        n, out, i = len(target), [], 0
        while i < len(text):
            w = text[i:i + n]
            if (len(w) == n and w != target and all("\u4e00" <= c <= "\u9fff" for c in w)
                    and self.same_sound(w, target)):
                out.append(target)
                i += n
            else:
                out.append(text[i])
                i += 1
        return "".join(out)

    @staticmethod
    def cut(text, start, end):
        before, after, removed = text[:start].rstrip(), text[end:].lstrip(), text[start:end].rstrip()
        if before and before[-1] in PAUSE and (not after or after[0] in PUNCT):
            before = before[:-1]
            if not after and removed and removed[-1] in ENDS:
                before += removed[-1]
        if before and after and before[-1] not in PUNCT and after[0] not in PUNCT:
            before += "，"
        return before + after

    def nearest(self, text, end, target, also=None):
        """Start of the nearest all-Han window ending at or before `end` that sounds like
        `target` (or is written `also`), or None."""
        n = len(target)
        for i in range(end - n, -1, -1):
            w = text[i:i + n]
            if not all("\u4e00" <= c <= "\u9fff" for c in w):
                continue
            if w == also or self.same_sound(w, target):
                return i
        return None

    # ---- example words ----
    def replacement(self, x, y, z):
        found = self.match_in(y, x)
        if found is not None:
            return found if found != x else None
        if z != x and self.same_sound(z, x):
            return z
        if len(z) == 1 and len(x) > 1:
            for i, c in enumerate(x):
                if self.same_sound(c, z):
                    break
            else:
                return None
            if z in y:
                new = z
            else:
                new = next((c for c in y if self.same_sound(c, z)), z)
            fixed = x[:i] + new + x[i + 1:]
            return fixed if fixed != x else None
        return None

    @staticmethod
    def name(m):
        """The characters an explanation names: x, less a last 就 that belongs to "就是"."""
        x = m.group("x")
        if x.endswith("就") and m.string.startswith("是", m.end("x")):
            return x[:-1]
        return x

    def apply_example(self, text):
        for m in self.EXAMPLE.finditer(text):
            x, y, z = m.group("x", "y", "z")
            if not (self.same_sound(z, x) or (len(z) == 1 and any(self.same_sound(c, z) for c in x))):
                continue
            if self.match_in(y, z) is None and not self.RADICAL_CORE.fullmatch(
                    text, m.start("y"), m.end("z")):
                continue
            right = self.replacement(x, y, z)
            start, end = m.span()
            if right is None:
                if not (self.match_in(y, x) == x or z == x or (len(z) == 1 and z in x)):
                    continue
                at = self.nearest(text, start, x)
                if at is None and len(self.name(m)) > 1:
                    return text[:m.start("x")] + self.name(m) + text[m.end("z"):]
                rest = self.cut(text, start, end)
                if at is not None and text[at:at + len(x)] != x:
                    rest = rest[:at] + x + rest[at + len(x):]
                return rest
            at = self.nearest(text, start, right, also=x)
            if at is None:
                if len(self.name(m)) > 1:
                    return text[:m.start("x")] + right[:len(self.name(m))] + text[m.end("z"):]
                continue
            if text[at:at + len(right)] == right:
                continue
            rest = self.cut(text, start, end)
            return rest[:at] + right + rest[at + len(right):]
        return None

    # ---- spelled surnames ----
    def apply_split(self, text):
        for m in self.SPLIT.finditer(text):
            right, z = SPLIT_SURNAMES[m.group("split")], m.group("z")
            if z is not None and z != right and not self.same_sound(z, right):
                continue
            before = text[:m.start()]
            rest = self.cut(text, m.start(), m.end())
            if right in before:
                return rest
            for i in range(len(before) - 1, -1, -1):
                if self.same_sound(before[i], right):
                    return rest[:i] + right + rest[i + 1:]
        return None

    # ---- radicals and retractions ----
    def apply_radical(self, text):
        for m in self.RADICAL.finditer(text):
            if m.group("z") in text[:m.start()]:
                return self.cut(text, m.start(), m.end())
        return None

    def apply_retract(self, text):
        m = self.RETRACT.search(text)
        if m is None:
            return None
        body = text[:m.start()].rstrip().rstrip("，,")
        keep = ""
        if body:
            ends = [e.end() for e in SENTENCE_END.finditer(body[:-1])]
            keep = body[:ends[-1]] if ends else ""
        rest = text[m.end():].lstrip()
        return (keep.rstrip() + rest).strip()

    # ---- change of mind ----
    def kind(self, word):
        if self.TIME_RE.fullmatch(word):
            return "time"
        if self.DAY_RE.fullmatch(word):
            return "day"
        return ""

    def apply_change_of_mind(self, text):
        for m in self.CHANGE.finditer(text):
            x, y = m.group("x", "y")
            if x == y or not self.kind(x) or self.kind(x) != self.kind(y):
                continue
            rest = text[m.end():]
            sep = "，" if self.SUBJECT.match(rest) else ""
            return text[:m.start()] + y + sep + rest.lstrip()
        return None

    def apply(self, text):
        for _ in range(3):
            for op in (self.apply_example, self.apply_split, self.apply_radical,
                       self.apply_retract, self.apply_change_of_mind):
                out = op(text)
                if out is not None:
                    break
            if out is None or out == text:
                break
            text = out
        return text

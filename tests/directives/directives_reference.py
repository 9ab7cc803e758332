"""A slow, obvious reading of the spoken-directive rules in Python's own re, difflib and str:
the oracle the native module is compared against. It is built from the 47 opened sealed texts
(in index order) exactly the way the module assembles its patterns, and returns plain tuples
(kind, spoken, emoji, lang, tone) in place of Directive records."""
import difflib
import re

MAX_CHARS = 18
MIN_BODY_CHARS = 2
SEPS = "。！？!?；;\n，,"

EMOJI_ROWS = [  # (stored index or plain word pattern, emoji), in table order
    (3, "😂"), (4, "😆"), (5, "😊"), (6, "❤️"), (7, "💪"), (8, "😭"), (9, "👍"), (10, "🙏"),
    (11, "😠"), (12, "🤔"), (13, "🎉"), (14, "👏"), ("握手", "🤝"), (15, "👌"), ("酷|墨镜", "😎"),
    (16, "☺️"), (17, "🙄"), ("捂脸", "🤦"), (18, "😅"), (19, "😴"), ("太阳", "☀️"),
    ("月亮", "🌙"), ("星星", "⭐"), ("玫瑰|花", "🌹"), ("咖啡", "☕"), ("蛋糕", "🎂"),
    ("火", "🔥"), ("眨眼", "😉"),
]
COUNTS = {"一": 1, "1": 1, "二": 2, "两": 2, "2": 2, "三": 3, "3": 3, "四": 4, "4": 4,
          "五": 5, "5": 5}
LANGS = {"英语": "en", "英文": "en", "日语": "ja", "日文": "ja", "中文": "zh", "汉语": "zh"}
TONES = {}
for tone, words in (("正式", "正式 书面 官方 严肃 专业"), ("口语", "口语 随意 轻松 亲切 自然"),
                    ("精简", "简洁 简短 简单 短 精简 简练"), ("客气", "礼貌 客气 温和 委婉 柔和")):
    for w in words.split():
        TONES[w] = tone
WHAT = "[一-鿿A-Za-z]{0,6}?"


def optional(pattern, loose):
    return "(?:" + pattern + ")?" if loose else pattern


class Reference:
    def __init__(self, o):
        assert len(o) == 47
        self.o = o
        ref = o[2]
        self.ADDRESSEE = re.compile(o[0])
        self.NOT_DIRECTIVE = re.compile(o[1])
        self.LAST_CLAUSE = re.compile(
            r"(?:^|(?P<sep>[。！？!?；;\n，,]))\s*(?P<tail>[^。！？!?；;\n，,]{2,30}?)[。！？!?；;，,\s]*$")
        self.EMOJI_WORDS = [(re.compile(o[w] if isinstance(w, int) else w), e)
                            for w, e in EMOJI_ROWS]
        self.CONCISE = re.compile("^(?:把|将)?(?P<ref>" + ref + o[22] + ref + o[23])
        self.sources = {}
        for name, loose, what, noun in (("EMOJI", False, WHAT, o[24]), ("EMOJI_LOOSE", True, WHAT, o[24]),
                                        ("EMOJI_BARE", False, o[20], ""),
                                        ("EMOJI_BARE_LOOSE", True, o[20], "")):
            self.sources[name] = ("^" + o[21] + "(?:再)?" + optional(o[25], loose) + o[26] + what
                                  + ")(?:的)?" + noun + o[27])
        for name, loose in (("TRANSLATE", False), ("TRANSLATE_LOOSE", True)):
            self.sources[name] = ("^(?:把|将)?(?P<ref>" + ref + ")?(?:帮我)?" + optional(o[28], loose)
                                  + "(?P<lang>" + "|".join(LANGS) + o[29])
        tone_words = sorted(TONES, key=len, reverse=True)
        for name, loose in (("TONE", False), ("TONE_LOOSE", True)):
            self.sources[name] = ("^(?:把|将)?(?P<ref>" + ref + o[30] + optional(o[31], loose) + o[32]
                                  + "|".join(tone_words) + o[33])
        for name, src in self.sources.items():
            setattr(self, name, re.compile(src))
        self.BRACKET = re.compile(o[34])
        self.LIST = re.compile(o[35] + ref + o[36])
        self.BARE_OK = re.compile(o[37])
        self.CORRECTION_ALONE = re.compile(o[38])
        self.CORRECTION_HEAD = re.compile(o[39])
        self.CLAUSE = re.compile("[^。！？!?；;\n，,]+")
        self.STARTS_LIKE = {
            "emoji": re.compile("^" + o[21] + o[40]),
            "translate": re.compile("^(?:把|将)?" + ref + o[41]),
            "tone": re.compile("^(?:把|将)?(?:" + ref + o[42]),
            "list": re.compile(o[43] + ref + o[44]),
        }
        self.NEVER = re.compile("(?!)")
        self.REF_ANYWHERE = re.compile(ref + o[45])
        self.HELP_WORDS = re.compile(o[46])

    # ---- reading one clause --------------------------------------------------------------
    def parse(self, tail, spoken, addressed=False, after_comma=False, loose=False):
        needs_ref = addressed or after_comma
        emoji_tail = self.HELP_WORDS.sub("", tail, count=2)
        pair = (self.EMOJI_LOOSE, self.EMOJI_BARE_LOOSE) if loose else (self.EMOJI, self.EMOJI_BARE)
        m = pair[0].match(emoji_tail) or pair[1].match(emoji_tail)
        if m:
            what = m.group("what") or ""
            found = ""
            if what:
                for word, emoji in self.EMOJI_WORDS:
                    if word.search(what):
                        found = emoji
                        break
            if what and not found:
                return None
            count = COUNTS.get(m.group("n") or "一", 1)
            return ("emoji", spoken, (found or "😊") * count, "", "")
        m = (self.TRANSLATE_LOOSE if loose else self.TRANSLATE).match(tail)
        if m and (not needs_ref or m.group("ref")):
            return ("translate", spoken, "", LANGS[m.group("lang")], "")
        m = (self.TONE_LOOSE if loose else self.TONE).match(tail)
        if m and (not needs_ref or m.group("ref")):
            return ("tone", spoken, "", "", TONES[m.group("tone")])
        m = self.CONCISE.match(tail)
        if m and (not addressed or m.group("ref") or m.group("ref2")):
            return ("tone", spoken, "", "", "精简")
        m = self.LIST.match(tail)
        if m and (not needs_ref or m.group("ref")):
            return ("list", spoken, "", "", "")
        if self.BRACKET.match(tail):
            return ("bracket", spoken, "", "", "")
        return None

    # ---- the final clause ----------------------------------------------------------------
    def last_clause(self, text):
        m = self.LAST_CLAUSE.search(text)
        if not m:
            return None
        tail = m.group("tail").strip()
        if len(tail) > MAX_CHARS or self.NOT_DIRECTIVE.match(tail):
            return None
        prefix = self.ADDRESSEE.match(tail)
        addressed = bool(prefix and prefix.end() > 0)
        after_comma = m.group("sep") in ("，", ",")
        clause = tail[prefix.end():] if addressed else tail
        d = self.parse(clause, tail, addressed, after_comma)
        return None if d is None else (m.start("tail"), d)

    # ---- a restatement after a broken-off attempt ----------------------------------------
    def corrected(self, text):
        clauses = [(m.start(), m.group().strip()) for m in self.CLAUSE.finditer(text)
                   if m.group().strip()]
        if len(clauses) < 2:
            return None
        last = clauses[-1][1]
        head = self.CORRECTION_HEAD.match(last)
        if head:
            before = clauses[:-1]
            last = last[head.end():]
        elif len(clauses) >= 3 and self.CORRECTION_ALONE.match(clauses[-2][1]):
            before = clauses[:-2]
        else:
            return None
        if len(last) > MAX_CHARS:
            return None
        start, first = before[-1]
        if len(first) > MAX_CHARS or self.NOT_DIRECTIVE.match(first):
            return None
        prefix = self.ADDRESSEE.match(first)
        addressed = bool(prefix and prefix.end() > 0)
        if addressed:
            first = first[prefix.end():]
        lead = text[:start].rstrip()
        after_comma = bool(lead) and lead[-1] in "，,"
        spoken = text[start:].rstrip("。！？!?；;，, ")
        second = self.parse(self.HELP_WORDS.sub("", last, count=1), spoken, loose=True)
        if second is None:
            return None
        if not self.STARTS_LIKE.get(second[0], self.NEVER).match(first):
            return None
        if second[0] != "emoji" and (addressed or after_comma):
            if not (self.REF_ANYWHERE.search(first) or self.REF_ANYWHERE.search(last)):
                return None
        return (start, second)

    def split_directive(self, raw):
        text = raw.strip()
        found = self.corrected(text) or self.last_clause(text)
        if found is None:
            return raw, None
        start, directive = found
        body = text[:start].rstrip("，, ")
        ok = self.BARE_OK.search(body)
        if ok and ok.start() > 0:
            body = body[:ok.start() + 1].rstrip("，, ")
        if len(re.findall(r"\w", body)) < MIN_BODY_CHARS:
            return raw, None
        return body.strip(), directive


# ---- applying emoji and bracket directives (no sealed text) -------------------------------
def apply_emoji(text, emoji):
    body = text.rstrip()
    if body.endswith("。"):
        body = body[:-1]
    return body + emoji


def bracket_target(body):
    pieces = [p.strip() for p in re.split("[，,。！？!?；;\n]", body)]
    pieces = [p for p in pieces if p]
    return pieces[-1] if pieces else ""


def plain(text):
    return re.sub(r"[^\w]|_", "", text)


def apply_bracket(text, target):
    if not target.strip():
        return text
    pieces = re.split("([，,。！？!?；;\n])", text)
    clauses = [(i, p) for i, p in enumerate(pieces) if i % 2 == 0 and p.strip()]
    if not clauses:
        return text
    want = plain(target)
    best, index = max((difflib.SequenceMatcher(None, plain(p), want, autojunk=False).ratio(), i)
                      for i, p in clauses)
    if best < 0.6:
        return text
    previous = [i for i, _ in clauses if i < index]
    if previous and plain(pieces[previous[-1]]) == plain(pieces[index]):
        pieces[previous[-1]] = ""
        pieces[previous[-1] + 1] = ""
    pieces[index] = "（" + pieces[index].strip() + "）"
    if index + 1 < len(pieces) and pieces[index + 1] == "。":
        pieces[index + 1] = ""
    if index > 0 and pieces[index - 1] in ("，", ","):
        pieces[index - 1] = ""
    return "".join(pieces).strip()


def read_sealed_txt(path):
    """The entries of a sealed.txt, in index order (for tools and this reference only)."""
    entries, current = [], None
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("=== "):
            if current is not None:
                entries.append("\n".join(current))
            current = []
        else:
            current.append(line)
    entries.append("\n".join(current).rstrip("\n") if current else "")
    return entries


def fields(directive):
    """A Directive as the plain tuple the reference returns (None stays None)."""
    if directive is None:
        return None
    return (directive.kind, directive.spoken, directive.emoji, directive.lang, directive.tone)

"""A slow, plain Python reference of paragraph breaking, for differential tests of the C++ module.

Written straight from the module's documented behaviour with Python's own `re` and `str`, and
with the four deliberate differences of the module: no "，" after a paragraph that already ends
in a pause mark (or a Latin "."), no decimal number read as an item number, no reordering of a
run whose items do not share one indent, and one space (or ", ") where Latin meets Latin at a
join. The model's tables are taken from the module itself (their values are tested on their own).
"""
import math
import re

from voxtrel.polish import paragraphs as P

_CONTENT = re.compile("[\u4e00-\u9fffA-Za-z0-9]")
_SENTENCE = re.compile("[^。！？!?]+[。！？!?]+[”’」』）)]*|[^。！？!?]+$")
_LIST_LINE = re.compile(r"^\s*(?:\d{1,3}[.、)）]|[-•·*])\s?")
_NUMBERED = re.compile(r"^(\s*)(\d{1,3})(\.(?!\d)|、)(\s*)(\S.*)$")
_SEPARATOR = re.compile(r"\n\s*\n")
_ENDS_SENTENCE = tuple("。！？!?…”’」』）)：:")
_NO_COMMA = _ENDS_SENTENCE + tuple("，,、；;.")


def content(text):
    return len(_CONTENT.findall(text))


def latin_seam(before, after):
    return "\x20" < before < "\x7f" and after.isascii() and after.isalnum()


def flat_join(pieces):
    out = ""
    for piece in pieces:
        if out and piece and latin_seam(out[-1], piece[0]):
            out += " "
        out += piece
    return out


def sentences(text):
    return [m.group() for m in _SENTENCE.finditer(text) if m.group().strip()]


def _bin(value, table):
    for bound, weight in table:
        if value < bound:
            return weight
    raise ValueError(value)


def _marker_rate(sentence):
    head = sentence.lstrip("，, ")
    for n in (4, 3, 2):
        if head[:n] in P.MARKERS:
            return P.MARKERS[head[:n]]
    return None


def break_probability(current_length, current_sentences, next_sentence, remaining, total):
    rate = _marker_rate(next_sentence)
    score = (
        _bin(current_length, P.CURRENT_LENGTH)
        + P.SENTENCES_SO_FAR[min(current_sentences, 5) - 1]
        + _bin(remaining, P.REMAINING)
        + _bin(total, P.TOTAL)
        + (P.NO_MARKER if rate is None else P.MARKER_WEIGHT * rate)
        + P.BIAS
    )
    return 1 / (1 + math.exp(-score))


def boundaries(parts):
    total = sum(len(p) for p in parts)
    length = count = used = 0
    out = []
    for index, part in enumerate(parts):
        if (index > 0 and length >= 20 and total - used >= 20
                and break_probability(length, count, part, total - used, total) > 0.35):
            out.append(index)
            length = count = 0
        length += len(part)
        count += 1
        used += len(part)
    return out


def _two_paragraphs(parts):
    total = sum(len(p) for p in parts)
    best, cut, used = -1.0, None, 0
    for index in range(1, len(parts)):
        used += len(parts[index - 1])
        if used < 15 or total - used < 15:
            continue
        chance = break_probability(used, index, parts[index], total - used, total)
        if chance > best:
            best, cut = chance, index
    if cut is None:
        return None
    return "".join(parts[:cut]).strip() + "\n\n" + "".join(parts[cut:]).strip()


def _assemble(parts, cuts):
    out = []
    for i, part in enumerate(parts):
        if i in cuts:
            out.append("\n\n")
            out.append(part.lstrip())
        else:
            out.append(part)
    return "".join(out).strip()


def paragraphize(text, min_total=70):
    if "\n" in text:
        return text
    parts = sentences(text)
    if len(parts) < 2:
        return text
    if len(text) < min_total:
        if len(parts) >= 3 and content(text) >= 50:
            return _two_paragraphs(parts) or text
        return text
    cuts = boundaries(parts)
    if not cuts:
        return text
    return _assemble(parts, set(cuts))


def new_paragraph_at_cut(before, after, remaining, total):
    current, upcoming = sentences(before), sentences(after)
    if not current or not upcoming:
        return True
    if len(before) < 20 or remaining < 20:
        return False
    return break_probability(len(before), len(current), upcoming[0], remaining, total) > 0.35


def _unbroken(block):
    out = ""
    for i, ch in enumerate(block):
        if ch != "\n":
            out += ch
            continue
        rest = block[i + 1:].lstrip("\n")
        if out and rest and latin_seam(out[-1], rest[0]):
            out += " "
    return out


def _joined(blocks):
    out = ""
    for block in blocks:
        piece = _unbroken(block)
        if out:
            latin = bool(piece) and latin_seam(out[-1], piece[0])
            if not out.endswith(_NO_COMMA):
                out += ", " if latin else "，"
            elif latin:
                out += " "
        out += piece
    return out


def _has_list_line(blocks):
    return any(_LIST_LINE.match(line) for block in blocks for line in block.split("\n"))


def tidy(text):
    if "\n" not in text:
        return text
    blocks = [b.strip() for b in _SEPARATOR.split(text.strip())]
    blocks = [b for b in blocks if b]
    if _has_list_line(blocks):
        return text
    if sum(len(b.replace("\n", "")) for b in blocks) < 70:
        return _joined(blocks)
    merged = []
    for block in blocks:
        if merged and len(merged[-1]) < 20:
            merged[-1] = _joined([merged[-1], block])
        else:
            merged.append(block)
    if len(merged) >= 2 and len(merged[-1]) < 20:
        merged[-2:] = [_joined(merged[-2:])]
    return "\n\n".join(merged)


def at_most_two(text, limit=120):
    blocks = [b for b in _SEPARATOR.split(text.strip()) if b.strip()]
    if len(blocks) < 3 or _has_list_line(blocks):
        return text
    flat = flat_join(b.strip() for b in blocks)
    if content(flat) >= limit:
        return text
    return _two_paragraphs(sentences(flat)) or text


def _after_question(sentence):
    return sentence.rstrip().rstrip("”’」』）)").endswith(("？", "?"))


def by_length(text, start=150):
    blocks = [b for b in _SEPARATOR.split(text.strip()) if b.strip()]
    if _has_list_line(blocks) or any("\n" in b for b in blocks):
        return text
    flat = flat_join(b.strip() for b in blocks)
    total_chars = content(flat)
    if total_chars < start:
        return text
    want = next(count for bound, count in P._PARAGRAPHS_BY_LENGTH if total_chars < bound)
    parts = sentences(flat)
    total = sum(len(p) for p in parts)
    candidates, used = [], 0
    for i in range(1, len(parts)):
        used += len(parts[i - 1])
        if used < 20 or total - used < 20:
            continue
        p = break_probability(used, i, parts[i], total - used, total)
        if _after_question(parts[i - 1]):
            p = 1 / (1 + math.exp(-(math.log(p / (1 - p)) + 1.0)))
        candidates.append((p, i))
    cuts = []
    for p, i in sorted(candidates, reverse=True):
        if len(cuts) == want - 1:
            break
        trial = sorted(cuts + [i])
        edges = [0] + [sum(len(s) for s in parts[:c]) for c in trial] + [total]
        if all(b - a >= 20 for a, b in zip(edges, edges[1:])):
            cuts.append(i)
    if not cuts:
        return text
    return _assemble(parts, set(cuts))


def split_long_blocks(text, limit=120):
    out = []
    for block in _SEPARATOR.split(text.strip()):
        if len(block.split("\n")) > 1 or _LIST_LINE.match(block) or content(block) <= limit:
            out.append(block)
            continue
        parts = sentences(block)
        cuts = set(boundaries(parts)) if len(parts) >= 2 else set()
        if not cuts:
            out.append(block)
            continue
        pieces, current = [], ""
        for i, part in enumerate(parts):
            if i in cuts and current:
                pieces.append(current.strip())
                current = ""
            current += part
        pieces.append(current.strip())
        out.append("\n\n".join(p for p in pieces if p))
    return "\n\n".join(out)


def prioritize(text, top=None):
    top = top or P._TOP_PRIORITY
    out, block = [], []

    def flush():
        if not block:
            return
        items = [(_NUMBERED.match(line), line) for line in block]
        marked = [i for i, (m, _) in enumerate(items) if top.search(m.group(5))]
        one_indent = len({m.group(1) for m, _ in items}) == 1
        if len(items) < 2 or len(marked) != 1 or marked[0] == 0 or not one_indent:
            out.extend(block)
        else:
            order = [items[marked[0]]] + [it for i, it in enumerate(items) if i != marked[0]]
            for n, (m, _) in enumerate(order, 1):
                out.append(m.group(1) + str(n) + m.group(3) + m.group(4) + m.group(5))
        block.clear()

    for line in text.split("\n"):
        if _NUMBERED.match(line):
            block.append(line)
        else:
            flush()
            out.append(line)
    flush()
    return "\n".join(out)

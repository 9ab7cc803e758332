"""The shared argument casters, as every extension module uses them: text (also inside lists,
optionals and pairs), flags tested for truth, __index__ integers, results that are the argument
itself."""

import json
import subprocess
import sys
import textwrap
import types

import pytest

from voxtrel import _core, hanwords, net
from voxtrel.polish import (ark, clarify, directives, numbers, paragraphs, refiner, register,
                            rhymes, soundalike)

S = "\ud800"  # a lone surrogate: no str holding it can be encoded

# Calls whose text, somewhere in a list, an optional, a pair or a plain argument, holds a lone
# surrogate. Each must raise Python's own UnicodeEncodeError; before, several ended the process.
SURROGATE_CALLS = {
    "refiner.single_item_paragraphs list_source": "refiner.single_item_paragraphs('x', list_source=S)",
    "refiner._single_item_indices": "refiner._single_item_indices(['- a', S])",
    "refiner._join_lines": "refiner._join_lines([S])",
    "refiner._join_chat pair": "refiner._join_chat([('好', True), (S, False)])",
    "refiner.normalize": "refiner.normalize(S)",
    "refiner.normalize app_kind": "refiner.normalize('x', S)",
    "_core.strip chars": "_core.strip('abc', S)",
    "_core.lstrip chars": "_core.lstrip('abc', S)",
    "_core.rstrip chars": "_core.rstrip('abc', S)",
    "_core.split sep": "_core.split('a b', S)",
    "_core.TokenSequenceMatcher a": "_core.TokenSequenceMatcher(['a', S], ['a'])",
    "_core.TokenSequenceMatcher b": "_core.TokenSequenceMatcher(['a'], ('b', S))",
    "_core.SequenceMatcher": "_core.SequenceMatcher(S, 'a')",
    "paragraphs.boundaries": "paragraphs.boundaries(['好。', S])",
    "paragraphs._two_paragraphs iterator": "paragraphs._two_paragraphs(iter([S]))",
    "paragraphs._joined": "paragraphs._joined([S])",
    "register.is_work_chat visible": "register.is_work_chat('好的', ['需求', S])",
    "register._count words": "register._count('好的', [S])",
    "prompt._terms_line": "prompt._terms_line(['a', S])",
    "numbers.write_digits": "numbers.write_digits(S)",
    "numbers.parse": "numbers.parse(S)",
    "hanwords.starts_a_word": "hanwords.starts_a_word(S, 0)",
    "directives.split_directive": "directives.split_directive(S)",
    "directives._parse": "directives._parse('x', S)",
    "aliases.log_aliases": "aliases.log_aliases(S)",
    "assets.read_text": "assets.read_text(S)",
    "clarify.apply": "clarify.apply('王敬，敬是安静的静' + S)",
    "clarify._match_in target": "clarify._match_in('章先生', S)",
    "clarify._cut": "clarify._cut(S, 0, 1)",
    "soundalike.sound_alikes glossary": "soundalike.sound_alikes('Korvain', 'Korvane' + S, bool)",
    "soundalike.han_sound_alikes raw": "soundalike.han_sound_alikes('墨穿' + S, '墨川')",
    "soundalike._han_index list": "soundalike._han_index(['墨川', S])",
    "soundalike._han_index iterator": "soundalike._han_index(iter(['墨川', S]))",
    "rhymes.common_han_sound_alikes raw": "rhymes.common_han_sound_alikes('付盘' + S)",
    "rhymes.common_han_sound_alikes glossary": "rhymes.common_han_sound_alikes('付盘', '复' + S)",
    "rhymes.common_han_sound_alikes reserved": "rhymes.common_han_sound_alikes('付盘', reserved=['钉钉', S])",
    "rhymes.common_han_sound_alikes reserved iterator":
        "rhymes.common_han_sound_alikes('付盘', reserved=iter([S]))",
    "rhymes.common_han_sound_alikes reserved, no room":
        "rhymes.common_han_sound_alikes('付盘', limit=0, reserved=(S,))",
    "ark._parse": "ark._parse(S)",
    "ark._parse_response": "ark._parse_response(S)",
    "ark._StreamParser.feed": "ark._StreamParser(print).feed(S)",
    "ark.ArkClient._post body": "client._post(S, {}, 1.0)",
    "ark.ArkClient._post header value": "client._post(b'{}', {'A': S}, 1.0)",
    "ark.ArkClient._post header name": "client._post(b'{}', {S: 'a'}, 1.0)",
    "net.KeepAliveHTTPS url": "net.KeepAliveHTTPS('https://example.com/' + S)",
    "net.KeepAliveHTTPS ca_file": "net.KeepAliveHTTPS('https://example.com', ca_file=S)",
    "net.KeepAliveHTTPS.post header value": "net.KeepAliveHTTPS('https://example.com').post(b'', {'A': S})",
    "net.KeepAliveHTTPS.post header name": "net.KeepAliveHTTPS('https://example.com').post(b'', {S: 'a'})",
    "net.KeepAliveHTTPS.post_stream header":
        "net.KeepAliveHTTPS('https://example.com').post_stream(b'', {'A': S}, print)",
}

# The texts of a model request: the client maps a text it cannot send to its own ArkError (kind
# "encode"; a key, to the key check's error), before anything is sent.
ARK_ERROR_SURROGATE_CALLS = {
    "ark.ArkClient.chat model": "client.chat(S, 's', 'u')",
    "ark.ArkClient.chat system": "client.chat('m', S, 'u')",
    "ark.ArkClient.chat user": "client.chat('m', 's', S)",
    "ark.ArkClient.chat cache_key": "client.chat('m', 's', 'u', cache_key=S)",
    "ark.ArkClient.chat_stream user": "client.chat_stream('m', 's', S, print)",
    "ark.ArkClient.create_prefix system": "client.create_prefix('m', S)",
    "ark.ArkClient.respond prefix_id": "client.respond('m', S, 'u')",
    "ark.ArkClient api_key": "ark.ArkClient('k' + S, transport=Fake()).chat('m', 's', 'u')",
}

_SCRIPT = textwrap.dedent("""
    import json, sys
    from voxtrel import _core, assets, hanwords, net
    from voxtrel.polish import (aliases, ark, clarify, directives, numbers, paragraphs, prompt,
                                refiner, register, rhymes, soundalike)
    S = "\\ud800"

    class Fake:
        def post(self, body, headers, timeout=None):
            raise AssertionError("nothing is sent")

        def post_stream(self, body, headers, on_line, timeout=None):
            raise AssertionError("nothing is sent")

    client = ark.ArkClient("k", transport=Fake(), responses_transport=Fake())
    for name, call in json.loads(sys.argv[1]).items():
        try:
            eval(call)
            outcome = "returned"
        except BaseException as e:
            outcome = type(e).__name__
        print(json.dumps([name, outcome]), flush=True)
""")


@pytest.fixture(scope="module")
def surrogate_outcomes():
    # In a child process: an abort there is a failed case here, not a lost test run.
    calls = {**SURROGATE_CALLS, **ARK_ERROR_SURROGATE_CALLS}
    run = subprocess.run([sys.executable, "-c", _SCRIPT, json.dumps(calls)],
                         capture_output=True, text=True, timeout=120)
    outcomes = dict(json.loads(line) for line in run.stdout.splitlines())
    return outcomes, run.returncode, run.stderr[-2000:]


@pytest.mark.parametrize("name", SURROGATE_CALLS)
def test_lone_surrogate_raises_unicode_encode_error(surrogate_outcomes, name):
    outcomes, returncode, stderr = surrogate_outcomes
    assert name in outcomes, f"the process ended (exit {returncode}) before this call:\n{stderr}"
    assert outcomes[name] == "UnicodeEncodeError"


@pytest.mark.parametrize("name", ARK_ERROR_SURROGATE_CALLS)
def test_lone_surrogate_in_a_request_text_is_the_clients_error(surrogate_outcomes, name):
    outcomes, returncode, stderr = surrogate_outcomes
    assert name in outcomes, f"the process ended (exit {returncode}) before this call:\n{stderr}"
    assert outcomes[name] == "ArkError"


def test_surrogate_error_is_pythons_own():
    with pytest.raises(UnicodeEncodeError) as caught:
        refiner._join_lines(["ok", "a" + S])
    with pytest.raises(UnicodeEncodeError) as theirs:
        ("a" + S).encode("utf-8")
    assert str(caught.value) == str(theirs.value)


class Truthy:
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


class BoolFails(Exception):
    pass


class BadBool:
    def __bool__(self):
        raise BoolFails("no truth")


TEXT = "你好 world。"


class Recorder:
    """A transport that records what it is sent and answers every request alike."""

    REPLY = b'{"id": "r", "output": [], "choices": [{"message": {"content": "x"}}], "usage": {}}'

    def __init__(self):
        self.bodies, self.headers = [], []

    def post(self, body, headers, timeout=None):
        self.bodies.append(body)
        self.headers.append(headers)
        return self.REPLY

    @classmethod
    def client(cls):
        t = cls()
        return ark.ArkClient("k", transport=t, responses_transport=t)


@pytest.mark.parametrize("false", [None, 0, "", [], Truthy(False)])
def test_flags_take_any_object_for_its_truth(false):
    assert refiner.normalize(TEXT, spaced=false) == refiner.normalize(TEXT, spaced=False)
    assert refiner.normalize(TEXT, "other", false) == refiner.normalize(TEXT, "other", False)
    assert refiner.clean(" “x” ", false) == refiner.clean(" “x” ", False)
    assert refiner.normalize_partial(TEXT, spaced=false) == refiner.normalize_partial(TEXT, spaced=False)
    assert refiner._tight_han_latin("好 a", false) == refiner._tight_han_latin("好 a", False)
    assert refiner._join_chat([("好", false), ("嗯", True)]) == refiner._join_chat([("好", False), ("嗯", True)])
    assert _core.splitlines("a\nb", false) == ["a", "b"]
    assert directives._parse("翻译成英文", "翻译成英文", false, false, false) == \
        directives._parse("翻译成英文", "翻译成英文", False, False, False)
    payload = {}
    ark._tier(payload, false)
    assert payload == {}
    assert Recorder.client().chat("m", "s", "u", fast=false).fast is False


@pytest.mark.parametrize("true", [1, "x", [0], Truthy(True), object()])
def test_true_objects_read_as_true(true):
    assert refiner.normalize(TEXT, spaced=true) == refiner.normalize(TEXT, spaced=True)
    assert _core.splitlines("a\nb", true) == ["a\n", "b"]
    payload = {}
    ark._tier(payload=payload, fast=true)
    assert payload == {"service_tier": "fast"}
    client = Recorder.client()
    assert client.respond("m", "p", "u", fast=true).fast is True
    assert b'"service_tier": "fast"' in client._transport.bodies[-1]


def test_an_error_raised_by_bool_propagates_unchanged():
    with pytest.raises(BoolFails, match="no truth"):
        refiner.normalize(TEXT, spaced=BadBool())
    with pytest.raises(BoolFails):
        refiner._join_chat([("好", BadBool())])
    with pytest.raises(BoolFails):
        ark._tier({}, BadBool())
    client = Recorder.client()
    with pytest.raises(BoolFails):
        client.chat("m", "s", "u", fast=BadBool())
    assert client._transport.bodies == []


class Idx:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_offsets_take_index_objects():
    text = "我们今天开会"
    for i in range(len(text) + 1):
        assert hanwords.starts_a_word(text, Idx(i)) is hanwords.starts_a_word(text, i)
    assert hanwords.replaceable(text, Idx(2), Idx(4)) is hanwords.replaceable(text, 2, 4)
    assert hanwords.starts_a_word(text, True) is hanwords.starts_a_word(text, 1)
    long_text = "第一段。" * 40 + "\n\n" + "第二段。" * 40
    assert paragraphs.at_most_two(long_text, Idx(10)) == paragraphs.at_most_two(long_text, 10)
    assert paragraphs.break_probability(Idx(30), Idx(2), "然后。", 50, 200.0) == \
        paragraphs.break_probability(30, 2, "然后。", 50, 200)
    assert _core.split("a b c", None, Idx(1)) == "a b c".split(None, 1)
    assert clarify._cut("甲，乙，丙", Idx(2), Idx(4)) == clarify._cut("甲，乙，丙", 2, 4)
    assert clarify._cut("甲，乙", False, True) == clarify._cut("甲，乙", 0, 1)
    raw = "我们下周做个付盘，顺便看看周抱"
    assert rhymes.common_han_sound_alikes(raw, limit=Idx(1)) == (("付盘", "复盘"),)
    assert rhymes.common_han_sound_alikes(raw, limit=True) == (("付盘", "复盘"),)
    assert rhymes.common_han_sound_alikes(raw, limit=Idx(0)) == ()
    assert ark._status_message(Idx(429)) == ark._status_message(429)


def test_integer_errors_are_pythons():
    # Beyond 64 bits, a position is merely out of range; a count raises as str.split does.
    assert hanwords.starts_a_word("我们", 10**30) is False
    assert hanwords.starts_a_word("我们", -10**30) is False
    with pytest.raises(OverflowError):
        _core.split("a b", None, 10**30)
    with pytest.raises(OverflowError):
        "a b".split(None, 10**30)
    with pytest.raises(TypeError, match="'float' object cannot be interpreted as an integer"):
        hanwords.starts_a_word("我们", 1.0)
    with pytest.raises(TypeError, match="'float' object cannot be interpreted as an integer"):
        paragraphs.at_most_two("x", 1.5)
    assert clarify._cut("甲，乙", -10**30, 10**30) == clarify._cut("甲，乙", 0, 3)
    with pytest.raises(TypeError, match="'float' object cannot be interpreted as an integer"):
        rhymes.common_han_sound_alikes("付盘", limit=1.0)
    assert len(rhymes.common_han_sound_alikes("付盘，周抱", limit=10**30)) == 2
    assert rhymes.common_han_sound_alikes("付盘，周抱", limit=-10**30) == ()
    with pytest.raises(TypeError, match="'float' object cannot be interpreted as an integer"):
        ark._status_message(429.0)
    assert _core.split("a b c", None, -1) == "a b c".split(None, -1)


def test_unchanged_text_is_the_argument_itself():
    plain = "没有数字的句子"
    assert numbers.write_digits(plain) is plain
    assert numbers.spell_digits(plain) is plain
    raw = "今天下午开会"
    assert directives.split_directive(raw)[0] is raw
    word = "abc"
    assert _core.strip(word) is word
    assert _core.rstrip(word, "x") is word
    padded = "  abc \n"
    assert _core.strip(padded) == padded.strip()
    assert _core.lstrip(padded) == padded.lstrip()
    assert _core.rstrip(padded, " \n") == padded.rstrip(" \n")


def test_lists_are_read_once_from_any_iterable():
    class Shrinking:
        """A flag whose truth test empties the list being read."""

        def __init__(self, items):
            self.items = items

        def __bool__(self):
            self.items.clear()
            return True

    items = []
    items.extend([("好", Shrinking(items)), ("嗯", True), ("对", False)])
    assert refiner._join_chat(items) == refiner._join_chat([("好", True), ("嗯", True), ("对", False)])
    client = Recorder.client()
    headers = types.MappingProxyType({"X-B": "1", "X-A": "二"})
    assert client._post(b"{}", headers, 1.0) == Recorder.REPLY
    assert list(client._transport.headers[-1].items()) == [("X-B", "1"), ("X-A", "二")]
    with pytest.raises(TypeError):  # pairs are no mapping
        client._post(b"{}", [("X-A", "1")], 1.0)
    with pytest.raises(TypeError):
        client._post(b"{}", {"X-A": 1}, 1.0)
    words = (w for w in ["需求", "排期", "接口"])
    assert register._count("需求排期接口", words) == register._count("需求排期接口", ["需求", "排期", "接口"])


def test_signatures_show_real_types():
    assert numbers.write_digits.__doc__.startswith("write_digits(text: str) -> str")
    assert refiner.normalize.__doc__.startswith(
        "normalize(text: str, app_kind: str = 'other', strip_wrappers: bool | None = True, "
        "spaced: bool | None = True) -> str")
    assert hanwords.starts_a_word.__doc__.startswith(
        "starts_a_word(text: str, index: typing.SupportsIndex) -> bool")
    assert refiner._single_item_indices.__doc__.startswith(
        "_single_item_indices(lines: collections.abc.Iterable[str]) -> list[int]")
    assert ark._parse.__doc__.startswith("_parse(raw: bytes | bytearray | memoryview | str) -> tuple")
    assert net.KeepAliveHTTPS.post.__doc__.startswith(
        "post(self, body: bytes, headers: collections.abc.Mapping[str, str], "
        "timeout: float | None = None) -> bytes")

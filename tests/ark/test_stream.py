"""Streamed chat: the line reader and chat_stream."""
import json

import pytest

from voxtrel import net
from voxtrel.polish import ark

from fakes import Streamer, Recorder, data, delta


def sealed(i):
    return ark._voxtrel_s(ark._VOXTREL_SEALED[i])


def parser():
    got = []
    return ark._StreamParser(got.append), got


def test_parser_fields():
    p, got = parser()
    assert (p._pieces, p.finish_reason, p.usage, p.done, p.text) == ([], "", None, False, "")
    assert p._on_text.__self__ is got


@pytest.mark.parametrize("line", [
    b"data: [DONE]", b"data:[DONE]", b"  data: [DONE]  \r\n", b"\tdata:   [DONE]\n",
])
def test_end_marker(line):
    p, _ = parser()
    p.feed(line)
    assert p.done is True


@pytest.mark.parametrize("line", [
    b"", b"\n", b": comment", b"event: message", b"id: 7", b"retry: 100", b"Data: {}",
    b"DATA: [DONE]", b"dat", b"\xe4\xbd\xa0\xe5\xa5\xbd",
])
def test_lines_that_change_nothing(line):
    p, got = parser()
    p.feed(line)
    assert (p.done, p._pieces, got, p.usage, p.finish_reason) == (False, [], [], None, "")


@pytest.mark.parametrize("line", [
    b"data:", b"data: ", b"data: [done]", b"data: {", b"data: [1]", b'data: "x"', b"data: null",
    b"data: 3",
])
def test_unreadable_events(line):
    p, _ = parser()
    with pytest.raises(ark.ArkError) as e:
        p.feed(line)
    assert str(e.value) == sealed(15) and e.value.status is None


@pytest.mark.parametrize("error, message", [
    ({"message": "rate limited"}, sealed(16) + "rate limited"),
    ({"message": "长" * 300}, sealed(16) + "长" * 120),
    ({}, sealed(17)), ({"message": None}, sealed(17)), ({"message": ""}, sealed(17)),
    ({"message": 42}, sealed(16) + "42"),
])
def test_error_events(error, message):
    p, got = parser()
    event = {"error": error, "choices": [{"delta": {"content": "不该出现"}}]}
    with pytest.raises(ark.ArkError) as e:
        p.feed(data(event))
    assert str(e.value) == message
    assert got == [] and p._pieces == []


def test_error_that_is_not_an_object_is_ignored():
    p, got = parser()
    p.feed(data({"error": "oops", "choices": [{"delta": {"content": "好"}}]}))
    assert got == ["好"]


def test_pieces_reasons_and_usage():
    p, got = parser()
    p.feed(delta("你"))
    p.feed(data({"choices": [{"delta": {"content": "好"}}, {"delta": {"content": "！"}}]}))
    for skipped in ([1, {"delta": "x"}, {"delta": {"content": None}}, {"delta": {"content": 5}},
                     {"delta": {"content": ""}}, {"delta": {"role": "assistant"}}],
                    {"a": {"delta": {"content": "x"}}}, "abc"):
        p.feed(data({"choices": skipped}))
    assert got == ["你", "好", "！"] and p.text == "你好！" and p._pieces == got
    p.feed(delta("", finish="length"))
    p.feed(data({"choices": [{"delta": {}, "finish_reason": None}]}))
    p.feed(data({"choices": [{"delta": {}, "finish_reason": ""}]}))
    assert p.finish_reason == "length"
    p.feed(data({"usage": {"prompt_tokens": 1}}))
    p.feed(data({"usage": {"prompt_tokens": 2}}))
    p.feed(data({"usage": {}}))
    p.feed(data({"usage": None, "choices": []}))
    assert p.usage == {"prompt_tokens": 2}
    p.feed(b"data: [DONE]")
    p.feed(delta("后"))
    assert p.done and got[-1] == "后"


def test_invalid_utf8_inside_content():
    p, got = parser()
    p.feed(b'data: {"choices": [{"delta": {"content": "a\xffb"}}]}\n')
    assert got == ["a\ufffdb"]


def test_choices_that_cannot_be_walked():
    p, _ = parser()
    with pytest.raises(ark.ArkError) as e:
        p.feed(data({"choices": 5}))
    assert str(e.value) == sealed(14) + "wrong_kind）"


def stream_client(lines=(), error=None, key="k"):
    t = Streamer(lines, error)
    return ark.ArkClient(key, transport=t), t


def test_chat_stream_reply():
    lines = [b": hello\n", delta("今天"), delta("开会"), delta("", "stop"),
             data({"choices": [], "usage": {"prompt_tokens": 50, "completion_tokens": 4,
                                            "prompt_tokens_details": {"cached_tokens": 32}}}),
             b"data: [DONE]\n"]
    c, t = stream_client(lines)
    got = []
    r = c.chat_stream("deepseek-v3", "系统", "用户", got.append, max_tokens=300, timeout=4.0,
                      fast=True)
    assert got == ["今天", "开会"]
    assert (r.text, r.finish_reason, r.input_tokens, r.cached_tokens, r.output_tokens, r.fast) == \
        ("今天开会", "stop", 50, 32, 4, True)
    payload = json.loads(t.calls[0][0])
    assert list(payload) == ["model", "messages", "max_tokens", "temperature", "stream",
                             "stream_options", "thinking", "service_tier"]
    assert payload["stream"] is True and payload["stream_options"] == {"include_usage": True}
    assert t.calls[0][2] == 4.0
    with pytest.raises(TypeError):  # a streamed request takes no cache key
        c.chat_stream("m", "s", "u", got.append, cache_key="x")


def test_chat_stream_end_rules(ark_log):
    c, _ = stream_client([b"data: [DONE]\n"])
    got = []
    r = c.chat_stream("m", "s", "u", got.append)
    assert (r.text, r.finish_reason, r.input_tokens, r.fast) == ("", "", 0, False)
    assert got == [] and [x.getMessage() for x in ark_log.records] == [sealed(22)]
    c, _ = stream_client([delta("好", "stop")])
    assert c.chat_stream("m", "s", "u", got.append).finish_reason == "stop"
    c, _ = stream_client([delta("半"), delta("句")])
    got = []
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", got.append)
    assert str(e.value) == sealed(9) and got == ["半", "句"]


def test_on_text_error_crosses_a_python_transport_unchanged():
    c, _ = stream_client([delta("一"), delta("二")])
    mine = ark.ArkError("stop typing", 499)

    def on_text(piece):
        raise mine
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", on_text)
    assert e.value is mine

    def other(piece):
        raise ValueError("typing failed")
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", other)
    assert str(e.value) == sealed(14) + "callback）"

    def interrupt(piece):
        raise KeyboardInterrupt
    with pytest.raises(KeyboardInterrupt):
        c.chat_stream("m", "s", "u", interrupt)


def test_stream_errors_from_the_transport():
    c, _ = stream_client([delta("一")], error=net.HTTPStatusError(429, b"{}"))
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert e.value.status == 429
    c, _ = stream_client([data({"error": {"message": "overloaded"}})])
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert str(e.value) == sealed(16) + "overloaded"


def test_stream_error_message_never_shows_the_key():
    key = "sk-LEAK-42"
    c, _ = stream_client([data({"error": {"message": "bad key " + key}})], key=key)
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert key not in str(e.value) and str(e.value).endswith("*" * len(key))


class NotCallable(Recorder):
    post_stream = "not callable"


@pytest.mark.parametrize("transport", [Recorder(), NotCallable()])
def test_cannot_stream_comes_first(transport):
    c = ark.ArkClient("", transport=transport)
    assert c.supports_stream is False
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert str(e.value) == sealed(8)
    assert transport.calls == []


def test_stream_timeout_rule():
    c, t = stream_client([b"data: [DONE]\n"])
    c.timeout = 6.5
    c.chat_stream("m", "s", "u", lambda p: None)
    c.chat_stream("m", "s", "u", lambda p: None, timeout=0)
    assert [call[2] for call in t.calls] == [6.5, 0]


def test_a_line_handed_over_after_the_stream_is_refused():
    kept = []

    class Keeper(Recorder):
        def post_stream(self, body, headers, on_line, timeout=None):
            kept.append(on_line)
            on_line(b"data: [DONE]\n")
    c = ark.ArkClient("k", transport=Keeper())
    c.chat_stream("m", "s", "u", lambda p: None)
    with pytest.raises(RuntimeError):
        kept[0](b"data: [DONE]\n")

"""The request frame: headers and the key test, request options, the body, the time-out rule,
and the mapping of every failure to ArkError."""
import json
import logging
import ssl
import socket

import pytest

import voxtrel
from voxtrel import net
from voxtrel.polish import ark

from fakes import Recorder


def sealed(i):
    return ark._voxtrel_s(ark._VOXTREL_SEALED[i])


def client(key="sk-abc", **kw):
    t = Recorder(**kw)
    return ark.ArkClient(key, transport=t, responses_transport=t), t


def test_headers_in_order():
    c, _ = client("AKLT-Xyz_09~!")
    h = c._headers()
    assert list(h.items()) == [("Content-Type", "application/json"),
                               ("Authorization", "Bearer AKLT-Xyz_09~!"),
                               ("User-Agent", "voxtrel/" + str(voxtrel.__version__))]
    assert c._headers() is not h


@pytest.mark.parametrize("key, entry", [
    ("", 10), ("   ", 10), ("\n\t", 10), (None, 10),
    ("ab cd", 11), ("ab\tcd", 11), ("ab\ncd", 11), ("abé", 11), ("ab\x7fcd", 11), ("密钥", 11),
    ("ab\x00", 11),
])
def test_unusable_keys_fail_before_anything_is_sent(key, entry):
    c, t = client(key)
    for call in (lambda: c._headers(), lambda: c.chat("m", "s", "u"),
                 lambda: c.create_prefix("m", "s"), lambda: c.respond("m", "p", "u")):
        with pytest.raises(ark.ArkError) as e:
            call()
        assert str(e.value) == sealed(entry)
        assert e.value.status is None and e.value.timed_out is False
    assert t.calls == []


def test_key_is_stripped():
    c, t = client(" sk-abc\r\n")
    assert c._api_key == "sk-abc"
    c.chat("m", "s", "u")
    assert t.calls[0][1]["Authorization"] == "Bearer sk-abc"


@pytest.mark.parametrize("model, thinking", [
    ("doubao-seed-1-6", True), ("x-deepseek-v3", True), ("deepseek", True),
    ("Doubao-Seed-1-6", False), ("DeepSeek-V3", False), ("doubao-pro", False),
])
def test_thinking_rule(model, thinking):
    c, t = client()
    c.chat(model, "s", "u")
    assert ("thinking" in t.payload()) is thinking
    if thinking:
        assert t.payload()["thinking"] == {"type": "disabled"}


def test_options_follow_fixed_members_in_order():
    c, t = client()
    c.chat("deepseek-r1", "系统", "用户", cache_key="ck-1", fast=True)
    assert list(t.payload()) == ["model", "messages", "max_tokens", "temperature", "thinking",
                                 "prompt_cache_key", "service_tier"]
    assert t.payload()["prompt_cache_key"] == "ck-1" and t.payload()["service_tier"] == "fast"
    c.chat("m", "s", "u", cache_key="", fast=False)
    assert list(t.payload()) == ["model", "messages", "max_tokens", "temperature"]


@pytest.mark.parametrize("kw", [
    {}, {"max_tokens": 60, "temperature": 0.0}, {"max_tokens": True, "temperature": 1e-05},
    {"max_tokens": 0, "temperature": 1e16}, {"temperature": 0.1 + 0.2}, {"temperature": -0.0},
])
def test_body_is_written_as_python_json(kw):
    c, t = client()
    system = '引号"反斜杠\\换行\n制表\t\x01 emoji 😀 \u2028'
    c.chat("m", system, "用户：你好", **kw)
    expected = {"model": "m", "messages": [{"role": "system", "content": system},
                                           {"role": "user", "content": "用户：你好"}],
                "max_tokens": kw.get("max_tokens", 2000), "temperature": kw.get("temperature", 0.2)}
    assert t.calls[0][0] == json.dumps(expected, ensure_ascii=False).encode()


def test_module_option_helpers():
    p = {"model": "m"}
    ark._tier(p, False)
    ark._route_by(p, "")
    assert p == {"model": "m"}
    ark._route_by(payload=p, cache_key="k")
    ark._tier(payload=p, fast=True)
    assert list(p.items())[1:] == [("prompt_cache_key", "k"), ("service_tier", "fast")]


@pytest.mark.parametrize("given, sent", [(None, 8.0), (0, 0), (2.5, 2.5)])
def test_timeout_rule(given, sent):
    c, t = client()
    c.chat("m", "s", "u", timeout=given)
    assert t.calls[0][2] == sent
    c.timeout = 3.0
    c.chat("m", "s", "u")
    assert t.calls[1][2] == 3.0


def test_post_calls_the_chat_transport():
    c, t = client(reply=b"raw")
    assert c._post(b"body", {"A": "b"}, 1.5) == b"raw"
    assert t.calls == [(b"body", {"A": "b"}, 1.5)]


class Boom(Exception):
    pass


def test_guarded_passes_ark_error_as_the_same_object():
    c, _ = client()
    err = ark.ArkError("原样", 418, True)

    def call():
        raise err
    with pytest.raises(ark.ArkError) as e:
        c._guarded(call)
    assert e.value is err
    assert c._guarded(lambda: "result") == "result"


# Errors are made in the test (a raised error kept by the parameters for the whole session
# would keep its traceback's frames, and the clients in them, alive).
@pytest.mark.parametrize("make, kind", [
    (lambda: ConnectionRefusedError("no"), "refused"), (ConnectionResetError, "reset"),
    (BrokenPipeError, "reset"), (lambda: ssl.SSLError("bad"), "tls"),
    (lambda: socket.gaierror("dns"), "dns"), (lambda: OSError("x"), "network"),
    (lambda: UnicodeEncodeError("utf-8", "\ud800", 0, 1, "s"), "encode"),
    (lambda: Boom("x"), "transport"), (lambda: ValueError("x"), "transport"),
])
def test_guarded_names_the_kind_of_other_failures(make, kind):
    c, _ = client(error=make())
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(14) + kind + "）"
    assert e.value.status is None and e.value.timed_out is False
    assert e.value.__cause__ is None and e.value.__context__ is None


def test_guarded_time_out():
    c, _ = client(error=TimeoutError("slow"))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(13) + "timeout）"
    assert e.value.timed_out is True and e.value.status is None


def test_guarded_lets_interrupts_through():
    c, _ = client(error=KeyboardInterrupt())
    with pytest.raises(KeyboardInterrupt):
        c.chat("m", "s", "u")
    with pytest.raises(SystemExit):
        c._guarded(lambda: (_ for _ in ()).throw(SystemExit(3)))


@pytest.mark.parametrize("status, logged", [(400, True), (429, True), (499, True), (500, False),
                                            (503, False), (302, False)])
def test_http_status_errors(status, logged, ark_log):
    body = b'{"error": {"message": "' + b"x" * 1000 + b'"}}'
    c, _ = client(error=net.HTTPStatusError(status, body))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == ark._status_message(status)
    assert e.value.status == status and e.value.timed_out is False
    records = [r for r in ark_log.records if r.name == "voxtrel.polish.ark"]
    if logged:
        assert len(records) == 1 and records[0].levelno == logging.WARNING
        expected = sealed(12).replace("%s", str(status), 1).replace("%s", body[:300].decode(), 1)
        assert records[0].getMessage() == expected
    else:
        assert records == []


def test_logged_body_cut_inside_a_character(ark_log):
    body = b"a" * 299 + "好".encode() + b"tail"
    c, _ = client(error=net.HTTPStatusError(400, body))
    with pytest.raises(ark.ArkError):
        c.chat("m", "s", "u")
    message = ark_log.records[0].getMessage()
    assert message.endswith("a" * 299 + "\ufffd")
    assert body[:300].decode("utf-8", "replace") == "a" * 299 + "\ufffd"


def test_empty_error_body(ark_log):
    c, _ = client(error=net.HTTPStatusError(401, b""))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert e.value.status == 401
    assert ark_log.records[0].getMessage() == sealed(12).replace("%s", "401", 1).replace("%s", "", 1)


@pytest.mark.parametrize("body, suffix", [
    (b'{"error": {"code": "ModelNotOpen", "message": "not activated"}}', " ModelNotOpen"),
    (b'{"error": {"code": "InvalidEndpointOrModel.NotFound"}}', " InvalidEndpointOrModel.NotFound"),
    (b'{"error": {"message": "no code"}}', ""),
    (b'{"error": {"code": 404}}', ""),
    (b'{"error": {"code": "has space"}}', ""),
    (b'{"error": {"code": "' + b"A" * 65 + b'"}}', ""),
    (b'{"error": "ModelNotOpen"}', ""),
    (b"ModelNotOpen", ""),
])
def test_error_code_of_a_4xx_body_is_appended(body, suffix):
    c, _ = client(error=net.HTTPStatusError(404, body))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == ark._status_message(404) + suffix
    assert ("ModelNotOpen" in str(e.value)) is ("ModelNotOpen" in suffix)


def test_error_code_not_appended_for_server_errors():
    c, _ = client(error=net.HTTPStatusError(503, b'{"error": {"code": "Overloaded"}}'))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == ark._status_message(503)


def test_key_never_in_log_or_error_text(ark_log):
    key = "sk-SECRET-0123456789"
    body = ('{"error": {"code": "' + key + '", "message": "bad key ' + key + '"}}').encode()
    c, _ = client(key, error=net.HTTPStatusError(401, body))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert key not in str(e.value) and key not in repr(e.value)
    assert key not in repr(c)
    text = "\n".join(r.getMessage() for r in ark_log.records)
    assert "bad key " + "*" * len(key) in text and key not in text
    # A key cut by the 300-byte limit shows none of its characters either.
    body = b"x" * 290 + key.encode()
    c, _ = client(key, error=net.HTTPStatusError(400, body))
    ark_log.clear()
    with pytest.raises(ark.ArkError):
        c.chat("m", "s", "u")
    assert ark_log.records[0].getMessage().endswith("x" * 290 + "*" * 10)


@pytest.mark.parametrize("where", ["model", "system", "user", "cache_key"])
def test_unencodable_text_fails_as_ark_error(where):
    c, t = client()
    texts = {"model": "m", "system": "s", "user": "u", "cache_key": "k"}
    texts[where] = "x\udc80"
    calls = {"chat": lambda: c.chat(**texts),
             "respond": lambda: c.respond(texts["model"], "p", texts["user"],
                                          cache_key=texts["cache_key"]),
             "create_prefix": lambda: c.create_prefix(texts["model"], texts["system"],
                                                      cache_key=texts["cache_key"])}
    carried = {"chat": {"model", "system", "user", "cache_key"},
               "respond": {"model", "user", "cache_key"},
               "create_prefix": {"model", "system", "cache_key"}}
    for name, call in calls.items():
        if where not in carried[name]:
            continue
        with pytest.raises(ark.ArkError) as e:
            call()
        assert str(e.value) == sealed(14) + "encode）"
    assert t.calls == []


def test_unwritable_option_fails_as_ark_error():
    c, t = client()
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u", max_tokens=object())
    assert str(e.value) == sealed(14) + "encode）"
    assert t.calls == []


def test_user_agent_follows_the_module_version(monkeypatch):
    c, t = client()
    monkeypatch.setattr(ark, "__version__", "9.8.7")
    c.chat("m", "s", "u")
    assert t.calls[-1][1]["User-Agent"] == "voxtrel/9.8.7"
    monkeypatch.setattr(ark, "__version__", (1, 2))
    assert c._headers()["User-Agent"] == "voxtrel/(1, 2)"

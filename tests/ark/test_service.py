"""The client and its keep-alive HTTPS transport against the local model-service double."""
import json
import logging
import os
import pathlib
import threading
import time

import pytest

from helpers import in_threads
from voxtrel import net
from voxtrel.polish import ark

from ark_double import (chat_reply, error_reply, events, json_reply, raw_reply, reset, slow,
                        stream_reply)


def sealed(i):
    return ark._voxtrel_s(ark._VOXTREL_SEALED[i])


USAGE = {"prompt_tokens": 30, "prompt_tokens_details": {"cached_tokens": 20}, "completion_tokens": 3}


def test_chat_over_https(service, client_on):
    c = client_on(service)
    service.script(chat_reply("今天下午三点开会。", usage=USAGE))
    r = c.chat("doubao-seed-1-6", "你是编辑。", "今天下午三点开会", cache_key="ck", fast=True)
    assert (r.text, r.finish_reason, r.input_tokens, r.cached_tokens, r.output_tokens, r.fast) == \
        ("今天下午三点开会。", "stop", 30, 20, 3, True)
    method, path, headers, body = service.requests[-1]
    assert (method, path) == ("POST", "/api/v3/chat/completions")
    assert headers["Authorization"] == "Bearer sk-test-123"
    assert headers["Content-Type"] == "application/json"
    assert headers["User-Agent"].startswith("voxtrel/")
    assert "今天下午三点开会" in body.decode()  # Han characters as UTF-8, not \u escapes
    assert list(json.loads(body))[-3:] == ["thinking", "prompt_cache_key", "service_tier"]


def test_keep_alive_one_handshake_for_many_requests(service, client_on):
    c = client_on(service)
    c.warm()
    service.script(chat_reply("好"))
    for _ in range(20):
        assert c.chat("m", "s", "u").text == "好"
    service.script(stream_reply(events("一", "二")))
    for _ in range(5):
        assert c.chat_stream("m", "s", "u", lambda p: None).text == "一二"
    # The warm-up and every request of the chat transport share one TLS connection; the
    # Responses transport, warmed too, holds the other.
    assert c._transport._connections_opened() == 1
    assert c._responses._connections_opened() == 1
    assert service.handshakes == 2
    assert service.requests[0][0] == "HEAD" and "Authorization" not in service.requests[0][2]


def test_streamed_chat_piece_by_piece(service, client_on):
    c = client_on(service)
    service.script(stream_reply(events("今", "天", "开", "会", usage=USAGE), drip=0.05))
    seen = []
    start = time.monotonic()
    r = c.chat_stream("m", "s", "u", lambda p: seen.append((p, time.monotonic() - start)))
    assert [p for p, _ in seen] == ["今", "天", "开", "会"]
    assert seen[0][1] < seen[-1][1] - 0.1  # each piece arrived as its line did
    assert (r.text, r.finish_reason, r.input_tokens, r.output_tokens) == ("今天开会", "stop", 30, 3)
    assert json.loads(service.requests[-1][3])["stream"] is True


def test_cut_stream_and_unfinished_stream(service, client_on):
    c = client_on(service)
    service.script(stream_reply(events("半", finish=None, done=False), cut=True))
    got = []
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", got.append)
    assert str(e.value) == sealed(14) + "reset）" and got == ["半"]
    service.script(stream_reply(events("半", finish=None, done=False)))
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", got.append)
    assert str(e.value) == sealed(9)
    # The client is usable after both.
    service.script(chat_reply("好"))
    assert c.chat("m", "s", "u").text == "好"


def test_error_event_and_on_text_error_through_the_native_transport(service, client_on):
    c = client_on(service)
    service.script(stream_reply([b'data: {"error": {"message": "quota exceeded"}}\n']))
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert str(e.value) == sealed(16) + "quota exceeded"
    mine = ark.ArkError("typing stopped")

    def on_text(piece):
        raise mine
    service.script(stream_reply(events("一", "二")))
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", on_text)
    assert e.value is mine
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: 1 / 0)
    assert str(e.value) == sealed(14) + "callback）"


@pytest.mark.parametrize("status, code, appended", [
    (404, "ModelNotOpen", " ModelNotOpen"), (404, "InvalidEndpointOrModel.NotFound",
                                             " InvalidEndpointOrModel.NotFound"),
    (401, "AuthenticationError", " AuthenticationError"), (429, "RateLimitExceeded", " RateLimitExceeded"),
    (500, "InternalServiceError", ""), (503, "ServerOverloaded", ""),
])
def test_error_statuses(service, client_on, ark_log, status, code, appended):
    c = client_on(service)
    service.script(error_reply(status, code))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == ark._status_message(status) + appended
    assert e.value.status == status and e.value.timed_out is False
    assert len(ark_log.records) == (1 if status < 500 else 0)
    service.script(stream_reply([], status=status))
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert e.value.status == status


def test_no_key_in_any_log_record(service, client_on, caplog):
    caplog.set_level(logging.DEBUG)
    key = "sk-live-9f8e7d6c5b4a"
    c = client_on(service, key=key)
    service.script(json_reply({"error": {"code": "InvalidKey", "message": "key " + key + " rejected"}}, 401))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert key not in str(e.value)
    assert caplog.records and all(key not in r.getMessage() for r in caplog.records)


def test_time_outs(service, client_on):
    c = client_on(service)
    service.script(slow(1.0, chat_reply("迟到")))
    start = time.monotonic()
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u", timeout=0.3)
    assert time.monotonic() - start < 0.9
    assert e.value.timed_out is True and e.value.status is None
    assert str(e.value) == sealed(13) + "timeout）"
    # A slow drip is bounded as a whole; the pieces already typed stay typed.
    service.script(stream_reply(events(*"一二三四五六七八九十"), drip=0.1))
    got = []
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", got.append, timeout=0.45)
    assert e.value.timed_out is True and 0 < len(got) < 10
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u", timeout=0)
    assert e.value.timed_out is True


def test_reset_and_garbage(service, client_on):
    c = client_on(service)
    service.script(reset)
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) in (sealed(14) + "reset）", sealed(14) + "network）")
    service.script(raw_reply(b"<html>bad gateway</html>"))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(20) + "not_json）"
    service.script(raw_reply(b"data: {not json}\n", 200))
    with pytest.raises(ark.ArkError) as e:
        c.chat_stream("m", "s", "u", lambda p: None)
    assert str(e.value) == sealed(15)


def test_prefixes_over_https(service, client_on):
    c = client_on(service)
    service.script(json_reply({"id": "resp_01", "usage": {"input_tokens": 900, "output_tokens": 0}}),
                   json_reply({"status": "completed", "output": [
                       {"type": "message", "content": [{"type": "output_text", "text": "好的"}]}],
                       "usage": {"input_tokens": 910, "input_tokens_details": {"cached_tokens": 900},
                                 "output_tokens": 2}}))
    pid, made = c.create_prefix("m", "系统提示", cache_key="ck")
    r = c.respond("m", pid, "用户")
    assert pid == "resp_01" and made.input_tokens == 900
    assert (r.text, r.finish_reason, r.cached_tokens) == ("好的", "stop", 900)
    paths = [p for m, p, _, _ in service.requests if m == "POST"]
    assert paths == ["/api/v3/responses", "/api/v3/responses"]
    assert service.bodies()[1]["previous_response_id"] == "resp_01"


def test_tls_is_verified(service):
    # Without the test CA the server's certificate is not trusted: nothing is sent.
    c = ark.ArkClient("sk-x", service.base_url, 3.0)
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(14) + "tls）"
    assert service.requests == []


def test_plain_http_only_to_loopback(plain_service, monkeypatch):
    # A proxy from the environment is not used for this machine: the key stays on it.
    monkeypatch.setenv("http_proxy", "http://192.0.2.1:3128")
    plain_service.script(chat_reply("本机"))
    c = ark.ArkClient("sk-x", plain_service.base_url, 3.0)
    assert c.chat("m", "s", "u").text == "本机"
    far = ark.ArkClient("sk-x", "http://192.0.2.1/api/v3", 3.0)
    with pytest.raises(ark.ArkError) as e:
        far.chat("m", "s", "u")
    assert str(e.value) == sealed(14) + "insecure_url）"


def test_refused_connection():
    c = ark.ArkClient("sk-x", "http://127.0.0.1:9/api/v3", 3.0)
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(14) + "refused）" and e.value.status is None


def test_clones_have_their_own_connections(plain_service):
    plain_service.script(chat_reply("好"))
    c = ark.ArkClient("sk-x", plain_service.base_url, 3.0)
    clones = [c.clone() for _ in range(3)]
    for k in [c, *clones]:
        k.warm()
    results = []

    def work(k):
        for _ in range(5):
            results.append(k.chat("m", "s", "u").text)
    in_threads(work, args=[c, *clones])
    assert results == ["好"] * 20
    assert all(k._transport._connections_opened() == 1 for k in [c, *clones])


# ---- the transport itself ----------------------------------------------------------------------

def transport(service, test_ca, path="/chat/completions", timeout=3.0):
    return net.KeepAliveHTTPS(service.base_url + path, timeout=timeout, ca_file=test_ca["ca"])


def test_transport_post_and_errors(service, test_ca):
    t = transport(service, test_ca)
    service.script(raw_reply(b"\x00raw bytes\xff"))
    assert t.post(b"{}", {"X-Test": "1"}) == b"\x00raw bytes\xff"
    assert service.requests[-1][2]["X-Test"] == "1"
    service.script(raw_reply(b'{"error": "nope"}', 418))
    with pytest.raises(net.HTTPStatusError) as e:
        t.post(b"{}", {})
    assert (e.value.status, e.value.body) == (418, b'{"error": "nope"}')
    assert isinstance(e.value, Exception)
    service.script(slow(1.0, raw_reply(b"late")))
    with pytest.raises(TimeoutError):
        t.post(b"{}", {}, timeout=0.2)
    with pytest.raises(ValueError):
        t.post(b"{}", {"X-Bad": "a\r\nInjected: 1"})


@pytest.mark.parametrize("as_path", [str, pathlib.Path, os.fsencode])
def test_transport_ca_file_is_any_path(service, test_ca, as_path):
    t = net.KeepAliveHTTPS(service.base_url + "/chat/completions", timeout=3.0,
                           ca_file=as_path(test_ca["ca"]))
    service.script(raw_reply(b"ok"))
    assert t.post(b"{}", {}) == b"ok"


def test_transport_stream_lines(service, test_ca):
    t = transport(service, test_ca)
    service.script(stream_reply([b"data: a\n", b"data: b", b"c\n\n", b"tail"]))
    lines = []
    t.post_stream(b"{}", {}, lines.append)
    assert lines == [b"data: a\n", b"data: bc\n", b"\n", b"tail"]
    assert all(type(x) is bytes for x in lines)

    class Stop(Exception):
        pass
    stop = Stop()

    def on_line(line):
        raise stop
    service.script(stream_reply([b"data: a\n", b"data: b\n"]))
    with pytest.raises(Stop) as e:
        t.post_stream(b"{}", {}, on_line)
    assert e.value is stop
    service.script(raw_reply(b"overloaded", 503))
    with pytest.raises(net.HTTPStatusError) as e:
        t.post_stream(b"{}", {}, lines.append)
    assert e.value.body == b"overloaded"


def test_transport_releases_the_gil(service, test_ca):
    t = transport(service, test_ca)
    service.script(slow(0.5, raw_reply(b"ok")))
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.01)
    th = threading.Thread(target=ticker)
    th.start()
    assert t.post(b"{}", {}) == b"ok"
    stop.set()
    th.join()
    assert len(ticks) > 5


def test_one_transport_serves_several_threads_at_once(plain_service):
    plain_service.script(slow(0.05, chat_reply("并行")))
    t = net.KeepAliveHTTPS(plain_service.base_url + ark.CHAT_PATH, timeout=5)
    c = ark.ArkClient("sk-x", plain_service.base_url, 5.0, t, None)
    results = []

    def work():
        for _ in range(4):
            results.append(c.chat("m", "s", "u").text)
    start = time.monotonic()
    in_threads(work, count=6)
    assert results == ["并行"] * 24
    # Calls that found the connection busy used connections of their own, at the same time.
    assert 1 < t._connections_opened() <= 6 + 4 * 6
    assert time.monotonic() - start < 24 * 0.05


def test_a_reply_too_large_is_refused(service, client_on):
    c = client_on(service)
    service.script(raw_reply(b"x" * (16 * 1024 * 1024 + 1)))
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(14) + "too_large）"
    service.script(chat_reply("好"))
    assert c.chat("m", "s", "u").text == "好"

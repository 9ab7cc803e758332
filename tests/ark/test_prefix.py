"""Cached prompt prefixes: create_prefix, respond and their reply readers."""
import json
import time

import pytest

from voxtrel.polish import ark

from fakes import Recorder


def sealed(i):
    return ark._voxtrel_s(ark._VOXTREL_SEALED[i])


def body(obj):
    return json.dumps(obj, ensure_ascii=False).encode()


USAGE = {"input_tokens": 120, "input_tokens_details": {"cached_tokens": 100}, "output_tokens": 7}


def clients(reply):
    chat, responses = Recorder(), Recorder(reply=reply)
    return ark.ArkClient("k", transport=chat, responses_transport=responses), chat, responses


def test_create_prefix_request_and_reply():
    c, chat, t = clients(body({"id": "resp_abc", "usage": USAGE}))
    before = int(time.time())
    pid, r = c.create_prefix("doubao-seed-1-6", "系统提示", cache_key="ck")
    after = int(time.time())
    assert pid == "resp_abc"
    assert (r.text, r.input_tokens, r.cached_tokens, r.output_tokens, r.finish_reason, r.fast) == \
        ("", 120, 100, 7, "", False)
    p = t.payload()
    assert list(p) == ["model", "input", "caching", "expire_at", "thinking", "prompt_cache_key"]
    assert p["input"] == [{"role": "system", "content": "系统提示"}]
    assert p["caching"] == {"type": "enabled", "prefix": True}
    assert type(p["expire_at"]) is int and before + 3600 <= p["expire_at"] <= after + 3600
    assert chat.calls == [] and t.calls[0][2] == 8.0
    c.create_prefix("m", "s", timeout=0)
    assert list(t.payload()) == ["model", "input", "caching", "expire_at"] and t.calls[-1][2] == 0


@pytest.mark.parametrize("reply, entry, kind", [
    (b"[]", 6, "wrong_kind"), (body({"object": "response"}), 6, "missing_member"),
    (b"nope", 6, "not_json"), (b"", 6, "not_json"), (b"\xc3(", 6, "not_utf8"),
    (body({"id": ""}), 7, None), (body({"id": 12}), 7, None), (body({"id": None}), 7, None),
])
def test_create_prefix_unusable_replies(reply, entry, kind):
    c, _, _ = clients(reply)
    with pytest.raises(ark.ArkError) as e:
        c.create_prefix("m", "s")
    assert str(e.value) == sealed(entry) + (kind + "）" if kind else "")


def test_create_prefix_without_usage_warns(ark_log):
    c, _, _ = clients(body({"id": "r1"}))
    pid, r = c.create_prefix("m", "s")
    assert pid == "r1" and (r.input_tokens, r.cached_tokens, r.output_tokens) == (0, 0, 0)
    assert [x.getMessage() for x in ark_log.records] == [sealed(22)]


def test_respond_request_and_reply():
    reply = {"status": "completed", "usage": USAGE,
             "output": [{"type": "reasoning", "content": [{"text": "想"}]},
                        {"type": "message", "content": [{"type": "output_text", "text": "你"}, 5,
                                                        {"type": "refusal"}, {"text": "好"}]}]}
    c, _, t = clients(body(reply))
    r = c.respond("deepseek-v3", "", "用户", max_tokens=99, cache_key="ck", fast=True)
    assert (r.text, r.finish_reason, r.input_tokens, r.cached_tokens, r.output_tokens, r.fast) == \
        ("你好", "stop", 120, 100, 7, True)
    p = t.payload()
    assert list(p) == ["model", "previous_response_id", "input", "max_output_tokens", "temperature",
                       "store", "thinking", "prompt_cache_key", "service_tier"]
    assert p["previous_response_id"] == "" and p["store"] is False and p["max_output_tokens"] == 99
    c.respond("m", "resp_1", "u")
    assert list(t.payload()) == ["model", "previous_response_id", "input", "max_output_tokens",
                                 "temperature", "store"]
    assert c.respond("m", "p", "u").fast is False


@pytest.mark.parametrize("reply, text, finish", [
    ({"output": [], "status": "completed"}, "", "stop"),
    ({"output": [], "status": "incomplete",
      "incomplete_details": {"reason": "max_output_tokens"}}, "", "length"),
    ({"output": [], "status": "incomplete", "incomplete_details": {"reason": "content_filter"}},
     "", "incomplete"),
    ({"output": [], "status": "incomplete", "incomplete_details": None}, "", "incomplete"),
    ({"output": [], "status": "incomplete"}, "", "incomplete"),
    ({"output": []}, "", ""), ({"output": [], "status": None}, "", ""),
    ({"output": [], "status": "in_progress"}, "", "in_progress"),
    ({"output": "text", "status": "completed"}, "", "stop"),
    ({"output": {"type": "message"}}, "", ""),
    ({"output": [{"type": "message"}]}, "", ""),
    ({"output": [{"type": "message", "content": "abc"}]}, "", ""),
    ({"output": [{"type": "message", "content": [{"text": " 前后 "}]}]}, " 前后 ", ""),
])
def test_parse_response(reply, text, finish):
    assert ark._parse_response(body(reply))[:2] == (text, finish)


@pytest.mark.parametrize("reply, kind", [
    ({"status": "completed"}, "missing_member"), ({"output": None}, "wrong_kind"),
    ({"output": 3}, "wrong_kind"), ({"output": [{"type": "message", "content": None}]}, "wrong_kind"),
    ({"output": [{"type": "message", "content": [{"text": None}]}]}, "wrong_kind"),
    ({"output": [{"type": "message", "content": [{"text": 5}]}]}, "wrong_kind"),
    ([1], "wrong_kind"),
])
def test_parse_response_failures(reply, kind):
    with pytest.raises(ark.ArkError) as e:
        ark._parse_response(body(reply))
    assert str(e.value) == sealed(20) + kind + "）"


@pytest.mark.parametrize("usage, counts", [
    (USAGE, (120, 100, 7)),
    ({"input_tokens": 5, "input_tokens_details": None, "output_tokens": 1}, (5, 0, 1)),
    ({"input_tokens": -1, "input_tokens_details": {"cached_tokens": 2.5}, "output_tokens": True},
     (0, 0, 0)),
])
def test_response_token_counts(usage, counts):
    assert ark._response_token_counts(usage) == counts


def test_no_responses_transport():
    c = ark.ArkClient("", transport=Recorder())
    for call in (lambda: c.create_prefix("m", "s"), lambda: c.respond("m", "p", "u")):
        with pytest.raises(ark.ArkError) as e:
            call()
        assert str(e.value) == sealed(5)

"""Chat completions: the reply reader, token counts and the call itself."""
import json

import pytest

from voxtrel.polish import ark

from fakes import Recorder


def sealed(i):
    return ark._voxtrel_s(ark._VOXTREL_SEALED[i])


def body(obj):
    return json.dumps(obj, ensure_ascii=False).encode()


GOOD = {"choices": [{"message": {"role": "assistant", "content": "今天下午三点开会。"},
                     "finish_reason": "stop"}],
        "usage": {"prompt_tokens": 120, "prompt_tokens_details": {"cached_tokens": 100},
                  "completion_tokens": 7}}


@pytest.mark.parametrize("raw, kind", [
    (b"", "not_json"), (b"not json", "not_json"), (b"\xff\xfe{}", "not_utf8"),
    (b"[1, 2]", "wrong_kind"), (b'"text"', "wrong_kind"),
    (body({"choices": None}), "wrong_kind"), (body({"choices": 3}), "wrong_kind"),
    (body({"choices": True}), "wrong_kind"), (body({"choices": "abc"}), "wrong_kind"),
    (body({"choices": [5]}), "wrong_kind"), (body({"choices": [{"message": "hi"}]}), "wrong_kind"),
    (body({"choices": [{"message": None}]}), "wrong_kind"),
    (body({"choices": [{"message": ["content"]}]}), "wrong_kind"),
    (body({"error": {"code": "x", "message": "boom"}}), "missing_member"),
    (body({"choices": {"0": {}}}), "missing_member"),
    (body({"choices": [{}]}), "missing_member"), (body({"choices": [{"message": {}}]}), "missing_member"),
    (body({"choices": []}), "out_of_range"), (body({"choices": ""}), "out_of_range"),
])
def test_unreadable_replies(raw, kind):
    with pytest.raises(ark.ArkError) as e:
        ark._parse(raw)
    assert str(e.value) == sealed(20) + kind + "）"
    assert e.value.status is None and e.value.timed_out is False and e.value.__cause__ is None


@pytest.mark.parametrize("content", [None, 3, True, ["a"], {"a": 1}])
def test_content_that_is_not_text(content):
    with pytest.raises(ark.ArkError) as e:
        ark._parse(body({"choices": [{"message": {"content": content}}]}))
    assert str(e.value) == sealed(21)


@pytest.mark.parametrize("reason, read", [
    (None, ""), ("", ""), ("stop", "stop"), ("length", "length"), (False, ""), (0, ""),
    ("content_filter", "content_filter"), (7, "7"),
])
def test_finish_reason(reason, read):
    choice = {"message": {"content": ""}, "finish_reason": reason}
    assert ark._parse(body({"choices": [choice]}))[1] == read
    assert ark._parse(body({"choices": [{"message": {"content": ""}}]}))[1] == ""


def test_parse_reads_only_the_first_choice():
    two = {"choices": [{"message": {"content": "第一"}, "finish_reason": "stop"},
                       {"message": {"content": "第二"}, "finish_reason": "length"}]}
    assert ark._parse(body(two)) == ("第一", "stop", None)
    assert ark._parse(body(GOOD)) == ("今天下午三点开会。", "stop", GOOD["usage"])
    assert ark._parse(body({"choices": [{"message": {"content": ""}}], "usage": None}))[2] is None
    # A byte-order mark in front, as json.loads takes it.
    assert ark._parse(b"\xef\xbb\xbf" + body(GOOD))[0] == "今天下午三点开会。"


@pytest.mark.parametrize("value, counted", [
    (0, 0), (5, 5), (2**40, 2**40), (-3, 0), (12.5, 0), (12.0, 0), (True, 0), (False, 0),
    (None, 0), ("12", 0), ([1], 0), ({"a": 1}, 0), (2**80, 2**80),
])
def test_count(value, counted):
    assert ark._count(value) == counted and type(ark._count(value)) is int


@pytest.mark.parametrize("usage, counts, warned", [
    (GOOD["usage"], (120, 100, 7), False),
    ({"prompt_tokens": 9, "completion_tokens": 2}, (9, 0, 2), False),
    ({"prompt_tokens": 9, "prompt_tokens_details": None, "completion_tokens": 2}, (9, 0, 2), False),
    ({"prompt_tokens": -3, "prompt_tokens_details": {"cached_tokens": 1.5},
      "completion_tokens": "4"}, (0, 0, 0), False),
    ({}, (0, 0, 0), False), (None, (0, 0, 0), True), ([1, 2], (0, 0, 0), True),
    ("usage", (0, 0, 0), True),
])
def test_token_counts(usage, counts, warned, ark_log):
    assert ark._token_counts(usage) == counts
    assert [r.getMessage() for r in ark_log.records] == ([sealed(22)] if warned else [])


def test_chat_reply():
    t = Recorder(reply=body(GOOD))
    c = ark.ArkClient("k", transport=t)
    r = c.chat("doubao-pro", "系统", "用户")
    assert (r.text, r.input_tokens, r.cached_tokens, r.output_tokens, r.finish_reason, r.fast) == \
        ("今天下午三点开会。", 120, 100, 7, "stop", False)
    assert isinstance(r, ark.ArkReply) and 0 < r.latency < 5
    assert t.payload() == {"model": "doubao-pro",
                           "messages": [{"role": "system", "content": "系统"},
                                        {"role": "user", "content": "用户"}],
                           "max_tokens": 2000, "temperature": 0.2}
    assert t.calls[0][2] == 8.0
    assert c.chat("m", "s", "u", fast=True).fast is True
    r = c.chat(model="m", system="s", user="u", max_tokens=8, temperature=0.0, timeout=2.5,
               cache_key="k1", fast=False)
    assert t.payload()["max_tokens"] == 8 and t.calls[-1][2] == 2.5


def test_chat_without_usage_warns_once(ark_log):
    c = ark.ArkClient("k", transport=Recorder(reply=body({"choices": [{"message": {"content": ""}}]})))
    r = c.chat("m", "s", "u")
    assert (r.text, r.input_tokens, r.cached_tokens, r.output_tokens, r.finish_reason) == ("", 0, 0, 0, "")
    assert [rec.getMessage() for rec in ark_log.records] == [sealed(22)]


def test_chat_failures_leave_the_client_usable():
    t = Recorder(reply=b"{}")
    c = ark.ArkClient("k", transport=t)
    with pytest.raises(ark.ArkError) as e:
        c.chat("m", "s", "u")
    assert str(e.value) == sealed(20) + "missing_member）"
    t.reply = body(GOOD)
    assert c.chat("m", "s", "u").text == "今天下午三点开会。"

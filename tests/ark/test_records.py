"""The module's names, constants, records and errors, and the text of an HTTP status."""
import dataclasses
import inspect

import pytest

import voxtrel
from voxtrel import net
from voxtrel.polish import ark


def test_constants_and_imported_names():
    assert ark.DEFAULT_BASE_URL.startswith("https://") and ark.DEFAULT_BASE_URL.endswith("/api/v3")
    assert ark.CHAT_PATH == "/chat/completions" and ark.RESPONSES_PATH == "/responses"
    assert ark.PREFIX_TTL_SECONDS == 3600 and type(ark.PREFIX_TTL_SECONDS) is int
    assert ark.log.name == "voxtrel.polish.ark"
    assert len(ark._VOXTREL_SEALED) == 23
    assert all(isinstance(b, bytes) and b.startswith(b"VXS1") for b in ark._VOXTREL_SEALED)
    assert ark.KeepAliveHTTPS is net.KeepAliveHTTPS
    assert ark.HTTPStatusError is net.HTTPStatusError
    assert ark.__version__ == voxtrel.__version__
    assert list(ark._STATUS_HINTS) == [400, 401, 403, 404, 429]
    opened = [ark._voxtrel_s(b) for b in ark._VOXTREL_SEALED[:5]]
    assert list(ark._STATUS_HINTS.values()) == opened
    # The 404 hint never names the service's code: the text holds it only when the service said so.
    assert "ModelNotOpen" not in ark._STATUS_HINTS[404]


def test_signatures():
    assert str(inspect.signature(ark.ArkError)) == "(message, status=None, timed_out=False)"
    assert [p for p in inspect.signature(ark.ArkReply).parameters] == [
        "text", "input_tokens", "cached_tokens", "output_tokens", "latency", "finish_reason", "fast"]
    first = lambda f: f.__doc__.splitlines()[0]  # noqa: E731
    assert first(ark.ArkClient.__init__) == (
        "__init__(self, api_key: str | None, base_url: str = DEFAULT_BASE_URL, timeout: float = 8.0, "
        "transport: Transport | None = None, responses_transport: Transport | None = None) -> None")
    assert first(ark.ArkClient.chat) == (
        "chat(self, model: str, system: str, user: str, max_tokens: int = 2000, "
        "temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', "
        "fast: bool = False) -> ArkReply")
    assert first(ark.ArkClient.chat_stream) == (
        "chat_stream(self, model: str, system: str, user: str, on_text: Callable[[str], object], "
        "max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, "
        "fast: bool = False) -> ArkReply")
    assert first(ark.ArkClient.create_prefix) == (
        "create_prefix(self, model: str, system: str, timeout: float | None = None, "
        "cache_key: str = '') -> tuple[str, ArkReply]")
    assert first(ark.ArkClient.respond) == (
        "respond(self, model: str, prefix_id: str, user: str, max_tokens: int = 2000, "
        "temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', "
        "fast: bool = False) -> ArkReply")
    # Every parameter by position and by name.
    from fakes import Recorder
    t = Recorder(reply=b'{"id": "r", "output": [], "choices": [{"message": {"content": "x"}}]}')
    c = ark.ArkClient("k", ark.DEFAULT_BASE_URL, 8.0, t, t)
    c.chat("m", "s", "u", 10, 0.5, 1.0, "ck", True)
    c.respond(model="m", prefix_id="p", user="u", max_tokens=1, temperature=0.0, timeout=None,
              cache_key="", fast=False)
    c.create_prefix("m", "s", None, "ck")


def test_reply_is_a_frozen_dataclass():
    r = ark.ArkReply(text="")
    assert (r.input_tokens, r.cached_tokens, r.output_tokens, r.latency, r.finish_reason, r.fast) == \
        (0, 0, 0, 0.0, "", None)
    assert dataclasses.is_dataclass(r)
    with pytest.raises(dataclasses.FrozenInstanceError):
        r.text = "x"
    full = ark.ArkReply("答", 120, 100, 7, 0.5, "stop", True)
    copy = dataclasses.replace(full, input_tokens=1)
    assert full.input_tokens == 120 and copy.input_tokens == 1 and copy != full
    assert ark.ArkReply("答", 120, 100, 7, 0.5, "stop", True) == full
    assert ark.ArkReply.__module__ == "voxtrel.polish.ark"


@pytest.mark.parametrize("args, kwargs, status, timed_out", [
    (("出错了",), {}, None, False),
    (("出错了", 429), {}, 429, False),
    (("出错了",), {"timed_out": True}, None, True),
    ((), {"message": "出错了", "status": 401, "timed_out": False}, 401, False),
])
def test_ark_error(args, kwargs, status, timed_out):
    e = ark.ArkError(*args, **kwargs)
    assert isinstance(e, Exception) and e.args == ("出错了",) and str(e) == "出错了"
    assert e.status == status and e.timed_out is timed_out
    assert ark.ArkError.__module__ == "voxtrel.polish.ark"


def sealed(i):
    return ark._voxtrel_s(ark._VOXTREL_SEALED[i])


@pytest.mark.parametrize("status, lead", [
    (400, 0), (401, 1), (403, 2), (404, 3), (429, 4),
    (500, 18), (503, 18), (599, 18), (402, 19), (499, 19), (302, 19), (200, 19),
])
def test_status_message(status, lead):
    assert ark._status_message(status) == sealed(lead) + f"（HTTP {status}）"


def test_sealed_texts_are_plain_and_complete():
    texts = [sealed(i) for i in range(23)]
    assert all(t and t == t.strip() for t in texts)
    for i in (6, 13, 14, 20):  # followed by a failure kind and "）"
        assert texts[i].endswith("（")
    assert texts[12].count("%s") == 2

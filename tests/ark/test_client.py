"""Construction, transports, clone, supports_stream and warm."""

import pytest

from helpers import in_threads
from voxtrel import net
from voxtrel.polish import ark

from fakes import Recorder, Streamer


def test_own_transports():
    c = ark.ArkClient(" k\n", "https://example.invalid/api/v3//", 3.0)
    assert (c._api_key, c._base_url, c.timeout, c._own_transports) == \
        ("k", "https://example.invalid/api/v3//", 3.0, True)
    assert type(c._transport) is net.KeepAliveHTTPS and type(c._responses) is net.KeepAliveHTTPS
    assert c._transport.url == "https://example.invalid/api/v3/chat/completions"
    assert c._responses.url == "https://example.invalid/api/v3/responses"
    assert c._transport.timeout == 3.0
    assert c.supports_stream is True
    d = ark.ArkClient("k")
    assert d._base_url == ark.DEFAULT_BASE_URL
    assert d.timeout == 8.0 and d._transport.url == ark.DEFAULT_BASE_URL + ark.CHAT_PATH


def test_given_transports():
    t, r = Recorder(), Recorder()
    for transport, responses, chat_is, resp_is in [
        (t, None, t, None), (None, r, None, r), (t, r, t, r)]:
        c = ark.ArkClient("k", "https://h/api/v3", 1.0, transport, responses)
        assert c._own_transports is False and c.clone() is None
        assert (c._transport is chat_is) if chat_is else type(c._transport) is net.KeepAliveHTTPS
        assert c._responses is resp_is


def test_transport_construction_goes_through_the_module_name(monkeypatch):
    built = []

    class Fake(Recorder):
        def __init__(self, url, timeout):
            super().__init__()
            built.append((url, timeout))
    monkeypatch.setattr(ark, "KeepAliveHTTPS", Fake)
    c = ark.ArkClient("k", "https://h/v3/", 2.0)
    assert built == [("https://h/v3/chat/completions", 2.0), ("https://h/v3/responses", 2.0)]
    assert isinstance(c._transport, Fake)

    class Broken:
        def __init__(self, url, timeout):
            raise LookupError("cannot build")
    monkeypatch.setattr(ark, "KeepAliveHTTPS", Broken)
    with pytest.raises(LookupError, match="cannot build"):
        ark.ArkClient("k")


def test_clone():
    c = ark.ArkClient("k", "https://h/api/v3/", 2.0)
    c.timeout = 4.5
    d = c.clone()
    assert isinstance(d, ark.ArkClient) and d is not c
    assert (d._api_key, d._base_url, d.timeout, d._own_transports) == ("k", "https://h/api/v3/", 4.5, True)
    assert d._transport is not c._transport and d._responses is not c._responses


def test_supports_stream_follows_the_chat_transport():
    assert ark.ArkClient("k", transport=Streamer()).supports_stream is True
    assert ark.ArkClient("k", transport=Recorder(), responses_transport=Streamer()).supports_stream is False
    t = Recorder()
    c = ark.ArkClient("k", transport=t)
    t.post_stream = lambda *a, **k: None  # looked up at the time of use
    assert c.supports_stream is True


def test_warm():
    order = []

    class Warm(Recorder):
        def __init__(self, name):
            super().__init__()
            self.name = name

        def warm(self):
            order.append(self.name)
            return "ignored"
    ark.ArkClient("k", transport=Warm("chat"), responses_transport=Warm("responses")).warm()
    assert order == ["chat", "responses"]
    ark.ArkClient("k", transport=Warm("only")).warm()
    assert order[-1] == "only"
    ark.ArkClient("k", transport=Recorder()).warm()  # no warm: nothing

    class Fails(Recorder):
        def warm(self):
            raise OSError("no network")
    order.clear()
    with pytest.raises(OSError, match="no network"):
        ark.ArkClient("k", transport=Fails(), responses_transport=Warm("never")).warm()
    assert order == []


def test_many_threads_share_one_client():
    t = Recorder(reply=b'{"choices": [{"message": {"content": "ok"}}]}')
    c = ark.ArkClient("k", transport=t)
    results = []

    def work():
        for _ in range(50):
            results.append(c.chat("m", "s", "u", max_tokens=1).text)
    in_threads(work, count=8)
    assert results == ["ok"] * 400 and len(t.calls) == 400


def test_a_cycle_through_a_transport_is_collected():
    import gc
    import weakref

    t = Recorder()
    c = ark.ArkClient("k", transport=t)
    t.client = c  # transport -> client -> transport
    ref = weakref.ref(t)
    del t, c
    gc.collect()
    assert ref() is None

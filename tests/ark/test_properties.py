"""The body and the logged error text against Python's own json and bytes.decode."""
import json

from hypothesis import given, strategies as st

from voxtrel import net
from voxtrel.polish import ark

from fakes import Recorder

TEXT = st.text(st.characters(blacklist_categories=("Cs",)), max_size=60)
NUMBER = st.one_of(st.integers(-2**63, 2**63 - 1), st.floats(allow_nan=False), st.booleans())


@given(system=TEXT, user=TEXT, model=TEXT, max_tokens=NUMBER, temperature=NUMBER, cache_key=TEXT)
def test_body_is_python_json(system, user, model, max_tokens, temperature, cache_key):
    t = Recorder()
    c = ark.ArkClient("k", transport=t)
    c.chat(model, system, user, max_tokens=max_tokens, temperature=temperature, cache_key=cache_key)
    payload = {"model": model, "messages": [{"role": "system", "content": system},
                                            {"role": "user", "content": user}],
               "max_tokens": max_tokens, "temperature": temperature}
    if "doubao-seed" in model or "deepseek" in model:
        payload["thinking"] = {"type": "disabled"}
    if cache_key:
        payload["prompt_cache_key"] = cache_key
    assert t.calls[0][0] == json.dumps(payload, ensure_ascii=False).encode()


@given(body=st.binary(max_size=400))
def test_logged_body_is_python_replacement_decoding(body):
    import logging

    records = []

    class Keep(logging.Handler):
        def emit(self, record):
            records.append(record.getMessage())
    log = logging.getLogger("voxtrel.polish.ark")
    handler = Keep()
    log.addHandler(handler)
    try:
        c = ark.ArkClient("sk-a-key-no-body-holds-0123456789",
                           transport=Recorder(error=net.HTTPStatusError(400, body)))
        try:
            c.chat("m", "s", "u")
        except ark.ArkError:
            pass
    finally:
        log.removeHandler(handler)
    fmt = ark._voxtrel_s(ark._VOXTREL_SEALED[12])
    assert records == [fmt.replace("%s", "400", 1).replace("%s", body[:300].decode("utf-8", "replace"), 1)]

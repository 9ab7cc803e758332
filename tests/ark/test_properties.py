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


# Reply shapes near the real ones: each member either right, missing, or of another kind.
SCALAR = st.one_of(st.none(), st.booleans(), st.integers(-5, 5), st.text(max_size=4))
ANY = st.recursive(SCALAR, lambda inner: st.one_of(st.lists(inner, max_size=3),
                                                    st.dictionaries(st.text(max_size=3), inner,
                                                                    max_size=3)), max_leaves=6)
REASON = st.one_of(st.none(), st.sampled_from(["", "stop", "length", "content_filter"]))


def maybe(strategy):
    return st.one_of(strategy, ANY, st.just(KeyError))


def either(strategy):
    return st.one_of(strategy, ANY)


def build(d):
    return {k: v for k, v in d.items() if v is not KeyError}


MESSAGE = st.builds(lambda c: build({"role": "assistant", "content": c}), maybe(st.text(max_size=6)))
CHOICE = st.builds(lambda m, r: build({"message": m, "finish_reason": r}), maybe(MESSAGE), REASON)
CHAT = st.builds(lambda cs, u: build({"choices": cs, "usage": u}),
                 maybe(st.lists(either(CHOICE), max_size=2)), maybe(ANY))

PART = st.builds(lambda t: build({"type": "output_text", "text": t}), maybe(st.text(max_size=5)))
ITEM = st.builds(lambda ty, c: build({"type": ty, "content": c}),
                 st.sampled_from(["message", "reasoning"]), maybe(st.lists(either(PART), max_size=3)))
STATUS = st.one_of(st.none(), st.sampled_from(["completed", "incomplete", "in_progress", ""]))
DETAILS = st.one_of(st.none(), st.builds(lambda r: build({"reason": r}),
                                         maybe(st.sampled_from(["max_output_tokens", "content_filter"]))))
RESPONSE = st.builds(lambda o, s, d, u: build({"output": o, "status": s, "incomplete_details": d,
                                               "usage": u}),
                     maybe(st.lists(either(ITEM), max_size=3)), STATUS, DETAILS, maybe(ANY))


def outcome(fn, raw):
    try:
        return ("ok", fn(raw))
    except ark.ArkError as e:
        return ("error", str(e))


@given(reply=st.one_of(CHAT, ANY))
def test_parse_against_the_reference(reply):
    import ark_reference as ref

    raw = json.dumps(reply, ensure_ascii=False).encode()
    sealed = lambda i: ark._voxtrel_s(ark._VOXTREL_SEALED[i])  # noqa: E731
    try:
        expected = ref.parse(raw)
    except ref.Unreadable as e:
        expected = ("error", sealed(20) + str(e) + "）")
    else:
        expected = ("error", sealed(21)) if expected == "not_text" else ("ok", expected)
    assert outcome(ark._parse, raw) == expected


@given(reply=st.one_of(RESPONSE, ANY))
def test_parse_response_against_the_reference(reply):
    import ark_reference as ref

    raw = json.dumps(reply, ensure_ascii=False).encode()
    try:
        expected = ("ok", ref.parse_response(raw))
    except ref.Unreadable as e:
        expected = ("error", ark._voxtrel_s(ark._VOXTREL_SEALED[20]) + str(e) + "）")
    assert outcome(ark._parse_response, raw) == expected

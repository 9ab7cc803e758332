"""The model service client against the local HTTPS double of the service (tests/ark).

Prints, on one kept-alive TLS connection to the same loopback server:
  - requests per second and latency (median, p99) of KeepAliveHTTPS.post from Python, of
    ArkClient.chat on its native transport (the request frame, JSON writing and reply reading
    included), and of a plain Python http.client loop as the baseline in the same run;
  - the time to the first streamed piece and to the whole answer of chat_stream, for an answer
    the server drips one piece every 20 ms;
  - if the C++ benchmark is built (-DVOXTREL_BENCH=ON), KeepAliveHTTPS from C++ against a raw
    libcurl loop with the same options, and the latency the transport adds per request.
Figures only: nothing is asserted. The server is Python's, so absolute figures are the server's;
compare the rows with each other.
"""
import http.client
import json
import logging
import ssl
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "ark"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from ark_double import ServiceDouble, chat_reply, events, make_ca, stream_reply  # noqa: E402
from timing import timed  # noqa: E402

from voxtrel import net  # noqa: E402
from voxtrel.polish import ark  # noqa: E402

ROUNDS = 500
BODY = json.dumps({"model": "m", "messages": [], "max_tokens": 1}).encode()
HEADERS = {"Content-Type": "application/json", "Authorization": "Bearer bench"}


def row(name, median, p99):
    print(f"{name:34s} {1 / median:8.0f} req/s  median {median * 1e6:8.1f} us  p99 {p99 * 1e6:8.1f} us")


def main():
    logging.getLogger("voxtrel.polish.ark").setLevel(logging.ERROR)
    ca = make_ca(tempfile.mkdtemp())
    with ServiceDouble(ca) as svc:
        svc.script(chat_reply("好", usage={"prompt_tokens": 1, "completion_tokens": 1}))
        url = svc.base_url + ark.CHAT_PATH
        t = net.KeepAliveHTTPS(url, timeout=10, ca_file=ca["ca"])
        t.warm()
        chat = ark.ArkClient("bench", svc.base_url, 10.0, t, None)

        ctx = ssl.create_default_context(cafile=ca["ca"])
        conn = http.client.HTTPSConnection("127.0.0.1", svc.port, context=ctx)

        def python_post(_):
            conn.request("POST", "/api/v3/chat/completions", BODY, HEADERS)
            conn.getresponse().read()

        for fn in (python_post, lambda _: t.post(BODY, HEADERS), lambda _: chat.chat("m", "s", "u")):
            fn(None)
        print(f"{ROUNDS} requests each, one kept-alive TLS connection to {svc.base_url}")
        row("http.client loop (baseline)", *timed(python_post, None, ROUNDS))
        row("KeepAliveHTTPS.post", *timed(lambda _: t.post(BODY, HEADERS), None, ROUNDS))
        row("ArkClient.chat", *timed(lambda _: chat.chat("m", "s", "u"), None, ROUNDS))
        print(f"connections opened by the transport: {t._connections_opened()}")

        svc.script(stream_reply(events(*"今天下午三点在三楼会议室开会"), drip=0.02))
        firsts, wholes = [], []
        for _ in range(10):
            start = time.perf_counter()
            first = []
            chat.chat_stream("m", "s", "u",
                             lambda p: first or first.append(time.perf_counter() - start))
            firsts.append(first[0])
            wholes.append(time.perf_counter() - start)
        firsts.sort()
        wholes.sort()
        print(f"chat_stream, 14 pieces 20 ms apart (a comment line first): first piece after {firsts[5] * 1e3:.1f} ms, "
              f"whole answer after {wholes[5] * 1e3:.1f} ms (medians of 10)")

        found = sorted(ROOT.glob("build/*/src/outside/net/bench_net_cpp"))
        svc.script(chat_reply("好"))
        if found:
            subprocess.run([str(found[0]), url, ca["ca"], "2000"], check=False)
        else:
            print("C++ comparison with a raw libcurl loop: build with -DVOXTREL_BENCH=ON "
                  "(bench_net_cpp)")


if __name__ == "__main__":
    main()

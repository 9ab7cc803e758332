"""A local double of the model service: HTTPS on loopback with a test CA made at test time.

    ca = make_ca(tmp_path)                 # CA and server certificate, made with the openssl CLI
    with ServiceDouble(ca) as svc:         # started on 127.0.0.1, a free port
        svc.script(json_reply({...}))      # what the next requests get (first in, first out;
                                           # the last script stays for every later request)
        svc.base_url                       # "https://127.0.0.1:<port>/api/v3"
        svc.requests                       # [(method, path, headers, body bytes), ...]
        svc.handshakes                     # TLS connections accepted so far

Scripts are callables handler -> None that write the whole reply: json_reply, raw_reply,
stream_reply (chunked "data:" lines, optionally dripped slowly or cut short), slow (a delay in
front of another script), reset (the connection is reset with no reply).
`plain=True` serves plain http (for the loopback-http rule).
"""
import http.server
import json
import socket
import ssl
import struct
import subprocess
import threading
import time
from pathlib import Path


def make_ca(folder):
    """A test CA and a server certificate for 127.0.0.1 and localhost, signed by it."""
    folder = Path(folder)
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=voxtrel test CA",
        "-keyout", "ca.key", "-out", "ca.pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key",
        "-out", "server.csr")
    (folder / "san.ext").write_text(
        "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
        "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-days", "2", "-extfile", "san.ext", "-out", "server.pem")
    return {"ca": str(folder / "ca.pem"), "cert": str(folder / "server.pem"),
            "key": str(folder / "server.key")}


def _send(handler, status, body, content_type="application/json"):
    handler.send_response(status)
    handler.send_header("Content-Type", content_type)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)
    handler.wfile.flush()


def json_reply(obj, status=200):
    body = json.dumps(obj, ensure_ascii=False).encode()
    return lambda h: _send(h, status, body)


def raw_reply(body, status=200):
    return lambda h: _send(h, status, body)


def chat_reply(text, finish="stop", usage=None):
    reply = {"choices": [{"index": 0, "message": {"role": "assistant", "content": text},
                          "finish_reason": finish}]}
    if usage is not None:
        reply["usage"] = usage
    return json_reply(reply)


def error_reply(status, code, message="failed"):
    return json_reply({"error": {"code": code, "message": message, "type": "BadRequest"}}, status)


def events(*pieces, finish="stop", usage=None, done=True):
    """The "data:" lines of a streamed answer made of these pieces."""
    lines = [b": keep-alive comment\n"]
    for piece in pieces:
        event = {"choices": [{"index": 0, "delta": {"content": piece}, "finish_reason": None}]}
        lines.append(b"data: " + json.dumps(event, ensure_ascii=False).encode() + b"\n\n")
    if finish:
        event = {"choices": [{"index": 0, "delta": {}, "finish_reason": finish}]}
        lines.append(b"data: " + json.dumps(event).encode() + b"\n\n")
    if usage is not None:
        lines.append(b"data: " + json.dumps({"choices": [], "usage": usage}).encode() + b"\n\n")
    if done:
        lines.append(b"data: [DONE]\n\n")
    return lines


def stream_reply(lines, drip=0.0, cut=False, status=200):
    """Chunked reply, one chunk per line, `drip` seconds apart; `cut` drops the connection after
    the lines without ending the body."""
    def write(h):
        h.send_response(status)
        h.send_header("Content-Type", "text/event-stream")
        h.send_header("Transfer-Encoding", "chunked")
        h.end_headers()
        h.wfile.flush()
        for line in lines:
            if drip:
                time.sleep(drip)
            h.wfile.write(b"%x\r\n%s\r\n" % (len(line), line))
            h.wfile.flush()
        if cut:
            h.close_connection = True
            h.connection.shutdown(socket.SHUT_RDWR)
            return
        h.wfile.write(b"0\r\n\r\n")
        h.wfile.flush()
    return write


def slow(seconds, then):
    def write(h):
        time.sleep(seconds)
        then(h)
    return write


def reset(h):
    """Drops the connection with a TCP reset before any reply."""
    h.close_connection = True
    h.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    h.connection.close()


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # quiet
        pass

    def _record(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        self.server.double.requests.append(
            (self.command, self.path, dict(self.headers.items()), body))

    def do_POST(self):
        self._record()
        self.server.double.next_script()(self)

    def do_HEAD(self):
        self._record()
        self.send_response(405)
        self.send_header("Content-Length", "0")
        self.end_headers()


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def get_request(self):
        sock, addr = super().get_request()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.context is not None:
            sock = self.context.wrap_socket(sock, server_side=True)  # the handshake, counted
        with self.double.lock:
            self.double.handshakes += 1
        return sock, addr

    def handle_error(self, request, client_address):  # resets and cut streams are expected
        pass


class ServiceDouble:
    def __init__(self, ca=None, plain=False):
        self.requests = []
        self.handshakes = 0
        self.lock = threading.Lock()
        self._scripts = [json_reply({"choices": [{"message": {"content": ""}}]})]
        self._server = _Server(("127.0.0.1", 0), _Handler)
        self._server.double = self
        self._server.context = None
        if not plain:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(ca["cert"], ca["key"])
            self._server.context = ctx
        self.port = self._server.server_address[1]
        scheme = "http" if plain else "https"
        self.base_url = f"{scheme}://127.0.0.1:{self.port}/api/v3"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def script(self, *scripts):
        with self.lock:
            self._scripts = list(scripts)

    def next_script(self):
        with self.lock:
            return self._scripts.pop(0) if len(self._scripts) > 1 else self._scripts[0]

    def bodies(self):
        return [json.loads(body) for method, _, _, body in self.requests if method == "POST"]

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(5)

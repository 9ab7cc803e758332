"""Python fake transports for the client's tests."""
import json


class Recorder:
    """A transport that records each call and answers with `reply` (bytes), or raises `error`."""

    def __init__(self, reply=b'{"choices": [{"message": {"content": "ok"}, "finish_reason": "stop"}]}',
                 error=None):
        self.reply = reply
        self.error = error
        self.calls = []

    def post(self, body, headers, timeout=None):
        self.calls.append((body, headers, timeout))
        if self.error is not None:
            raise self.error
        return self.reply

    def payload(self, i=-1):
        return json.loads(self.calls[i][0])


class Streamer(Recorder):
    """A transport that also streams: hands each of `lines` to on_line."""

    def __init__(self, lines=(), error=None):
        super().__init__(error=error)
        self.lines = list(lines)

    def post_stream(self, body, headers, on_line, timeout=None):
        self.calls.append((body, headers, timeout))
        for line in self.lines:
            on_line(line)
        if self.error is not None:
            raise self.error


def data(obj):
    return b"data: " + json.dumps(obj, ensure_ascii=False).encode() + b"\n"


def delta(text, finish=None):
    return data({"choices": [{"delta": {"content": text}, "finish_reason": finish}]})

"""The keep-alive HTTPS transport of the model service client."""

from collections.abc import Callable, Mapping
import os


class HTTPStatusError(Exception):
    """
    The reply had an HTTP error status: `status` (int) and `body` (the reply's bytes).
    """

    def __init__(self, status, body=...): ...

class KeepAliveHTTPS:
    """POST requests to one URL over one kept-alive connection."""

    def __init__(self, url: str, timeout: float = 8.0, ca_file: str | bytes | os.PathLike[str] | os.PathLike[bytes] | None = None) -> None: ...

    @property
    def url(self) -> str: ...

    @property
    def timeout(self) -> float: ...

    def post(self, body: bytes, headers: Mapping[str, str], timeout: float | None = ...) -> bytes: ...

    def post_stream(self, body: bytes, headers: Mapping[str, str], on_line: Callable[[bytes], object], timeout: float | None = ...) -> None: ...

    def warm(self) -> None: ...

    def __repr__(self) -> str: ...

"""
The model service client: chat, streamed chat and cached prompt prefixes.
"""

from collections.abc import Mapping
from dataclasses import dataclass
import logging
from typing import Protocol, Union

from voxtrel.net import (
    HTTPStatusError as HTTPStatusError,
    KeepAliveHTTPS as KeepAliveHTTPS
)


log: logging.Logger = ...

DEFAULT_BASE_URL: str = ...

CHAT_PATH: str = ...

RESPONSES_PATH: str = ...

PREFIX_TTL_SECONDS: int = ...

class ArkError(Exception):
    """
    A failed request to the model service. The message is the error's only argument;
        `status` is the HTTP status of a failed reply (or None), `timed_out` whether the
        transport ran out of time.
    """

    def __init__(self, message, status=..., timed_out=...): ...

class Transport(Protocol):
    """
    Sends HTTP POST requests to one fixed URL. `post_stream(body, headers, on_line,
        timeout=...)` and `warm()` are optional and looked up by name when used.
    """

    def post(self, body: bytes, headers: Mapping[str, str], timeout: Union[float, None] = ...) -> bytes: ...

    __parameters__: tuple = ...

    __abstractmethods__: frozenset = ...

@dataclass(frozen=True)
class ArkReply:
    """
    One model reply: its text, token counts, latency, finish reason and whether the fast tier was asked for.
    """
    text: str
    input_tokens: int = ...
    cached_tokens: int = ...
    output_tokens: int = ...
    latency: float = ...
    finish_reason: str = ...
    fast: bool | None = ...

class ArkClient:
    """The model service client."""

    def __init__(self, api_key: str | None, base_url: str = DEFAULT_BASE_URL, timeout: float = 8.0, transport: Transport | None = None, responses_transport: Transport | None = None) -> None: ...

    @property
    def timeout(self) -> float: ...

    @timeout.setter
    def timeout(self, arg: float, /) -> None: ...

    @property
    def supports_stream(self) -> bool: ...

    def clone(self) -> ArkClient | None: ...

    def warm(self) -> None: ...

    def chat(self, model: str, system: str, user: str, max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', fast: bool = False) -> ArkReply: ...

    def chat_stream(self, model: str, system: str, user: str, on_text: Callable[[str], object], max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, fast: bool = False) -> ArkReply: ...

    def create_prefix(self, model: str, system: str, timeout: float | None = None, cache_key: str = '') -> tuple[str, ArkReply]: ...

    def respond(self, model: str, prefix_id: str, user: str, max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', fast: bool = False) -> ArkReply: ...

"""A slow, obvious reading of chat and Responses replies in Python, for differential tests."""
import json

KINDS = ((UnicodeDecodeError, "not_utf8"), (json.JSONDecodeError, "not_json"),
         (TypeError, "wrong_kind"), (KeyError, "missing_member"), (IndexError, "out_of_range"))


class Unreadable(Exception):
    pass


def _kind(error):
    for cls, name in KINDS:
        if isinstance(error, cls):
            return name
    raise error


def parse(raw):
    """(text, finish_reason, usage), or Unreadable(kind), or "not_text"."""
    try:
        payload = json.loads(raw.decode("utf-8"))
        choice = payload["choices"][0]
        content = choice["message"]["content"]
    except Exception as e:  # noqa: BLE001 - the kind is what is compared
        raise Unreadable(_kind(e)) from None
    if not isinstance(content, str):
        return "not_text"
    reason = choice.get("finish_reason")
    return content, (str(reason) if reason else ""), payload.get("usage")


def parse_response(raw):
    try:
        payload = json.loads(raw.decode("utf-8"))
        texts = []
        for item in payload["output"]:
            if not isinstance(item, dict) or item.get("type") != "message":
                continue
            for part in item.get("content", []):
                if not isinstance(part, dict):
                    continue
                text = part.get("text", "")
                if not isinstance(text, str):
                    raise TypeError("text")
                texts.append(text)
    except Exception as e:  # noqa: BLE001
        raise Unreadable(_kind(e)) from None
    status = str(payload.get("status") or "")
    details = payload.get("incomplete_details")
    reason = str(details.get("reason", "")) if isinstance(details, dict) else ""
    if status == "incomplete" and "token" in reason:
        finish = "length"
    elif status == "completed":
        finish = "stop"
    else:
        finish = status
    return "".join(texts), finish, payload.get("usage")

"""Model aliases for log lines."""
import pytest

from voxtrel import usage
from voxtrel.polish import aliases as a

M = dict(zip(("M1", "M2", "M3", "M4", "M5"), a._MODELS))


def test_tables():
    assert a._MODELS == ("doubao-seed-2-1-lite-260915", "doubao-seed-2-0-lite-260428",
                         "doubao-seed-2-1-turbo-260628", "deepseek-v4-1-flash-260910",
                         "doubao-seed-2-0-pro-260215")
    assert list(a._ALIASES.items()) == [(m, "M%d" % (i + 1)) for i, m in enumerate(a._MODELS)]
    assert usage.FAST_SUFFIX == "@fast"


@pytest.mark.parametrize("model_id, alias", [
    (M["M1"], "M1"),
    (M["M5"] + "@fast", "M5"),
    (M["M4"] + "@fast@fast", "M?"),     # only one suffix is removed
    (M["M2"] + "@FAST", "M?"),
    (M["M3"].upper(), "M?"),
    (" " + M["M1"], "M?"),
    (M["M1"] + " ", "M?"),
    ("", "M?"),
    ("@fast", "M?"),
    ("gpt-4o", "M?"),
])
def test_model_alias(model_id, alias):
    assert a.model_alias(model_id) == alias
    assert a.model_alias(model_id=model_id) == alias


@pytest.mark.parametrize("text, expected", [
    (f"{M['M3']} 超时，换 {M['M4']}，{M['M3']} 暂停", "M3 超时，换 M4，M3 暂停"),
    (f"{M['M1']}@fast 被拒", "M1@fast 被拒"),
    (f"{M['M2']}7", "M27"),                    # no test of the neighbours
    ("doubao-seed-9-9 未知模型", "doubao-seed-9-9 未知模型"),
    ("", ""),
    ("混合 \x00 文本 😀", "混合 \x00 文本 😀"),
])
def test_log_aliases(text, expected):
    assert a.log_aliases(text) == expected
    assert a.log_aliases(text=text) == expected


def test_never_fails_on_text_but_refuses_other_types():
    assert a.model_alias("x" * 100_000) == "M?"
    assert a.log_aliases(M["M5"] * 10_000) == "M5" * 10_000
    with pytest.raises(UnicodeEncodeError):
        a.log_aliases("\ud800")
    with pytest.raises(TypeError):
        a.model_alias(None)

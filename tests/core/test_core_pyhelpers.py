"""Binding helpers: records as frozen dataclasses, the logging bridge, errors crossing C++."""
import dataclasses
import logging
import pickle
import sys
import threading

import pytest

from voxtrel import _core

Rec = _core.SampleRecord


# --- records -------------------------------------------------------------------------------


def test_record_is_a_frozen_dataclass_with_its_fields():
    assert dataclasses.is_dataclass(Rec) and Rec.__module__ == "voxtrel._core"
    assert Rec.__dataclass_params__.frozen
    fields = dataclasses.fields(Rec)
    assert [(f.name, f.type) for f in fields] == [("text", "str"), ("count", "int"), ("tags", "list[str]")]
    assert Rec.__annotations__ == {"text": "str", "count": "int", "tags": "list[str]"}
    assert fields[0].default is dataclasses.MISSING
    assert fields[1].default == 0
    assert fields[2].default_factory is list
    assert "records helper" in Rec.__doc__


def test_record_defaults_frozenness_and_replace():
    r = Rec("你好")
    assert (r.text, r.count, r.tags) == ("你好", 0, [])
    assert Rec("x").tags is not r.tags  # the factory makes a fresh list each time
    with pytest.raises(dataclasses.FrozenInstanceError):
        r.count = 1
    r2 = dataclasses.replace(r, count=5)
    assert (r2.text, r2.count, r.count) == ("你好", 5, 0)
    assert pickle.loads(pickle.dumps(r2)) == r2
    with pytest.raises(TypeError):
        Rec()  # text has no default


def test_record_built_and_read_from_cpp():
    r = _core.sample_record("文本", 3)
    assert r == Rec(text="文本", count=3, tags=[])
    assert _core.sample_record_fields(dataclasses.replace(r, count=9)) == ("文本", 9, True)
    assert _core.sample_record_fields(type("Other", (), {"text": "t", "count": 1})()) == ("t", 1, False)


# --- logging -------------------------------------------------------------------------------


@pytest.mark.parametrize("in_thread", [False, True])
@pytest.mark.parametrize("utf8", [False, True])
def test_log_reaches_the_named_logger(caplog, in_thread, utf8):
    caplog.set_level(logging.DEBUG, logger="voxtrel.test.bridge")
    for level in (logging.DEBUG, logging.INFO, logging.WARNING, logging.ERROR):
        _core.log_emit("voxtrel.test.bridge", level, f"级别 {level} 100%", in_thread, utf8)
    got = [(r.name, r.levelno, r.getMessage()) for r in caplog.records]
    assert got == [("voxtrel.test.bridge", lv, f"级别 {lv} 100%") for lv in (10, 20, 30, 40)]
    if in_thread:  # really logged from another (C++) thread
        assert all(r.thread != threading.get_ident() for r in caplog.records)


def test_disabled_level_is_not_logged(caplog):
    caplog.set_level(logging.WARNING, logger="voxtrel.test.quiet")
    seen = []
    logger = logging.getLogger("voxtrel.test.quiet")
    logger.addFilter(lambda rec: seen.append(rec) or True)
    try:
        _core.log_emit("voxtrel.test.quiet", logging.INFO, "hidden")
        _core.log_emit("voxtrel.test.quiet", logging.ERROR, "shown", True)
    finally:
        logger.filters.clear()
    assert [r.getMessage() for r in seen] == ["shown"]
    assert [r.getMessage() for r in caplog.records] == ["shown"]


@pytest.mark.parametrize("in_thread", [False, True])
def test_failing_filter_is_reported_not_raised(monkeypatch, in_thread):
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", reports.append)
    logger = logging.getLogger("voxtrel.test.failing")
    logger.setLevel(logging.DEBUG)

    def bad_filter(record):
        raise ValueError("filter broke")

    logger.addFilter(bad_filter)
    try:
        _core.log_emit("voxtrel.test.failing", logging.INFO, "x", in_thread)  # does not raise
    finally:
        logger.removeFilter(bad_filter)
    assert len(reports) == 1 and isinstance(reports[0].exc_value, ValueError)
    assert reports[0].object is logger


def test_keyboard_interrupt_in_a_handler_is_not_lost():
    logger = logging.getLogger("voxtrel.test.interrupt")
    logger.setLevel(logging.DEBUG)

    def interrupt(record):
        raise KeyboardInterrupt

    logger.addFilter(interrupt)
    try:
        with pytest.raises(KeyboardInterrupt):
            _core.log_emit("voxtrel.test.interrupt", logging.INFO, "x")
            for _ in range(100000):  # the re-armed interrupt surfaces at the next signal check
                pass
    finally:
        logger.removeFilter(interrupt)


# --- errors and callbacks ------------------------------------------------------------------


def test_exception_class_and_raise():
    assert _core.SampleError.__mro__[1] is RuntimeError
    assert _core.SampleError.__module__ == "voxtrel._core"
    assert "errors helper" in _core.SampleError.__doc__
    with pytest.raises(_core.SampleError, match="^名字 'x' 不对。$"):
        _core.raise_sample_error("名字 'x' 不对。")


@pytest.mark.parametrize("in_thread", [False, True])
def test_callback_result_and_exception_cross_unchanged(in_thread):
    obj = object()
    assert _core.call_released(lambda: obj, False, in_thread)[1] is obj

    err = LookupError("from the callback")

    def fails():
        raise err

    with pytest.raises(LookupError) as info:
        _core.call_released(fails, False, in_thread)
    assert info.value is err
    assert any(entry.name == "fails" for entry in info.traceback)  # traceback kept


@pytest.mark.parametrize("in_thread", [False, True])
@pytest.mark.parametrize("exc", [KeyboardInterrupt(), SystemExit(3), GeneratorExit()])
def test_base_exceptions_are_never_caught(in_thread, exc):
    def fails():
        raise exc

    with pytest.raises(BaseException) as info:
        _core.call_released(fails, True, in_thread)
    assert info.value is exc


@pytest.mark.parametrize("in_thread", [False, True])
def test_ordinary_errors_may_be_caught(in_thread):
    err = _core.SampleError("ordinary")

    def fails():
        raise err

    ok, value = _core.call_released(fails, True, in_thread)
    assert ok is False and value is err

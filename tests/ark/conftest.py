import logging

import pytest

from ark_double import ServiceDouble, make_ca


@pytest.fixture(scope="session")
def test_ca(tmp_path_factory):
    return make_ca(tmp_path_factory.mktemp("ca"))


@pytest.fixture
def service(test_ca):
    with ServiceDouble(test_ca) as svc:
        yield svc


@pytest.fixture
def plain_service():
    with ServiceDouble(plain=True) as svc:
        yield svc


@pytest.fixture
def client_on(test_ca):
    """An ArkClient whose two KeepAliveHTTPS transports trust the test CA."""
    from voxtrel import net
    from voxtrel.polish import ark

    def make(svc, key="sk-test-123", timeout=5.0):
        chat = net.KeepAliveHTTPS(svc.base_url + ark.CHAT_PATH, timeout=timeout, ca_file=test_ca["ca"])
        responses = net.KeepAliveHTTPS(svc.base_url + ark.RESPONSES_PATH, timeout=timeout,
                                       ca_file=test_ca["ca"])
        return ark.ArkClient(key, svc.base_url, timeout, chat, responses)
    return make


@pytest.fixture
def ark_log(caplog):
    caplog.set_level(logging.WARNING, logger="voxtrel.polish.ark")
    return caplog

"""SHA digests against hashlib."""
import hashlib

from hypothesis import given, strategies as st

from voxtrel import _core


@given(st.binary(max_size=300))
def test_bytes_digests(b):
    assert _core.sha1_hex(b) == hashlib.sha1(b).hexdigest()
    assert _core.sha256_hex(b) == hashlib.sha256(b).hexdigest()


@given(st.text(alphabet=st.characters(exclude_categories=("Cs",)), max_size=100))
def test_text_digests_hash_utf8(s):
    b = s.encode("utf-8")
    assert _core.sha1_hex(s) == hashlib.sha1(b).hexdigest()
    assert _core.sha256_hex(s) == hashlib.sha256(b).hexdigest()


def test_known_digests_and_large_input():
    assert _core.sha1_hex(b"") == "da39a3ee5e6b4b0d3255bfef95601890afd80709"
    assert _core.sha256_hex("") == hashlib.sha256(b"").hexdigest()
    big = "中文 text " * 200_000
    assert _core.sha256_hex(big) == hashlib.sha256(big.encode()).hexdigest()

"""Settles the asset key for one build folder, at configure time.

    voxtrel_key.py KEY_FILE KEY_SOURCE

The key comes from the environment variable VOXTREL_ASSET_KEY (CMake passes a -D value the same
way), else from KEY_FILE left by an earlier configure, else it is drawn at random. It is kept in
KEY_FILE (64 hex digits, mode 0600) and compiled from KEY_SOURCE (a generated C++ file defining
vx::sealring::key(), mode 0600). Either file is rewritten only when its content changes, so a
reconfigure rebuilds nothing. The key itself is never printed: the one line written to stdout
says where it came from.
"""
import os
import re
import secrets
import sys

HEX64 = re.compile(r"[0-9a-fA-F]{64}")


def write_private(path, text):
    """Writes text to path with mode 0600 (never readable by others, not even briefly)."""
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    try:
        os.unlink(tmp)
    except FileNotFoundError:
        pass
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def main(key_file, key_source):
    given = os.environ.get("VOXTREL_ASSET_KEY", "").strip()
    if given:
        if not HEX64.fullmatch(given):
            sys.exit(
                "VOXTREL_ASSET_KEY must be exactly 64 hexadecimal digits (32 bytes); "
                f"the value given has {len(given)} characters"
                + ("" if len(given) != 64 else " and some are not hexadecimal digits")
            )
        key, origin = given.lower(), "given by VOXTREL_ASSET_KEY"
    elif os.path.exists(key_file):
        with open(key_file, encoding="ascii", errors="replace") as f:
            key = f.read().strip()
        if not HEX64.fullmatch(key):
            sys.exit(f"{key_file} does not hold 64 hexadecimal digits; delete it to draw a new key")
        key, origin = key.lower(), f"kept from {key_file}"
    else:
        key, origin = secrets.token_hex(32), f"drawn at random into {key_file}"

    write_private(key_file, key + "\n")
    octets = ", ".join(f"0x{key[i:i + 2]}" for i in range(0, 64, 2))
    write_private(
        key_source,
        "// Generated at configure time by cmake/voxtrel_key.py; do not edit, never commit.\n"
        '#include "outside/sealring/sealring.hpp"\n\n'
        "namespace vx::sealring {\n\n"
        "namespace {\n"
        f"constexpr std::array<unsigned char, 32> kKey = {{{octets}}};\n"
        "}  // namespace\n\n"
        "const std::array<unsigned char, 32>& key() { return kKey; }\n\n"
        "}  // namespace vx::sealring\n",
    )
    print(origin)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: voxtrel_key.py KEY_FILE KEY_SOURCE")
    main(sys.argv[1], sys.argv[2])

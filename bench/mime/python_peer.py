#!/usr/bin/python3
"""The Python side of bench/mime.sh, doing what mime-bench does with
Python's email package (policy compat32, the parser's fastest): parse each
message, visit every leaf part reading media type, name, charset and
transfer encoding, and the decoded subject, from, to and date; or decode
the largest base64 part of one message.

    python_peer.py split LISTFILE | decode FILE [OUT]

Prints "<best seconds of ROUNDS rounds> <check>" like mime-bench; OUT gets
the decoded bytes of one more, untimed decode."""

import email
import sys
import time
from email.header import decode_header

ROUNDS = 3


def parse(path):
    with open(path, "rb") as f:
        return email.message_from_binary_file(f)


def walk(message):
    touched = 0
    for name in ("Subject", "From", "To", "Date"):
        for text, _ in decode_header(message.get(name, "")):
            touched += len(text)
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        touched += len(part.get_content_type()) + len(part.get_param("name") or "")
        touched += len(part.get_content_charset() or "") + len(part.get("Content-Transfer-Encoding", ""))
        parts.append(part)
    return parts, touched


def split(paths):
    return sum(len(walk(parse(path))[0]) for path in paths)


def decode_largest(path, out=None):
    parts, _ = walk(parse(path))
    base64_parts = [p for p in parts if p.get("Content-Transfer-Encoding", "").lower() == "base64"]
    largest = max(base64_parts, key=lambda p: len(p.get_payload()))
    decoded = largest.get_payload(decode=True)
    if out:
        with open(out, "wb") as f:
            f.write(decoded)
    return len(decoded)


def main():
    mode, target = sys.argv[1], sys.argv[2]
    paths = [line for line in open(target).read().splitlines() if line] if mode == "split" else [target]
    best, check = float("inf"), 0
    for _ in range(ROUNDS):
        start = time.perf_counter()
        check = split(paths) if mode == "split" else decode_largest(paths[0])
        best = min(best, time.perf_counter() - start)
    if len(sys.argv) > 3 and decode_largest(paths[0], sys.argv[3]) != check:
        sys.exit("python_peer.py: the untimed decode disagrees with the timed rounds")
    print(f"{best:.6f} {check}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Splits a received message with Python's email package (an oracle
independent of the client's own parser).

parts.py MESSAGE OUTDIR prints the X-Mailer value (or "-" when there is
none), then one line per leaf part, "<filename>\t<payload file>", with the
transfer-decoded payload written to OUTDIR/part-<n>.bin; a part without a
file name (the body) has an empty name.
"""
import email
import os
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f)
print(message.get("X-Mailer", "-"))
leaves = [part for part in message.walk() if not part.is_multipart()]
for n, part in enumerate(leaves):
    path = os.path.join(sys.argv[2], f"part-{n}.bin")
    with open(path, "wb") as f:
        f.write(part.get_payload(decode=True) or b"")
    print(f"{part.get_filename() or ''}\t{path}")

#!/usr/bin/python3
"""Decodes the ISO-2022-JP body of a received message the way a CP932
reader does (an oracle independent of the client's converter).

jis_body.py MESSAGE OUT writes the body as UTF-8 to OUT, line ends as LF.
Python's own iso-2022-jp codec maps JIS 0x2141 to U+301C and refuses the
NEC row 13 (①, Ⅰ ...), so the JIS pairs are turned into Shift_JIS by the
standard arithmetic and read with the cp932 codec instead.
"""
import email
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f)
raw = message.get_payload(decode=True)
out = bytearray()
double = False
i = 0
while i < len(raw):
    if raw[i] == 0x1B:
        double = raw[i + 1:i + 3] in (b"$B", b"$@")
        i += 3
    elif double and raw[i] not in (0x0D, 0x0A):
        c1, c2 = raw[i], raw[i + 1]
        s1 = ((c1 - 0x21) >> 1) + 0x81
        if s1 > 0x9F:
            s1 += 0x40
        if c1 & 1:
            s2 = c2 + 0x1F + (1 if c2 >= 0x60 else 0)
        else:
            s2 = c2 + 0x7E
        out += bytes([s1, s2])
        i += 2
    else:
        out.append(raw[i])
        i += 1
with open(sys.argv[2], "w", encoding="utf-8", newline="") as f:
    f.write(out.decode("cp932").replace("\r\n", "\n"))

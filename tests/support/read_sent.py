#!/usr/bin/python3
"""Reads a received message with Python's email package (an oracle
independent of the client's own code).

read_sent.py MESSAGE prints one line per item, "name<TAB>value", with
backslash, tab and line ends in values written as \\, \t, \r and \n:
Subject, the To display name and address, Message-ID, In-Reply-To and
References as decoded, and the text of the first text part ("body").
"""
import email
import email.policy
import sys


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
to = message["To"]
address = to.addresses[0] if to is not None and to.addresses else None
items = {
    "Subject": str(message["Subject"] or ""),
    "To.name": address.display_name if address else "",
    "To.address": address.addr_spec if address else "",
    "Message-ID": str(message["Message-ID"] or ""),
    "In-Reply-To": str(message["In-Reply-To"] or ""),
    "References": str(message["References"] or ""),
    "defects": " ".join(type(d).__name__ for d in message.defects),
}
body = message.get_body(preferencelist=("plain",))
items["body"] = body.get_content() if body is not None else ""
for name, value in items.items():
    print(f"{name}\t{escaped(value)}")

"""Mailboxes written and read by Python's mailbox module, for the import and
export tests: what another mail program makes of the same mail.

  mailboxes.py mbox OUT [--read N,...] FILE...     FILEs into a new mbox
  mailboxes.py maildir OUT [--read N,...] FILE...  FILEs into a new Maildir;
                                                   the --read ones in cur/ with S
  mailboxes.py read-mbox FILE OUTDIR               each message (mboxrd
                                                   unquoted) as OUTDIR/N.eml,
                                                   N.flags holding its flags
  mailboxes.py read-maildir DIR OUTDIR             the same, in file name order
Messages are numbered from 1 in the order given or found.
"""
import mailbox
import os
import re
import sys


def read_list(args):
    if len(args) >= 2 and args[0] == "--read":
        return {int(n) for n in args[1].split(",") if n}, args[2:]
    return set(), args


def write_box(box, make, mark, args):
    read, files = read_list(args)
    for number, name in enumerate(files, 1):
        with open(name, "rb") as f:
            message = make(f.read())
        mark(message, number in read)
        box.add(message)
    box.close()


def mark_mbox(message, read):
    message.set_flags("RO" if read else "O")


def mark_maildir(message, read):
    if read:
        message.set_subdir("cur")
        message.set_flags("S")


def dump(outdir, number, data, flags):
    with open(os.path.join(outdir, "%d.eml" % number), "wb") as f:
        f.write(data)
    with open(os.path.join(outdir, "%d.flags" % number), "w") as f:
        f.write(flags)


def read_mbox(path, outdir):
    box = mailbox.mbox(path, create=False)
    for number, key in enumerate(box.keys(), 1):
        data = box.get_bytes(key, from_=False)
        data = re.sub(rb"(?m)^>(>*From )", rb"\1", data)
        dump(outdir, number, data, box.get_message(key).get_flags())


def read_maildir(path, outdir):
    box = mailbox.Maildir(path, factory=None, create=False)
    keys = sorted(box.keys(), key=lambda k: os.path.basename(box._lookup(k)))
    for number, key in enumerate(keys, 1):
        dump(outdir, number, box.get_bytes(key), box.get_message(key).get_flags())


def main():
    command, target, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    if command == "mbox":
        write_box(mailbox.mbox(target, create=True), mailbox.mboxMessage, mark_mbox, rest)
    elif command == "maildir":
        write_box(mailbox.Maildir(target, create=True), mailbox.MaildirMessage, mark_maildir, rest)
    elif command == "read-mbox":
        read_mbox(target, rest[0])
    elif command == "read-maildir":
        read_maildir(target, rest[0])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()

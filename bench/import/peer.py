"""The peer of bench/import.sh: Python's mailbox module moving the same mail.

  peer.py import MBOX MAILDIR   every message of MBOX parsed and written as a
                               file of a new Maildir
  peer.py export MAILDIR MBOX  every message of MAILDIR into a new mbox
"""
import mailbox
import sys


def main():
    command, source, target = sys.argv[1:4]
    if command == "import":
        src, dst = mailbox.mbox(source, create=False), mailbox.Maildir(target, create=True)
    else:
        src, dst = mailbox.Maildir(source, create=False), mailbox.mbox(target, create=True)
    dst.lock()
    for message in src:
        dst.add(message)
    dst.flush()
    dst.unlock()
    dst.close()


if __name__ == "__main__":
    main()

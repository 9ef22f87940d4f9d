"""Writes an mbox of real-shaped mail for bench/import.sh: Japanese and
English, plain and multipart with base64 attachments, from about 1 KB to
2 MB (most small, a few large, as in a real inbox); the same file for the
same count and seed.

  make_mbox.py OUT COUNT [SEED]
"""
import random
import sys
from email.header import Header
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.utils import formatdate

JAPANESE = "会議の資料をお送りします。ご確認のほど、よろしくお願いいたします。来週の予定について相談させてください。"
ENGLISH = "Please find the minutes of the meeting attached. Let me know if anything is missing from the list. "


def body_text(rng, size, japanese):
    unit = JAPANESE if japanese else ENGLISH
    lines = []
    total = 0
    while total < size:
        line = unit[rng.randrange(len(unit) // 2):] + unit[: rng.randrange(len(unit) // 2)]
        line = line[:36] if japanese else line[:72]
        lines.append(line)
        total += len(line.encode("utf-8")) + 1
    return "\n".join(lines) + "\n"


def message(rng, number):
    japanese = rng.random() < 0.6
    roll = rng.random()
    if roll < 0.90:
        size, attachment = rng.randrange(600, 16000), 0
    elif roll < 0.99:
        size, attachment = rng.randrange(1000, 8000), rng.randrange(30000, 300000)
    else:
        size, attachment = rng.randrange(1000, 8000), rng.randrange(1000000, 1500000)
    charset = "iso-2022-jp" if japanese and rng.random() < 0.5 else "utf-8"
    text = MIMEText(body_text(rng, size, japanese), "plain", charset)
    if attachment:
        msg = MIMEMultipart()
        msg.attach(text)
        part = MIMEApplication(rng.randbytes(attachment), Name="data%d.bin" % number)
        part["Content-Disposition"] = 'attachment; filename="data%d.bin"' % number
        msg.attach(part)
    else:
        msg = text
    subject = ("資料の件 %d" if japanese else "Minutes, part %d") % number
    msg["Subject"] = Header(subject, charset) if japanese else subject
    msg["From"] = "sender%d@example.jp" % (number % 97)
    msg["To"] = "taro@example.jp"
    msg["Date"] = formatdate(1350000000 + number * 600, localtime=False)
    msg["Message-ID"] = "<%d.bench@example.jp>" % number
    return msg.as_bytes()


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 31)
    with open(out, "wb") as f:
        for number in range(1, count + 1):
            data = message(rng, number)
            # mboxrd: any line that would read as a separator gets a '>'.
            lines = data.split(b"\n")
            quoted = [b">" + l if l.lstrip(b">").startswith(b"From ") else l for l in lines]
            f.write(b"From sender@example.jp Mon Jan  1 00:00:00 2024\n")
            f.write(b"\n".join(quoted))
            if not data.endswith(b"\n"):
                f.write(b"\n")
            f.write(b"\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the search suite's messages with Python's email package, so the
index is tried on mail another program wrote. Run from this folder; the
files are kept in the repository."""
from email.message import EmailMessage
from email.mime.text import MIMEText
from email.mime.multipart import MIMEMultipart
from email.header import Header
from email import policy, charset as cs


def write(name, msg):
    # compat32 for the legacy (MIMEText, Header) objects, SMTP for the rest:
    # both with CR LF line ends, as mail travels.
    legacy = not isinstance(msg, EmailMessage)
    with open(name, "wb") as f:
        f.write(msg.as_bytes(policy=policy.compat32.clone(linesep="\r\n") if legacy else policy.SMTP))


# ISO-2022-JP subject and body, as Japanese mail programs send.
jis = cs.Charset("iso-2022-jp")
jis.header_encoding = cs.BASE64
jis.body_encoding = None
m = MIMEText("東京都港区の会議資料をお送りします。\n来週の打ち合わせ〜よろしくお願いいたします。\n", "plain", "iso-2022-jp")
m["Subject"] = Header("見積書の送付について", "iso-2022-jp")
m["From"] = "Tanaka Taro <tanaka@example.jp>"
m["To"] = "suzuki@example.jp"
m["Date"] = "Mon, 07 Dec 2026 10:00:00 +0900"
write("jis.eml", m)

# A UTF-8 body in base64 with Latin, full-width and half-width forms.
m = EmailMessage()
m["Subject"] = "Invoice for Müller GmbH"
m["From"] = "Hans Müller <hans@example.de>"
m["To"] = "suzuki@example.jp"
m["Date"] = "Tue, 08 Dec 2026 09:30:00 +0100"
m.set_content("Dear Suzuki-san,\nthe ＺＵＶＥＮＮＡ licence and the ﾃﾞｰﾀﾍﾞｰｽ upgrade are attached.\nKind REGARDS\n",
              charset="utf-8", cte="base64")
write("utf8_base64.eml", m)

# HTML only: tags inside a word, a character reference, script text.
m = EmailMessage()
m["Subject"] = "newsletter"
m["From"] = "news@example.com"
m["To"] = "suzuki@example.jp"
m["Date"] = "Wed, 09 Dec 2026 08:00:00 +0000"
m.set_content("<html><head><style>.x{color:red}</style><script>var hiddenscriptword=1;</script></head>"
              "<body><p>東<b>京</b>タワー&amp;スカイツリー &#x5BCC;士山</p></body></html>",
              subtype="html", charset="utf-8", cte="quoted-printable")
write("html.eml", m)

# Encrypted mail: the marker in X-Mailer; its body must stay out of the index.
m = MIMEMultipart()
m["Subject"] = "暗号メール"
m["From"] = "sato@example.jp"
m["To"] = "suzuki@example.jp"
m["Date"] = "Thu, 10 Dec 2026 12:00:00 +0900"
m["X-Mailer"] = "ZUV-BmpMail"
m.attach(MIMEText("plainbodysecret 秘密の本文\n", "plain", "utf-8"))
write("encrypted.eml", m)

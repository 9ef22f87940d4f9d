#!/usr/bin/python3
"""Dovecot POP3 on 127.0.0.1 for the download tests and benchmark.

Writes its own configuration under ROOT (run/, state/, dovecot.log), serves
the maildir ROOT/mail as user USER with password PASSWORD, UIDLs equal to the
maildir file names. Mail is read as the system user "zuvmail" (made by
scripts/setup.sh; Dovecot refuses uid 0). Prints "READY <port>" once the port answers;
SIGTERM stops Dovecot and this wrapper.
"""
import argparse
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

p = argparse.ArgumentParser()
p.add_argument("--root", required=True, help="short folder (socket paths are limited)")
p.add_argument("--user", required=True)
p.add_argument("--password", required=True)
p.add_argument("--tls-cert", help="certificate (with --tls-key): offer STLS")
p.add_argument("--tls-key")
p.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte instead of STLS")
args = p.parse_args()

MAIL_USER = "zuvmail"
try:
    entry = pwd.getpwnam(MAIL_USER)
except KeyError:
    sys.exit(f"no system user {MAIL_USER}: run scripts/setup.sh")

root = os.path.abspath(args.root)
# Dovecot's mail process runs as zuvmail: it must reach the maildir.
folder = root
while folder != "/":
    os.chmod(folder, os.stat(folder).st_mode | 0o011)
    folder = os.path.dirname(folder)
for sub in ("run", "state", "mail/new", "mail/cur", "mail/tmp", "home"):
    os.makedirs(os.path.join(root, sub), exist_ok=True)
for folder in ("mail", "home"):
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        for name in [base] + [os.path.join(base, f) for f in files]:
            os.chown(name, entry.pw_uid, entry.pw_gid)

with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]

with open(os.path.join(root, "passwd"), "w") as f:
    f.write(f"{args.user}:{{PLAIN}}{args.password}::::::\n")
tls = "ssl = no"
if args.tls_cert:
    tls = f"ssl = yes\nssl_cert = <{os.path.abspath(args.tls_cert)}\nssl_key = <{os.path.abspath(args.tls_key)}"
conf = os.path.join(root, "dovecot.conf")
with open(conf, "w") as f:
    f.write(f"""
protocols = pop3
listen = 127.0.0.1
base_dir = {root}/run
state_dir = {root}/state
log_path = {root}/dovecot.log
{tls}
disable_plaintext_auth = no
auth_username_format = %u
auth_failure_delay = 0
mail_location = maildir:{root}/mail
pop3_uidl_format = %f
passdb {{
  driver = passwd-file
  args = scheme=PLAIN {root}/passwd
}}
userdb {{
  driver = static
  args = uid={entry.pw_uid} gid={entry.pw_gid} home={root}/home
}}
service pop3-login {{
  inet_listener {"pop3s" if args.implicit_tls else "pop3"} {{
    address = 127.0.0.1
    port = {port}
    {"ssl = yes" if args.implicit_tls else ""}
  }}
  # The other listener is switched off: its default fixed port (110 or 995)
  # would clash with every other server of the same kind running at once.
  inet_listener {"pop3" if args.implicit_tls else "pop3s"} {{
    port = 0
  }}
}}
""")

dovecot = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", conf])


def stop(*_):
    dovecot.terminate()
    try:
        dovecot.wait(10)
    except subprocess.TimeoutExpired:
        dovecot.kill()
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
deadline = time.time() + 15
while time.time() < deadline:
    if dovecot.poll() is not None:
        sys.exit(f"dovecot ended: {open(os.path.join(root, 'dovecot.log')).read()[-2000:]}")
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        time.sleep(0.1)
print(f"READY {port}", flush=True)
while True:
    signal.pause()

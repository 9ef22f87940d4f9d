#!/usr/bin/python3
"""aiosmtpd on 127.0.0.1 for the SMTP client tests and benchmark.

Prints "READY <port>" once it listens (port 0 picks a free one). Every
accepted message is written to SPOOL/msg-<n>.eml (the data as received,
dot-unstuffed) and SPOOL/msg-<n>.env (sender, then one recipient a line); every AUTH attempt appends "<mechanism> <ok|bad>"
to SPOOL/auth.log. Stop it with SIGTERM.
"""
import argparse
import asyncio
import hmac
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

p = argparse.ArgumentParser()
p.add_argument("--port", type=int, default=0)
p.add_argument("--spool", required=True)
p.add_argument("--login", default="", help="PLAIN login (the mail address)")
p.add_argument("--user", default="", help="CRAM-MD5 user")
p.add_argument("--password", default="")
p.add_argument("--ehlo", choices=["default", "cram-cont", "cram-last"], default="default")
p.add_argument("--auth-required", action="store_true")
p.add_argument("--refuse", action="append", default=[], help="recipient answered 550")
p.add_argument("--drop-after-354", type=int, default=0, help="drop the first N DATA commands after 354")
p.add_argument("--tls-cert", help="certificate (with --tls-key): offer STARTTLS")
p.add_argument("--tls-key")
p.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte instead of STARTTLS")
p.add_argument("--silent", action="store_true", help="accept connections and never answer (a hung server)")
p.add_argument("--no-spool-data", action="store_true", help="count messages only, in SPOOL/count (benchmarks)")
args = p.parse_args()

state = {"messages": 0, "drops": args.drop_after_354}


def log_auth(mechanism, ok):
    with open(os.path.join(args.spool, "auth.log"), "a") as f:
        f.write(f"{mechanism} {'ok' if ok else 'bad'}\n")


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.login \
        and auth_data.password.decode() == args.password
    log_auth(mechanism, ok)
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if args.ehlo == "cram-cont":
            return ["250-zuvtest", "250-AUTH PLAIN CRAM-MD5", "250-8BITMIME", "250 HELP"]
        if args.ehlo == "cram-last":
            return ["250-zuvtest", "250-8BITMIME", "250 AUTH PLAIN CRAM-MD5"]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in args.refuse:
            return "550 5.1.1 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        state["messages"] += 1
        n = state["messages"]
        if args.no_spool_data:
            with open(os.path.join(args.spool, "count"), "w") as f:
                f.write(f"{n}\n")
        else:
            base = os.path.join(args.spool, f"msg-{n}")
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".env", "w") as f:
                f.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        return "250 OK queued"

    async def auth_CRAM__MD5(self, server, _args):
        challenge = b"<4711.1702451234@zuvtest>"
        reply = await server.challenge_auth(challenge)
        if not isinstance(reply, bytes) or b" " not in reply:
            log_auth("CRAM-MD5", False)
            return AuthResult(success=False, handled=False)
        user, digest = reply.rsplit(b" ", 1)
        expected = hmac.new(args.password.encode(), challenge, "md5").hexdigest().encode()
        ok = user.decode() == args.user and hmac.compare_digest(digest, expected)
        log_auth("CRAM-MD5", ok)
        return AuthResult(success=ok, handled=False)


class DroppingSMTP(SMTP):
    async def smtp_DATA(self, arg):
        if state["drops"] > 0 and self.envelope.rcpt_tos:
            state["drops"] -= 1
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            self.transport.close()
            return
        return await super().smtp_DATA(arg)


async def main():
    loop = asyncio.get_running_loop()
    handler = Handler()

    context = None
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)

    def factory():
        return DroppingSMTP(handler, hostname="zuvtest", ident="zuvtest", auth_require_tls=False,
                            auth_required=args.auth_required, authenticator=authenticator,
                            tls_context=None if args.implicit_tls else context,
                            data_size_limit=None, loop=loop)

    if args.silent:
        factory = asyncio.Protocol  # takes the bytes, answers nothing
    server = await loop.create_server(factory, "127.0.0.1", args.port,
                                      ssl=context if args.implicit_tls else None)
    port = server.sockets[0].getsockname()[1]
    print(f"READY {port}", flush=True)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    server.close()


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    import warnings
    warnings.simplefilter("ignore")
    asyncio.run(main())
    sys.exit(0)

#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests (aiosmtpd): prints "listening on <port>",
appends one JSON line per message accepted or refused to the record file, and ends when its
standard input closes. What it records is read back with the standard library's mail parser, so
the encodings are checked by an implementation other than the sender's."""
import argparse
import asyncio
import email
import email.policy
import email.utils
import json
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--record", required=True)
parser.add_argument("--refuse", action="store_true", help="answer 554 to every message's data")
parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user")
parser.add_argument("--password")
args = parser.parse_args()
warnings.simplefilter("ignore", DeprecationWarning)


def record(entry):
    with open(args.record, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Handler:
    async def handle_DATA(self, server, session, envelope):
        if args.refuse:
            record({"refused": True, "rcpt_tos": envelope.rcpt_tos})
            return "554 5.7.1 Refused by the test server"
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        date = msg["Date"]
        text = msg.get_content()
        record({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth": (session.auth_data.decode() if isinstance(session.auth_data, bytes)
                     else session.auth_data),
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "raw_subject": str(email.message_from_bytes(raw)["Subject"]),
            "raw_date": str(date),
            "subject": str(msg["Subject"]),
            "to": str(msg["To"]),
            "from": str(msg["From"]),
            "message_id": str(msg["Message-ID"]),
            "date_ok": date is not None and email.utils.parsedate_to_datetime(str(date)) is not None,
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "transfer_encoding": str(msg["Content-Transfer-Encoding"]),
            # Text travels in canonical form: every line break CRLF, inside the encoding too.
            "body": text.replace("\r\n", "\n"),
            "canonical": "\n" not in text.replace("\r\n", ""),
            "defects": [type(d).__name__ for d in msg.defects]
                       + [type(d).__name__ for part in msg.walk() for d in part.defects],
            "longest_line": max(len(line) for line in raw.split(b"\r\n")),
        })
        return "250 2.0.0 Accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
    return AuthResult(success=ok, auth_data=auth_data.login if ok else None)


async def main():
    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    # A connection of the implicit kind is TLS from its start, which aiosmtpd does not see itself.
    auth = (dict(authenticator=authenticator, auth_required=True, auth_require_tls=args.tls != "implicit")
            if args.user else {})
    loop = asyncio.get_running_loop()

    def factory():
        return SMTP(Handler(), hostname="sink.test", enable_SMTPUTF8=False, decode_data=False,
                    tls_context=context if args.tls == "starttls" else None,
                    require_starttls=args.tls == "starttls", **auth)

    server = await loop.create_server(factory, "127.0.0.1", args.port, reuse_address=True,
                                      ssl=context if args.tls == "implicit" else None)
    print(f"listening on {server.sockets[0].getsockname()[1]}", flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())

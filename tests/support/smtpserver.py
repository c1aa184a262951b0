"""A small SMTP server on 127.0.0.1 for the mail tests, on aiosmtpd.

Each message it accepts goes into a folder of its own under --dir ("1", "2", ...):
  envelope.json  the envelope sender, the recipients and the log-in name used
  message.eml    the message as received
  summary.json   the headers as read back (encoded words decoded), the text of the body
                 and the attachments' file names
  attachments/   each attachment's content, decoded, under its file name
A recipient named by --refuse is refused with 550. --tls starttls offers STARTTLS,
--tls implicit speaks TLS from the first byte; --user and --password ask for a log-in.
--hold-reply takes a message's end and never answers it (a server that stalls there).
--hold-data never answers DATA: no message's end can go, and a send stays under way until
the client gives it up, however slowly the client's side runs.
When it listens it prints "READY <port>" on a line of its own.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=1)


class Handler:
    def __init__(self, folder, refused, hold_reply):
        self.folder = folder
        self.refused = {r.lower() for r in refused}
        self.hold_reply = hold_reply
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected: no such user" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hold_reply:
            await asyncio.sleep(3600)
        self.count += 1
        target = os.path.join(self.folder, str(self.count) + ".part")
        os.makedirs(os.path.join(target, "attachments"))
        login = session.auth_data
        if isinstance(login, bytes):
            login = login.decode("utf-8", "replace")
        write_json(os.path.join(target, "envelope.json"),
                   {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                    "login": login or ""})
        with open(os.path.join(target, "message.eml"), "wb") as f:
            f.write(envelope.original_content)
        message = email.message_from_bytes(envelope.original_content,
                                           policy=email.policy.default)
        headers = {}
        for name, value in message.items():
            headers.setdefault(name.lower(), str(value))
        body = message.get_body(preferencelist=("html", "plain"))
        attachments = []
        for part in message.iter_attachments():
            name = part.get_filename()
            attachments.append(name)
            with open(os.path.join(target, "attachments", name), "wb") as f:
                f.write(part.get_content() if part.get_content_maintype() != "text"
                        else part.get_payload(decode=True))
        write_json(os.path.join(target, "summary.json"),
                   {"headers": headers,
                    "bodyType": body.get_content_type() if body else "",
                    "body": body.get_content() if body else "",
                    "attachments": attachments})
        # Whole once written: a reader never sees half a message.
        os.rename(target, os.path.join(self.folder, str(self.count)))
        return "250 2.0.0 Message accepted for delivery"


class HoldingSMTP(SMTP):
    async def smtp_DATA(self, arg):
        await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--hold-reply", action="store_true")
    parser.add_argument("--hold-data", action="store_true")
    args = parser.parse_args()
    # A log-in without TLS is what some tests ask for.
    warnings.simplefilter("ignore")

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword)
                and auth_data.login == args.user.encode()
                and auth_data.password == args.password.encode()):
            return AuthResult(success=True, auth_data=auth_data.login)
        return AuthResult(success=False, handled=False)

    handler = Handler(args.dir, args.refuse, args.hold_reply)

    def factory():
        options = {"hostname": "mail.test", "decode_data": False}
        if args.tls == "starttls":
            options["tls_context"] = context
        if args.user:
            options["authenticator"] = authenticator
            options["auth_required"] = True
            options["auth_require_tls"] = False
        return (HoldingSMTP if args.hold_data else SMTP)(handler, **options)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.tls == "implicit" else None))
    print("READY %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""SMTP sink for the tests: takes every message and writes it to a folder.

Ports on 127.0.0.1: 24525 plain with STARTTLS, 24465 implicit TLS, 24466 implicit TLS with the
rogue certificate. AUTH LOGIN (and PLAIN) with one user; required on the TLS ports. Each
accepted message becomes NNNNN.eml (the bytes as received) with NNNNN.json beside it (greeting
name, envelope addresses, login, mechanism, port), both written before the server answers, so a
client that got its "250" finds them. The password comes in SMTPSINK_PASSWORD.
"""
import argparse
import asyncio
import itertools
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.counter = itertools.count(1)

    def _write(self, name, data):
        temporary = os.path.join(self.folder, "." + name)
        with open(temporary, "wb") as f:
            f.write(data)
        os.rename(temporary, os.path.join(self.folder, name))

    async def handle_DATA(self, server, session, envelope):
        base = "%d-%05d" % (os.getpid(), next(self.counter))
        auth = session.auth_data if isinstance(session.auth_data, dict) else {}
        meta = {
            "helo": session.host_name,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": auth.get("login", ""),
            "mechanism": auth.get("mechanism", ""),
            "port": server.transport.get_extra_info("sockname")[1],
        }
        self._write(base + ".eml", envelope.original_content)
        self._write(base + ".json", json.dumps(meta).encode())
        return "250 Message accepted for delivery"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user
              and auth_data.password == password)
        data = {"login": user.decode(), "mechanism": mechanism} if ok else None
        return AuthResult(success=ok, handled=False, auth_data=data)
    return check


def context(ca_dir, name):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(ca_dir, name + ".pem"), os.path.join(ca_dir, name + ".key"))
    return ctx


async def serve(args):
    sink = Sink(args.out)
    check = authenticator(args.user.encode(), os.environ["SMTPSINK_PASSWORD"].encode())
    trusted = context(args.ca_dir, "server")
    rogue = context(args.ca_dir, "rogue")

    def factory(**kwargs):
        return lambda: SMTP(sink, hostname="plemo-sink", authenticator=check, **kwargs)

    loop = asyncio.get_running_loop()
    servers = [
        await loop.create_server(
            factory(tls_context=trusted, auth_required=False, auth_require_tls=True),
            "127.0.0.1", 24525),
        await loop.create_server(
            factory(auth_required=True, auth_require_tls=False), "127.0.0.1", 24465, ssl=trusted),
        await loop.create_server(
            factory(auth_required=True, auth_require_tls=False), "127.0.0.1", 24466, ssl=rogue),
    ]
    with open(args.ready, "w") as f:
        f.write("ready\n")
    await asyncio.gather(*(s.serve_forever() for s in servers))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ca-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--ready", required=True)
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()

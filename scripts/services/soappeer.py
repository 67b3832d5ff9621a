#!/usr/bin/env python3
"""A stand-in for the customs web service (ImfxOperations, UploadImfx1) on loopback.

It makes its own RSA key pair at start and writes into DIR:
  pubkey.xml                   its public key as RSAKeyValue
  config-https.xml             a client configuration for the https port (test CA)
  config-http.xml              the same for the plain http port
  config-rogue.xml             the same for the https port with the rogue certificate
  out/                         each accepted package, decrypted, under its FileName
  requests.log                 one line per request that reached a handler: port and FileName
  ready                        written once every port listens

An upload is decrypted as the real service would: the session key with the private key
(RSA PKCS #1 v1.5), the content with AES-256-CBC, the configured IV and PKCS #7 padding.
FileName prefixes make it answer otherwise:
  error5-     ErrorCode 5 with an empty ErrorMessage
  reject-     ErrorCode 7 with a Ukrainian ErrorMessage
  fault-      a SOAP fault (HTTP 500)
  noresult-   a SOAP answer without UploadImfx1Result
"""

import argparse
import base64
import http.server
import os
import ssl
import threading
import uuid
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

from cryptography.hazmat.primitives import padding as sympadding
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/"
SERVICE_NS = "http://plemo.test/imfx/"
REQUEST_ELEMENT = "UI1Request"
FIELDS = ["Content", "FileName", "SessionKey", "CryptKeyID"]


def envelope(inner):
    return ('<?xml version="1.0" encoding="utf-8"?>'
            f'<soap:Envelope xmlns:soap="{SOAP_NS}"><soap:Body>{inner}</soap:Body>'
            '</soap:Envelope>').encode("utf-8")


def result(code, message):
    return envelope(f'<UploadImfx1Response xmlns="{SERVICE_NS}"><UploadImfx1Result>'
                    f'<ErrorCode>{code}</ErrorCode><ErrorMessage>{escape(message)}</ErrorMessage>'
                    '</UploadImfx1Result></UploadImfx1Response>')


def fault(text):
    return envelope(f'<soap:Fault><faultcode>soap:Server</faultcode>'
                    f'<faultstring>{escape(text)}</faultstring></soap:Fault>')


class BadRequest(Exception):
    pass


def read_request(body):
    root = ET.fromstring(body)
    if root.tag != f"{{{SOAP_NS}}}Envelope":
        raise BadRequest("not a SOAP 1.1 envelope")
    operation = root.find(f"{{{SOAP_NS}}}Body/{{{SERVICE_NS}}}UploadImfx1")
    if operation is None:
        raise BadRequest("no UploadImfx1 in the service namespace")
    request = operation.find(f"{{{SERVICE_NS}}}{REQUEST_ELEMENT}")
    if request is None:
        raise BadRequest(f"no {REQUEST_ELEMENT}")
    names = [child.tag for child in request]
    if names != [f"{{{SERVICE_NS}}}{name}" for name in FIELDS]:
        raise BadRequest(f"fields out of order: {names}")
    return {name: (request.find(f"{{{SERVICE_NS}}}{name}").text or "") for name in FIELDS}


class Peer:
    def __init__(self, folder, key_id, iv):
        self.folder = folder
        self.out = os.path.join(folder, "out")
        self.key_id = key_id
        self.iv = iv
        self.key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        self.lock = threading.Lock()

    def log(self, port, name):
        with self.lock, open(os.path.join(self.folder, "requests.log"), "a",
                             encoding="utf-8") as log:
            log.write(f"{port} {name}\n")

    def decrypt(self, fields):
        session_key = self.key.decrypt(base64.b64decode(fields["SessionKey"], validate=True),
                                       padding.PKCS1v15())
        if len(session_key) != 32:
            raise ValueError("session key is not 32 bytes")
        decryptor = Cipher(algorithms.AES(session_key), modes.CBC(self.iv)).decryptor()
        padded = decryptor.update(base64.b64decode(fields["Content"], validate=True))
        padded += decryptor.finalize()
        unpadder = sympadding.PKCS7(128).unpadder()
        return unpadder.update(padded) + unpadder.finalize()

    def answer(self, port, action, body):
        """(HTTP status, SOAP answer) for one POST."""
        if action != f'"{SERVICE_NS}UploadImfx1"':
            return 500, fault(f"unknown SOAPAction {action}")
        try:
            fields = read_request(body)
        except (ET.ParseError, BadRequest) as error:
            return 500, fault(f"bad request: {error}")
        name = fields["FileName"]
        self.log(port, name)
        if fields["CryptKeyID"] != self.key_id:
            return 200, result(2, "Unknown CryptKeyID")
        if not name or name in (".", "..") or "/" in name or "\\" in name:
            return 200, result(3, "Bad FileName")
        if name.startswith("fault-"):
            return 500, fault(f"Peer fault for {name}")
        if name.startswith("noresult-"):
            return 200, envelope(f'<UploadImfx1Response xmlns="{SERVICE_NS}"/>')
        try:
            package = self.decrypt(fields)
        except (ValueError, TypeError) as error:
            return 200, result(4, f"Cannot decrypt: {error}")
        if name.startswith("error5-"):
            return 200, result(5, "")
        if name.startswith("reject-"):
            return 200, result(7, f"Пакет відхилено: {name}")
        path = os.path.join(self.out, name)
        with open(path + ".part", "wb") as out:
            out.write(package)
        os.replace(path + ".part", path)
        return 200, result(0, "")

    def write_files(self, ca_dir, ports):
        numbers = self.key.public_key().public_numbers()
        modulus = numbers.n.to_bytes(256, "big")
        exponent = numbers.e.to_bytes((numbers.e.bit_length() + 7) // 8, "big")
        with open(os.path.join(self.folder, "pubkey.xml"), "w", encoding="utf-8") as f:
            f.write("<RSAKeyValue><Modulus>%s</Modulus><Exponent>%s</Exponent></RSAKeyValue>\n"
                    % (base64.b64encode(modulus).decode(), base64.b64encode(exponent).decode()))
        for name, scheme, port in [("https", "https", ports["https"]),
                                   ("http", "http", ports["http"]),
                                   ("rogue", "https", ports["rogue"])]:
            with open(os.path.join(self.folder, f"config-{name}.xml"), "w",
                      encoding="utf-8") as f:
                f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<CustomsWebService>
  <Endpoint>{scheme}://localhost:{port}/ImfxOperations.asmx</Endpoint>
  <Namespace>{SERVICE_NS}</Namespace>
  <RequestElement>{REQUEST_ELEMENT}</RequestElement>
  <CryptKeyID>{self.key_id}</CryptKeyID>
  <IV>{self.iv.hex()}</IV>
  <PublicKeyFile>pubkey.xml</PublicKeyFile>
</CustomsWebService>
""")


def handler_for(peer, port):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            if self.path != "/ImfxOperations.asmx":
                self.send_error(404)
                return
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            status, answer = peer.answer(port, self.headers.get("SOAPAction", ""), body)
            self.send_response(status)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--ca-dir", required=True)
    parser.add_argument("--http-port", type=int, default=24080)
    parser.add_argument("--https-port", type=int, default=24443)
    parser.add_argument("--rogue-port", type=int, default=24444)
    args = parser.parse_args()

    peer = Peer(args.dir, str(uuid.uuid4()), os.urandom(16))
    os.makedirs(peer.out, exist_ok=True)
    ports = {"http": args.http_port, "https": args.https_port, "rogue": args.rogue_port}
    servers = []
    for kind, port in ports.items():
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler_for(peer, port))
        server.daemon_threads = True
        if kind != "http":
            cert = "server" if kind == "https" else "rogue"
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.minimum_version = ssl.TLSVersion.TLSv1_2
            context.load_cert_chain(os.path.join(args.ca_dir, f"{cert}.pem"),
                                    os.path.join(args.ca_dir, f"{cert}.key"))
            # The handshake runs in the request's thread, so a refused one blocks nobody.
            server.socket = context.wrap_socket(server.socket, server_side=True,
                                                do_handshake_on_connect=False)
        servers.append(server)
    peer.write_files(args.ca_dir, ports)
    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for thread in threads:
        thread.start()
    with open(os.path.join(args.dir, "ready"), "w", encoding="utf-8") as ready:
        ready.write("ready\n")
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()

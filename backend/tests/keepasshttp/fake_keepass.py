#!/usr/bin/python3
"""A stand-in for the KeePassHttp plug-in, written apart from the client it tests.

    fake_keepass.py PORT CONFIG LOG

Listens on 127.0.0.1:PORT, prints "ready" once it does, ends when its standard input closes
(so a test that crashes leaves no server behind), and answers associate, test-associate
and get-logins with its own AES-256-CBC (python3-cryptography). It checks every request the way
a strict plug-in would (compact JSON, member order, the Verifier, the Url encryption, the
headers) and answers a failed check with status 400 and an Error that starts with "fake:".
Each request it accepts is appended to LOG as one JSON line: its type and, for get-logins, the
decrypted entry key.

CONFIG is a JSON object:
  associations  {id: Base64 key} known from the start
  entries       {entry key: [{Name, Login, Password, StringFields: [{Key, Value}]}]}
  associate_id  the Id an associate answer hands out (default "fake-1")
  refuse_entries  {entry key: Error}: get-logins for that key answers Success false
  answers       {request type: how to answer it instead of normally}, with the members
    raw           a body sent as it is (with "status", default 200, and "content_type"),
                  "repeat" times over (default once)
    status        the HTTP status of the answer
    success       false: refuse, with "error" (a text, or absent) as its Error
    omit          members left out of the answer: "Id", "Nonce", "Verifier", "Entries"
    nonce_bytes   the length of the answer's own nonce (its Verifier is then left out)
    wrong_verifier  the Verifier made under another key
    bad_padding   the name of a field ("Name", "Login", "Password") whose padding is spoiled
    extra         members added to the answer
    stall         seconds to wait before the status line
    stall_body    seconds to wait after the headers and half of the body

A PORT that another program holds is waited for (another run's stand-in on the plug-in's standard
port lets go within a minute or two); if it stays held, the stand-in prints "busy" and what holds
it instead of "ready", so that the caller can skip rather than fail as if the client were at fault.
"""

import base64
import errno
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

ORDER = {
    "associate": ["RequestType", "Key", "Nonce", "Verifier"],
    "test-associate": ["RequestType", "Id", "Nonce", "Verifier"],
    "get-logins": ["RequestType", "SortSelection", "TriggerUnlock", "Id", "Nonce", "Verifier",
                   "Url", "SubmitUrl"],
}


def encrypt(key, iv, data):
    padder = padding.PKCS7(128).padder()
    padded = padder.update(data) + padder.finalize()
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return base64.b64encode(enc.update(padded) + enc.finalize()).decode()


def decrypt(key, iv, text):
    dec = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    padded = dec.update(base64.b64decode(text, validate=True)) + dec.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


def spoil_padding(key, iv, text):
    # The last plaintext byte becomes 0, which no PKCS#7 padding holds.
    raw = bytearray(base64.b64decode(text))
    dec = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    plain = bytearray(dec.update(bytes(raw)) + dec.finalize())
    plain[-1] = 0
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return base64.b64encode(enc.update(bytes(plain)) + enc.finalize()).decode()


class Refused(Exception):
    pass


class Fake:
    def __init__(self, port, config, log_path):
        self.port = port
        self.keys = {k: base64.b64decode(v) for k, v in config.get("associations", {}).items()}
        self.entries = config.get("entries", {})
        self.associate_id = config.get("associate_id", "fake-1")
        self.answers = config.get("answers", {})
        self.refuse_entries = config.get("refuse_entries", {})
        self.log_path = log_path
        self.lock = threading.Lock()

    def log(self, record):
        with self.lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(record) + "\n")

    def check(self, headers, path, body):
        if path != "/":
            raise Refused(f"path {path}")
        if headers.get("Content-Type") != "application/json":
            raise Refused(f"Content-Type {headers.get('Content-Type')}")
        if headers.get("Host") != f"localhost:{self.port}":
            raise Refused(f"Host {headers.get('Host')}")
        if "Expect" in headers:
            raise Refused("Expect header")
        text = body.decode("utf-8")
        request = json.loads(text, object_pairs_hook=list)
        members = [name for name, _ in request]
        request = dict(request)
        kind = request.get("RequestType")
        if kind not in ORDER or members != ORDER[kind]:
            raise Refused(f"members {members}")
        if any(not isinstance(v, str) for v in request.values()):
            raise Refused("a value that is not a string")
        if text != json.dumps(request, separators=(",", ":"), ensure_ascii=False):
            raise Refused("not compact JSON")
        return kind, request

    def verify(self, key, request):
        nonce_text = request["Nonce"]
        nonce = base64.b64decode(nonce_text, validate=True)
        if len(nonce_text) != 24 or len(nonce) != 16 or len(request["Verifier"]) != 44:
            raise Refused("nonce or verifier length")
        if decrypt(key, nonce, request["Verifier"]) != nonce_text.encode():
            raise Refused("wrong request verifier")
        return nonce

    def answer(self, kind, request):
        if kind == "associate":
            if len(request["Key"]) != 44:
                raise Refused("key length")
            key = base64.b64decode(request["Key"], validate=True)
            self.verify(key, request)
            self.keys[self.associate_id] = key
            self.log({"RequestType": kind})
            return key, {"Success": True, "Id": self.associate_id, "Count": 0, "Version": "1.8.4.2"}
        key = self.keys.get(request["Id"])
        if key is None:
            raise Refused(f"unknown id {request['Id']}")
        nonce = self.verify(key, request)
        if kind == "test-associate":
            self.log({"RequestType": kind})
            return key, {"Success": True, "Id": request["Id"], "Hash": "ab12"}
        if request["SubmitUrl"] != request["Url"]:
            raise Refused("SubmitUrl differs from Url")
        if request["SortSelection"] != "true" or request["TriggerUnlock"] != "true":
            raise Refused("SortSelection or TriggerUnlock")
        entry_key = decrypt(key, nonce, request["Url"]).decode("utf-8")
        self.log({"RequestType": kind, "entry": entry_key})
        if entry_key in self.refuse_entries:
            return key, {"Success": False, "Error": self.refuse_entries[entry_key]}
        iv = os.urandom(16)
        entries = []
        for e in self.entries.get(entry_key, []):
            entry = {"Name": encrypt(key, iv, e["Name"].encode()),
                     "Login": encrypt(key, iv, e["Login"].encode()),
                     "Uuid": encrypt(key, iv, b"0f1e2d3c"),
                     "Password": encrypt(key, iv, e["Password"].encode())}
            if "StringFields" in e:
                entry["StringFields"] = [{"Key": encrypt(key, iv, f["Key"].encode()),
                                          "Value": encrypt(key, iv, f["Value"].encode())}
                                         for f in e["StringFields"]]
            entries.append(entry)
        return key, {"Success": True, "Id": request["Id"], "Count": len(entries),
                     "Nonce": base64.b64encode(iv).decode(), "Entries": entries}

    def seal(self, key, answer):
        # The plug-in proves its key with a fresh nonce of its own, encrypted under that key.
        if "Nonce" in answer:
            nonce_text = answer["Nonce"]
            iv = base64.b64decode(nonce_text)
        else:
            iv = os.urandom(16)
            nonce_text = base64.b64encode(iv).decode()
            answer["Nonce"] = nonce_text
        answer["Verifier"] = encrypt(key, iv, nonce_text.encode())

    def shape(self, kind, key, answer):
        how = self.answers.get(kind, {})
        if how.get("success") is False:
            answer = {"Success": False}
            if "error" in how:
                answer["Error"] = how["error"]
            return answer
        if answer["Success"]:
            self.seal(key, answer)
        if "nonce_bytes" in how:
            iv = os.urandom(how["nonce_bytes"])
            answer["Nonce"] = base64.b64encode(iv).decode()
            del answer["Verifier"]
        if how.get("wrong_verifier"):
            iv = base64.b64decode(answer["Nonce"])
            answer["Verifier"] = encrypt(os.urandom(32), iv, answer["Nonce"].encode())
        if "bad_padding" in how:
            iv = base64.b64decode(answer["Nonce"])
            for entry in answer.get("Entries", []):
                name = how["bad_padding"]
                entry[name] = spoil_padding(key, iv, entry[name])
        for name in how.get("omit", []):
            answer.pop(name, None)
        answer.update(how.get("extra", {}))
        return answer


def handler_for(fake):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def send(self, status, body, content_type="application/json", stall_body=0):
            data = body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if stall_body:
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                time.sleep(stall_body)
            self.wfile.write(data)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            try:
                kind, request = fake.check(self.headers, self.path, body)
                how = fake.answers.get(kind, {})
                key, answer = fake.answer(kind, request)
            except (Refused, ValueError, KeyError) as refused:
                self.send(400, json.dumps({"Success": False, "Error": f"fake: {refused}"}))
                return
            time.sleep(how.get("stall", 0))
            if "raw" in how:
                self.send(how.get("status", 200), how["raw"] * how.get("repeat", 1),
                          how.get("content_type", "text/html"))
                return
            answer = fake.shape(kind, key, answer)
            self.send(how.get("status", 200), json.dumps(answer), stall_body=how.get("stall_body", 0))

    return Handler


PORT_PATIENCE_SECONDS = 60


def holder_of(port):
    """Who listens on 127.0.0.1:port, read from /proc: "pid N (name)", or a plain description."""
    wanted = f"0100007F:{port:04X}"
    inodes = set()
    with open("/proc/net/tcp", encoding="ascii") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1] == wanted and fields[3] == "0A":
                inodes.add(f"socket:[{fields[9]}]")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if any(os.readlink(f"/proc/{pid}/fd/{fd}") in inodes for fd in os.listdir(f"/proc/{pid}/fd")):
                with open(f"/proc/{pid}/comm", encoding="utf-8") as comm:
                    return f"pid {pid} ({comm.read().strip()})"
        except OSError:
            continue
    return "a program this user cannot see"


def listen(port, handler):
    """The server on port, waiting while another program holds it; None if it stays held."""
    deadline = time.monotonic() + PORT_PATIENCE_SECONDS
    while True:
        try:
            return ThreadingHTTPServer(("127.0.0.1", port), handler)
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                raise
            if time.monotonic() > deadline:
                return None
            time.sleep(0.5)


def main():
    port = int(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        config = json.load(f)
    fake = Fake(port, config, sys.argv[3])
    server = listen(port, handler_for(fake))
    if server is None:
        print(f"busy: port {port} is held by {holder_of(port)}", flush=True)
        sys.stdin.read()
        return
    server.daemon_threads = True
    print("ready", flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()

"""An independent joining device on python3-spake2, python3-nacl and python3-dissononce.

It builds the pairing messages from their description alone:
  frame    = 4-byte big-endian length, then the JSON body
  Hello    {"v":1,"spake":[…]}               SPAKE2 side B, idA/idB the two role labels
  Offer    {"v":1,"spake":[…],"header":S}    S = {"nonce":[24],"ciphertext":[…]}, XChaCha20-Poly1305
  Accept   {"v":1,"identity":S}              under the SPAKE2 key, the label as associated data
  Welcome  {"v":1,"identity":S}
  DeviceIdentity {"v":1,"device_id":sha256(static_key)[:16],"name","static_key","predecessor","sync_port"}

  pairing_joiner.py PAIRING_PORT CODE [SYNC_PORT]
      pairs with the holder at 127.0.0.1:PAIRING_PORT under a fresh X25519 key, prints
      "header VAULT_HEX ADDRESSING_KEY_LENGTH ENCRYPTED" and "holder NAME", then, given SYNC_PORT,
      dials the holder's sync listener there with that key (noise_peer.py's initiator) and prints
      its verdict.
"""
import hashlib
import json
import os
import socket
import sys

from nacl.bindings import (crypto_aead_xchacha20poly1305_ietf_decrypt,
                           crypto_aead_xchacha20poly1305_ietf_encrypt, crypto_scalarmult_base)
from spake2 import SPAKE2_B

from noise_peer import read_frame, run_initiator, write_frame

HOLDER_ROLE = b"tessaline pair holder v1"
JOINER_ROLE = b"tessaline pair joiner v1"
HEADER = b"tessaline pair header v1"
JOINER_IDENTITY = b"tessaline pair joiner identity v1"
HOLDER_IDENTITY = b"tessaline pair holder identity v1"


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def seal(key, label, record):
    nonce = os.urandom(24)
    sealed = crypto_aead_xchacha20poly1305_ietf_encrypt(compact(record), label, nonce, key)
    return {"nonce": list(nonce), "ciphertext": list(sealed)}


def unseal(key, label, sealed):
    plain = crypto_aead_xchacha20poly1305_ietf_decrypt(bytes(sealed["ciphertext"]), label,
                                                       bytes(sealed["nonce"]), key)
    return json.loads(plain)


def main(pairing_port, code, sync_port):
    secret = os.urandom(32)
    public = crypto_scalarmult_base(secret)
    identity = {"v": 1, "device_id": list(hashlib.sha256(public).digest()[:16]), "name": "Python",
                "static_key": list(public), "predecessor": None, "sync_port": None}

    sock = socket.create_connection(("127.0.0.1", pairing_port))
    side = SPAKE2_B(code.encode(), idA=HOLDER_ROLE, idB=JOINER_ROLE)
    write_frame(sock, compact({"v": 1, "spake": list(side.start())}))
    offer = json.loads(read_frame(sock))
    key = side.finish(bytes(offer["spake"]))
    header = unseal(key, HEADER, offer["header"])
    write_frame(sock, compact({"v": 1, "identity": seal(key, JOINER_IDENTITY, identity)}))
    welcome = json.loads(read_frame(sock))
    holder = unseal(key, HOLDER_IDENTITY, welcome["identity"])
    sock.close()
    holder_key = bytes(holder["static_key"])
    if list(hashlib.sha256(holder_key).digest()[:16]) != holder["device_id"]:
        raise SystemExit("the holder's device id is not its key's")
    vault = bytes(header["vault_id"])
    print("header", vault.hex(), len(header["addressing_key"]), str(header["encrypted"]).lower(), flush=True)
    print("holder", holder["name"], flush=True)
    if sync_port is not None:
        run_initiator(sync_port, secret, holder_key, vault)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else None)

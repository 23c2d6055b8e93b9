#!/usr/bin/python3
"""A second reader of a vault file, written apart from the C++ code and sharing none of it.

Usage: independent_reader.py VAULT [PASSPHRASE]

Derives the key from the passphrase and the header row, opens every row of `items`, and prints
one JSON line per item: {"id", "kind", "meta", "body"}, where body is null, {"text": ...} or,
for blobs, {"base64": ...}. Exits non-zero on the first row it cannot open.
"""
import base64
import json
import sqlite3
import sys

from argon2.low_level import Type, hash_secret_raw
from nacl.bindings import crypto_aead_xchacha20poly1305_ietf_decrypt

DOMAIN_META = 0
DOMAIN_BODY = 1
KIND_BLOB = 3


def derive_key(passphrase, salt, params):
    return hash_secret_raw(
        secret=passphrase.encode("utf-8"),
        salt=salt,
        time_cost=params["t_cost"],
        memory_cost=params["m_cost_kib"],
        parallelism=params["p_cost"],
        hash_len=32,
        type=Type.ID,
        version=19,
    )


def open_value(key, vault_id, row_id, domain, enc, nonce, stored):
    if enc == 0:
        return bytes(stored)
    if key is None:
        raise SystemExit("sealed row but no passphrase given")
    aad = bytes(vault_id) + bytes(row_id) + bytes([domain])
    plain = crypto_aead_xchacha20poly1305_ietf_decrypt(bytes(stored), aad, bytes(nonce), key)
    length = int.from_bytes(plain[:4], "little")
    if 4 + length > len(plain):
        raise SystemExit("length prefix past the end of the plaintext")
    return plain[4:4 + length]


def main():
    path = sys.argv[1]
    passphrase = sys.argv[2] if len(sys.argv) > 2 else None
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    vault_id, cipher, salt, params_text = db.execute(
        "SELECT vault_id, cipher, kdf_salt, kdf_params FROM vault").fetchone()
    key = None
    if cipher != 0 and passphrase is not None:
        key = derive_key(passphrase, bytes(salt), json.loads(params_text))
    rows = db.execute(
        "SELECT id, kind, enc, meta_nonce, meta, body_nonce, body FROM items ORDER BY id")
    for row_id, kind, enc, meta_nonce, meta, body_nonce, body in rows:
        meta_json = open_value(key, vault_id, row_id, DOMAIN_META, enc, meta_nonce, meta)
        opened_body = None
        if body is not None:
            raw = open_value(key, vault_id, row_id, DOMAIN_BODY, enc, body_nonce, body)
            if kind == KIND_BLOB:
                opened_body = {"base64": base64.b64encode(raw).decode("ascii")}
            else:
                opened_body = {"text": raw.decode("utf-8")}
        print(json.dumps({
            "id": bytes(row_id).hex(),
            "kind": kind,
            "meta": json.loads(meta_json.decode("utf-8")),
            "body": opened_body,
        }))


if __name__ == "__main__":
    main()

# The id of a conflict snapshot from its definition, on Python's own SHA-256: the note id, then the
# two versions (title, text), all as hex. Prints the id as 32 hex digits.
import hashlib
import sys


def fingerprint(title, text):
    return hashlib.sha256(title + b"\x00" + text).hexdigest()


note, title_a, text_a, title_b, text_b = (bytes.fromhex(arg) for arg in sys.argv[1:6])
a = fingerprint(title_a, text_a)
b = fingerprint(title_b, text_b)
winner, loser = (a, b) if a <= b else (b, a)
digest = hashlib.sha256(b"tsl-conflict-v1" + note + winner.encode() + loser.encode()).digest()
print(digest[:16].hex())

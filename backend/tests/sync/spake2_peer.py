"""One side of a SPAKE2 exchange with python-spake2, the independent peer of our own SPAKE2.

usage: spake2_peer.py SIDE PASSWORD ID_A_HEX ID_B_HEX PEER_MESSAGE_HEX
Starts side A or B, finishes with the other side's message and prints its own message and the
key, both in hex, on one line.
"""
import sys
from binascii import hexlify, unhexlify

from spake2 import SPAKE2_A, SPAKE2_B

side, password, id_a, id_b, peer = sys.argv[1:6]
kind = SPAKE2_A if side == "A" else SPAKE2_B
me = kind(password.encode(), idA=unhexlify(id_a), idB=unhexlify(id_b))
message = me.start()
key = me.finish(unhexlify(peer))
print(hexlify(message).decode(), hexlify(key).decode())

"""An independent sync peer on python3-dissononce, for the interoperation tests.

It builds the prologue, the frames and the pieces from their description alone:
  prologue = b"tessaline-sync-v01" + vault id (16 bytes)
  frame    = 4-byte big-endian length, then the body (at most 65535 bytes)
  piece    = one flag byte (1: more follow, 0: last) and at most 65518 bytes of the message

  noise_peer.py initiator PORT SECRET_HEX RESPONDER_PUBLIC_HEX VAULT_HEX
      dials 127.0.0.1:PORT, sends Begin, expects Ready, then echoes one message back.
  noise_peer.py responder SECRET_HEX INITIATOR_PUBLIC_HEX VAULT_HEX
      listens on a free loopback port (printed as "port N"), accepts only the given initiator,
      expects Begin, answers Ready, then echoes one message back.

It prints "ok" when the exchange went through, "closed before message 2" when the other side
hung up after message 1, or "refused" when it refused the other side itself.
"""
import json
import socket
import struct
import sys

from dissononce.cipher.chachapoly import ChaChaPolyCipher
from dissononce.dh.private import PrivateKey
from dissononce.dh.x25519.public import PublicKey
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.hash.sha256 import SHA256Hash
from dissononce.processing.handshakepatterns.interactive.IK import IKHandshakePattern
from dissononce.processing.impl.cipherstate import CipherState
from dissononce.processing.impl.handshakestate import HandshakeState
from dissononce.processing.impl.symmetricstate import SymmetricState

LABEL = b"tessaline-sync-v01"
SLICE = 65518


class Closed(Exception):
    pass


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise Closed()
        data += chunk
    return data


def read_frame(sock):
    (length,) = struct.unpack(">I", read_exact(sock, 4))
    return read_exact(sock, length)


def write_frame(sock, body):
    sock.sendall(struct.pack(">I", len(body)) + body)


def send_message(sock, cipher, data):
    pieces = [data[i:i + SLICE] for i in range(0, len(data), SLICE)] or [b""]
    for index, piece in enumerate(pieces):
        flag = b"\x01" if index + 1 < len(pieces) else b"\x00"
        write_frame(sock, cipher.encrypt_with_ad(b"", flag + piece))


def recv_message(sock, cipher):
    joined = b""
    while True:
        piece = cipher.decrypt_with_ad(b"", read_frame(sock))
        joined += piece[1:]
        if piece[0] == 0:
            return joined


def handshake_state(initiator, secret, vault, remote=None):
    dh = X25519DH()
    state = HandshakeState(SymmetricState(CipherState(ChaChaPolyCipher()), SHA256Hash()), dh)
    state.initialize(IKHandshakePattern(), initiator, LABEL + vault,
                     s=dh.generate_keypair(PrivateKey(secret)),
                     rs=PublicKey(remote) if remote is not None else None)
    return state


def exchange(sock, send, receive, expect, answer):
    """One message in the expected direction order, then one message echoed."""
    if answer is None:
        send_message(sock, send, json.dumps(expect, separators=(",", ":")).encode())
        if json.loads(recv_message(sock, receive)) != {"t": "Ready", "v": 1}:
            raise SystemExit("expected Ready")
    else:
        if json.loads(recv_message(sock, receive)) != expect:
            raise SystemExit("expected Begin")
        send_message(sock, send, json.dumps(answer, separators=(",", ":")).encode())
    send_message(sock, send, recv_message(sock, receive))


def dial(port, secret, responder_public, vault):
    """Connects and completes the initiator's handshake: the socket and the two cipher states.
    Raises Closed when the responder hangs up after message 1."""
    sock = socket.create_connection(("127.0.0.1", port))
    state = handshake_state(True, secret, vault, responder_public)
    message1 = bytearray()
    state.write_message(b"", message1)
    write_frame(sock, bytes(message1))
    try:
        send, receive = state.read_message(read_frame(sock), bytearray())
    except Closed:
        sock.close()
        raise
    return sock, send, receive


def run_initiator(port, secret, responder_public, vault):
    try:
        sock, send, receive = dial(port, secret, responder_public, vault)
    except Closed:
        print("closed before message 2")
        return
    exchange(sock, send, receive, {"t": "Begin", "v": 1}, None)
    print("ok")


def run_responder(secret, initiator_public, vault):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("port", listener.getsockname()[1], flush=True)
    sock, _ = listener.accept()
    state = handshake_state(False, secret, vault)
    state.read_message(read_frame(sock), bytearray())
    if state.rs.data != initiator_public:
        sock.close()
        print("refused")
        return
    message2 = bytearray()
    receive, send = state.write_message(b"", message2)
    write_frame(sock, bytes(message2))
    exchange(sock, send, receive, {"t": "Begin", "v": 1}, {"t": "Ready", "v": 1})
    print("ok")


def main(args):
    if args[0] == "initiator":
        run_initiator(int(args[1]), bytes.fromhex(args[2]), bytes.fromhex(args[3]), bytes.fromhex(args[4]))
    else:
        run_responder(bytes.fromhex(args[1]), bytes.fromhex(args[2]), bytes.fromhex(args[3]))


if __name__ == "__main__":
    main(sys.argv[1:])

"""An independent device for the reconcile exchange, on python3-dissononce and the JSON messages.

It dials our side as the initiator, completes the Noise IK handshake (noise_peer.py builds the
prologue, frames and pieces from their description), and runs an empty exchange: Offer, Want, one
Send page, Fetch, one Blobs page and Ack, each sent first and then answered. Every message our
side sends is compared byte for byte with the compact JSON an empty vault on a first exchange must
send. With --begin it opens with Begin and expects Ready first, as a listener answers; a listener
also announces the port it listens on, which is the port dialled, in its Offer.

  exchange_peer.py PORT SECRET_HEX RESPONDER_PUBLIC_HEX VAULT_HEX [--begin]

It prints "ok", or what differed: "step N: got ..." with the message received.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noise_peer import Closed, dial, recv_message, send_message  # noqa: E402


def compact(message):
    return json.dumps(message, separators=(",", ":"), ensure_ascii=False).encode()


# What this peer sends and what an empty vault that never reconciled with it answers.
STEPS = [
    ({"t": "Offer", "v": 1, "notes": [], "applied_watermark": 0, "applied_snapshot_seq": 0, "sync_port": 4711},
     {"t": "Offer", "v": 1, "notes": [], "applied_watermark": 0, "applied_snapshot_seq": 0, "sync_port": None}),
    ({"t": "Want", "v": 1, "ids": []}, {"t": "Want", "v": 1, "ids": []}),
    ({"t": "Send", "v": 1, "notes": [], "deletions": [], "snapshots": [], "catalogue": [], "more": False},
     {"t": "Send", "v": 1, "notes": [], "deletions": [], "snapshots": [], "catalogue": [], "more": False}),
    ({"t": "Fetch", "v": 1, "blobs": []}, {"t": "Fetch", "v": 1, "blobs": []}),
    ({"t": "Blobs", "v": 1, "blobs": [], "more": False}, {"t": "Blobs", "v": 1, "blobs": [], "more": False}),
    ({"t": "Ack", "v": 1, "applied_watermark": 0, "applied_snapshot_seq": 0},
     {"t": "Ack", "v": 1, "applied_watermark": 0, "applied_snapshot_seq": 0}),
]
BEGIN = ({"t": "Begin", "v": 1}, {"t": "Ready", "v": 1})


def steps(port, begin):
    offer = STEPS[0][1]
    if begin:
        offer = dict(offer, sync_port=port)
    return ([BEGIN] if begin else []) + [(STEPS[0][0], offer)] + STEPS[1:]


def run(port, secret, responder_public, vault, begin):
    try:
        sock, send, receive = dial(port, secret, responder_public, vault)
    except Closed:
        return "closed before message 2"
    try:
        for number, (ours, expected) in enumerate(steps(port, begin), start=1):
            send_message(sock, send, compact(ours))
            got = recv_message(sock, receive)
            if got != compact(expected):
                return "step {}: got {}".format(number, got.decode(errors="replace"))
    except Closed:
        return "closed"
    finally:
        sock.close()
    return "ok"


def main(args):
    print(run(int(args[0]), bytes.fromhex(args[1]), bytes.fromhex(args[2]), bytes.fromhex(args[3]),
              "--begin" in args[4:]), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])

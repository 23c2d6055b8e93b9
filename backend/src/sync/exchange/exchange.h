#pragma once
// The reconcile exchange: both paired devices run it at once over one secure channel, one message
// in flight per step, the device that opened the connection writing first. Offers, wants, pages
// of notes, deletions, catalogue and snapshots, then blobs, then the acknowledgement of what each
// side applied, after which each side records the other's watermarks and forgets the merge bases
// of the notes it offered.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>

#include "base/ids.h"
#include "base/result.h"
#include "sync/channel/channel.h"
#include "sync/channel/link_errors.h"
#include "sync/exchange/counts.h"
#include "sync/exchange/transfer_progress.h"
#include "sync/wire/messages.h"
#include "vault/vault.h"

namespace tsl::sync {

// One step: the initiator sends then receives, the responder receives then sends, its message
// serialized before it waits. A send that fails after a receive fails the step and the received
// message is dropped.
asio::awaitable<Result<Message, SyncError>> round_trip(SecureChannel& channel, bool initiator,
                                                        const Message& message);

// The vault is the caller's alone for the whole exchange. Errors: Link for the channel,
// Unexpected for what the other device sent (among it a page that check_page refuses, or an image
// not asked for), Local for the vault's and the intake's failures. Each Send page is applied in
// one transaction, a savepoint of the few commits the exchange gathers its reads and writes into
// (db/gathered_transaction.h); the pages applied before a failure stay, the failing one leaves
// nothing.
// The peer record changes only on success. The port
// the other device announced in its Offer goes to `their_port` when one is given: the listener
// records it as where that device can be dialled.
asio::awaitable<Result<ReconcileCounts, SyncError>> run_reconcile(
    vault::Vault& vault, SecureChannel& channel, const PeerId& peer,
    std::optional<std::uint16_t> sync_port, bool initiator, const ProgressReporter& report,
    std::optional<std::uint16_t>* their_port = nullptr);

// The acknowledged tombstone number to record: `a` and `b` are this device's largest tombstone
// numbers before and after the pages, `acknowledged` what the other device's Ack says. The
// tombstones above a and up to b come from this exchange's own intake, so they count as
// acknowledged once everything up to a is.
std::uint64_t next_ack_watermark(std::uint64_t recorded, std::uint64_t acknowledged,
                                 std::uint64_t a, std::uint64_t b);

}  // namespace tsl::sync

// The laptop sends the pages its own "more" promises without waiting for each answer, whichever
// side dialled, and never a page the other device would not have asked for: the other device
// here reads every page the laptop promised before it answers the second, which a laptop that
// waited for each answer would never get past, and then expects the next step's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/exchange/exchange.h"
#include "sync/fixture.h"
#include "sync/loopback.h"
#include "sync/paired_devices.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using testing::id_of;
using testing::note_meta;

// Four pages of 64 and one of 10.
constexpr std::size_t kNotes = 4 * 64 + 10;
constexpr std::size_t kPages = 5;

struct Taken {
  std::size_t notes = 0;
  std::vector<bool> more;  // of each page, in arrival order
  std::string fault;
};

// The other device, empty: it answers the laptop's first page, reads the four that follow before
// answering any of them, and then plays the rest of the run one message at a time.
asio::awaitable<Taken> read_ahead_then_answer(SecureChannel channel, bool dialled) {
  Taken taken;
  // Every message is a named local: GCC 12 destroys a temporary of a co_await expression twice.
  const Message empty_offer = message::Offer{};
  auto offer = co_await round_trip(channel, dialled, empty_offer);
  if (!offer || !std::holds_alternative<message::Offer>(*offer)) {
    taken.fault = "no offer";
    co_return taken;
  }
  message::Want want;
  for (const auto& [id, fingerprint] : std::get<message::Offer>(*offer).notes) want.ids.push_back(id);
  const Message wanted = want;
  auto their_want = co_await round_trip(channel, dialled, wanted);
  const Message empty_page = message::Send{};
  auto first = co_await round_trip(channel, dialled, empty_page);
  std::vector<Result<Message, SyncError>> pages;
  pages.push_back(std::move(first));
  for (std::size_t page = 1; page < kPages; ++page) {
    auto next = co_await recv_message(channel);
    pages.push_back(std::move(next));
  }
  for (const auto& page : pages) {
    if (!page || !std::holds_alternative<message::Send>(*page)) {
      taken.fault = "a page did not come";
      co_return taken;
    }
    taken.notes += std::get<message::Send>(*page).notes.size();
    taken.more.push_back(std::get<message::Send>(*page).more);
  }
  for (std::size_t page = 1; page < kPages; ++page) {
    auto sent = co_await send_message(channel, empty_page);
    if (!sent) taken.fault = "an answer did not go";
  }
  const Message fetch = message::Fetch{};
  auto their_fetch = co_await round_trip(channel, dialled, fetch);
  if (!their_fetch || !std::holds_alternative<message::Fetch>(*their_fetch)) {
    taken.fault = "no fetch after the pages";
    co_return taken;
  }
  const Message blobs = message::Blobs{};
  auto their_blobs = co_await round_trip(channel, dialled, blobs);
  const Message ack = message::Ack{};
  auto their_ack = co_await round_trip(channel, dialled, ack);
  if (!their_want || !their_blobs || !their_ack) taken.fault = "a step failed";
  co_return taken;
}

asio::awaitable<Result<ReconcileCounts, SyncError>> laptop_side(vault::Vault& vault, SecureChannel channel,
                                                                 PeerId peer, bool initiator) {
  co_return co_await run_reconcile(vault, channel, peer, std::nullopt, initiator, [](const TransferProgress&) {});
}

TEST(PageWindow, PagesGoAheadOfTheirAnswersAndNoneBeyondWhatWasPromised) {
  for (const bool laptop_dials : {true, false}) {
    SCOPED_TRACE(laptop_dials ? "the laptop dials" : "the other device dials");
    testing::PairedDevices devices;
    for (std::size_t n = 0; n < kNotes; ++n) {
      devices.laptop.put_note(id_of(static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(0x11 + n / 256)),
                              note_meta("Note " + std::to_string(n)), "text\n");
    }
    asio::io_context io;
    auto sockets = testing::socket_pair(io);
    const VaultId vault = devices.laptop.vault().vault_id();
    auto [opened, accepted] = testing::run_all(
        io, open_secure_channel(FramedStream(std::move(sockets.near)), devices.laptop_key,
                                devices.desktop_key.public_key(), vault),
        accept_secure_channel(FramedStream(std::move(sockets.far)), devices.desktop_key, vault,
                              {devices.laptop_key.public_key()}));
    ASSERT_TRUE(opened && accepted);
    auto [run, taken] = testing::run_all(
        io, laptop_side(devices.laptop.vault(), std::move(*opened), devices.desktop.id(), laptop_dials),
        read_ahead_then_answer(std::move(*accepted), !laptop_dials));
    ASSERT_TRUE(run) << error_text(run.error());
    EXPECT_EQ(taken.fault, "");
    EXPECT_EQ(taken.notes, kNotes);
    EXPECT_EQ(taken.more, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(run->sent, kNotes);
  }
}

}  // namespace
}  // namespace tsl::sync

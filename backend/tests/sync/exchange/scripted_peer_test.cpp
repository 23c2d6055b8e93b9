// The laptop's exchange against a paired device that answers each step as it likes: it announces
// one thing and sends another, or keeps a run going with pages that carry nothing. Each refusal
// names what the other device did wrong, and the run does not count as agreed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "notes/tree_operations.h"
#include "sync/exchange/exchange.h"
#include "sync/fixture.h"
#include "sync/loopback.h"
#include "sync/paired_devices.h"
#include "sync/wire/wire.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::sync {
namespace {

using testing::body_of;
using testing::hex;
using testing::id_of;
using testing::note_meta;

// The other device as responder: each of its messages answers the laptop's next one, in order.
asio::awaitable<bool> answer_in_turn(SecureChannel channel, std::vector<Message> script) {
  for (const Message& answer : script) {
    // A round trip that fails ends the script early. That is the usual end of a refused run: the
    // laptop closes its connection, and the messages still left in the script go nowhere.
    if (!co_await round_trip(channel, false, answer)) co_return false;
  }
  co_return true;
}

// The laptop's side, which owns its channel: the connection closes as the run ends, so the other
// side never waits for what is not coming.
asio::awaitable<Result<ReconcileCounts, SyncError>> laptop_side(vault::Vault& vault, SecureChannel channel,
                                                                 PeerId peer) {
  co_return co_await run_reconcile(vault, channel, peer, std::nullopt, true, [](const TransferProgress&) {});
}

// Each id goes out as hex beside the same 64-character string, so the cases differ only in which
// ids they offer and how often. Repeats are kept: {2, 2} gives two entries for note 2.
message::Offer offering(std::vector<std::uint8_t> notes) {
  message::Offer offer;
  for (std::uint8_t n : notes) offer.notes.emplace_back(hex(n), std::string(64, '0'));
  return offer;
}

// Every note on the page has the same title and text, and repeats are kept. With no notes and
// `more` set it makes the page that carries nothing yet promises another.
message::Send page_of(std::vector<std::uint8_t> notes, bool more = false) {
  message::Send page;
  for (std::uint8_t n : notes) page.notes.push_back(body_of(id_of(n), note_meta("Sent"), "sent\n"));
  page.more = more;
  return page;
}

// The rest of a run that the other device plays through to its end.
std::vector<Message> after_pages() { return {message::Fetch{}, message::Blobs{}, message::Ack{}}; }

// The script is a function, so its messages are built when its case runs. The refusal is compared
// as the whole error text, not as a part of it.
struct Case {
  std::string name;
  std::function<std::vector<Message>()> script;
  std::string refusal;
};

// Only the laptop's vault takes part in a run. The desktop lends its key for the handshake and its
// id as the peer, while the script speaks in its place.
class ScriptedPeer : public ::testing::Test {
 protected:
  // Note 1 is one the laptop holds, so asking for it twice differs from asking for note 7, which
  // it lacks. Item 9 is stored as a tag, so offering 9 as a note clashes with an item of another
  // kind.
  ScriptedPeer() {
    a_.put_note(id_of(1), note_meta("Laptop's"), "laptop's text\n");
    const vault::TagMeta tag{1, "work", "#123", "2024-01-01T00:00:00Z", 1};
    EXPECT_TRUE(vault::put_tag_item(a_.vault(), id_of(9), ItemKind::Tag, tag, std::nullopt));
  }

  // Each call opens a new connection and channel on the same vault, and answers how the laptop's
  // run ended. The responder's own result is dropped, since it fails whenever the laptop hangs up
  // first.
  Result<ReconcileCounts, SyncError> against(std::vector<Message> script) {
    auto sockets = testing::socket_pair(io_);
    const VaultId vault = a_.vault().vault_id();
    // Both halves of the handshake run together, because each waits for the other's messages.
    auto [opened, accepted] = testing::run_all(
        io_, open_secure_channel(FramedStream(std::move(sockets.near)), devices_.laptop_key,
                                 devices_.desktop_key.public_key(), vault),
        accept_secure_channel(FramedStream(std::move(sockets.far)), devices_.desktop_key, vault,
                              {devices_.laptop_key.public_key()}));
    EXPECT_TRUE(opened && accepted);
    // EXPECT_TRUE lets the function go on, so this return keeps a failed handshake from being
    // dereferenced below.
    if (!opened || !accepted) return SyncError{sync_error::Local{"no channel"}};
    auto [initiator, responder] = testing::run_all(
        io_, laptop_side(a_.vault(), std::move(*opened), b_.id()), answer_in_turn(std::move(*accepted), std::move(script)));
    return std::move(initiator);
  }

  asio::io_context io_;
  testing::PairedDevices devices_;
  // These refer into `devices_`, so they must be declared after it.
  testing::Device& a_ = devices_.laptop;
  testing::Device& b_ = devices_.desktop;
};

// The cases run in order against one vault, so whatever an earlier case left there is still
// present for the later ones.
TEST_F(ScriptedPeer, EachBreachOfWhatWasAgreedEndsTheRunNamingTheOtherDevicesFault) {
  const std::string unexpected = "the other device sent something unexpected: ";
  std::vector<Case> cases = {
      {"a page with fewer notes than were asked for",
       [] {
         // Three notes are offered and only note 3 arrives, so 2 and 4 are missing. The refusal
         // counts 1 of 3 and names the first one missing, note 2.
         std::vector<Message> s = {offering({2, 3, 4}), message::Want{}, page_of({3})};
         for (auto& m : after_pages()) s.push_back(m);
         return s;
       },
       unexpected + "it sent 1 of the 3 notes asked for; note " + hex(2) + " never came"},
      {"the same note twice on one page",
       [] { return std::vector<Message>{offering({2}), message::Want{}, page_of({2, 2})}; },
       unexpected + "note " + hex(2) + " came twice on one page"},
      {"a tag's id offered as a note",
       [] { return std::vector<Message>{offering({9}), message::Want{}}; },
       unexpected + "the offered note " + hex(9) + ": it names a stored tag, not a note"},
      {"an offered id that is no id",
       [] {
         // Built by hand, as offering() can only make well-formed ids. The expected text takes its
         // reason from parse_item_id itself, so a change of wording there does not break this
         // case.
         message::Offer offer;
         offer.notes.emplace_back("zz", std::string(64, '0'));
         return std::vector<Message>{offer};
       },
       unexpected + "the offered note zz: " + parse_item_id("zz").error()},
      {"a note offered twice",
       [] { return std::vector<Message>{offering({2, 2})}; },
       unexpected + "note " + hex(2) + " was offered twice"},
      {"a note asked for that was not offered",
       [] { return std::vector<Message>{message::Offer{}, message::Want{1, {hex(7)}}}; },
       unexpected + "note " + hex(7) + " was asked for, but this device did not offer it"},
      {"a note asked for twice",
       [] { return std::vector<Message>{message::Offer{}, message::Want{1, {hex(1), hex(1)}}}; },
       unexpected + "note " + hex(1) + " was asked for twice"},
      {"empty pages that say more follow",
       [] {
         std::vector<Message> s = {message::Offer{}, message::Want{}};
         // The number of pages is finite, so the script comes to an end even if the laptop never
         // refuses.
         for (int i = 0; i < 50; ++i) s.push_back(page_of({}, true));
         return s;
       },
       unexpected + "a page with nothing on it said more pages would follow"},
      {"empty image pages that say more follow",
       [] {
         // The empty page of notes has `more` unset, which ends the notes and lets the run reach
         // the images, where the endless pages then start.
         std::vector<Message> s = {message::Offer{}, message::Want{}, page_of({}), message::Fetch{}};
         for (int i = 0; i < 50; ++i) s.push_back(message::Blobs{1, {}, true});
         return s;
       },
       unexpected + "a page with nothing on it said more pages would follow"},
      {"an image asked for twice",
       [] {
         return std::vector<Message>{message::Offer{}, message::Want{}, page_of({}), message::Fetch{1, {"b1", "b1"}}};
       },
       unexpected + "image b1 was asked for twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = against(c.script());
    ASSERT_FALSE(run);
    EXPECT_EQ(error_text(run.error()), c.refusal);
    // No run in this test may succeed, so the time stays unset throughout. A single case wrongly
    // counted as agreed would also show in the cases after it.
    EXPECT_EQ(load_peer(a_.vault(), b_.id()).value()->last_reconciled, std::nullopt);
  }
}

// A note this device deleted is not sent by the other device, which deletes it instead: no fault.
TEST_F(ScriptedPeer, ANoteThisDevicesDeletionRemovedThereMayStayAway) {
  a_.put_note(id_of(2), note_meta("Deleted here"), "gone\n");
  ASSERT_TRUE(notes::delete_note_item(a_.vault(), id_of(2)));
  // The same shortfall as in the first breach above, with note 2 offered and not sent. Here the
  // laptop's own deletion of note 2 accounts for it, so the run succeeds with one note received.
  std::vector<Message> script = {offering({2, 3}), message::Want{}, page_of({3})};
  for (auto& m : after_pages()) script.push_back(m);
  auto run = against(std::move(script));
  ASSERT_TRUE(run) << error_text(run.error());
  EXPECT_EQ(run->received, 1u);
  EXPECT_TRUE(a_.meta(id_of(3)).has_value());
}

}  // namespace
}  // namespace tsl::sync

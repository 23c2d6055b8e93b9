// Two application states, each with its own data folder, pairing over 127.0.0.1: the holder's
// host and the joiner's join run on one io_context, as the runtime would run them.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/private_files.h"
#include "support/temp_dir.h"
#include "sync/pairing_fixture.h"

#include "base/clock.h"
#include "base/hex.h"
#include "base/failure_markers.h"
#include "json/record.h"
#include "state/event_sink.h"
#include "sync/devices/device_id.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/identity.h"
#include "sync/devices/peers.h"
#include "sync/pairing/joined_vault.h"
#include "sync/pairing/pairing_errors.h"
#include "sync/pairing/pairing_host.h"
#include "sync/pairing/pairing_join.h"
#include "sync/pairing/pairing_link.h"
#include "vault_files/files.h"

namespace tsl::sync {
namespace {

using namespace std::chrono_literals;
using testing::Instance;
using testing::kPassphrase;
using testing::loopback_address;
using testing::quick_host;
using tsl::testing::TempDir;

// When start_pairing refuses, offer holds its error and joins stays empty, so a test reads joins
// with at(), which throws instead of reading past the end.
struct Pairing {
  Result<PairingOffer> offer;
  std::vector<Result<JoinResult>> joins;
};

// The holder offers, then each code in turn is typed on the joiner; the host runs to its end.
Pairing pair(Instance& holder, Instance& joiner, std::vector<std::optional<std::string>> typed,
             HostClock clock = quick_host()) {
  // The coroutine below captures this frame by reference. That holds because io.run() is called in
  // the same function and returns only when the coroutine and the host have ended.
  asio::io_context io;
  // The offer starts as a failure, so a coroutine that never got as far as start_pairing shows up
  // in a test as "not run" and not as an offer.
  Pairing pairing{fail("not run"), {}};
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        pairing.offer = co_await start_pairing(holder.state(), "Desktop", clock);
        if (!pairing.offer) co_return;
        // The joins run strictly one after another, each awaited before the next dials. A nullopt
        // stands for the right code, which a test cannot name in advance because start_pairing
        // draws it.
        for (const auto& code : typed) {
          pairing.joins.push_back(co_await sync_join(joiner.state(), loopback_address(pairing.offer->port),
                                                     SecureString(code.value_or(pairing.offer->code)), "Laptop"));
        }
      },
      [](std::exception_ptr thrown) {
        // An exception thrown in the coroutine leaves through io.run() and fails the test;
        // asio::detached would drop it.
        if (thrown) std::rethrow_exception(thrown);
      });
  // The context runs out of work only once the host has ended too, by pairing, by an error or by
  // its lifetime. The holder's events are therefore complete when this returns.
  io.run();
  return pairing;
}

// Gives a code that surely differs but keeps the same length and stays all digits, so it is
// refused for its value and not its form: "004217" becomes "104217", and "904217" wraps to
// "004217".
std::string other_code(std::string code) {
  code[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
  return code;
}

// Checks a join that went through. Passing nullopt for both paths means that the joiner's vault
// was taken over in place, so there is no new file and no earlier one to report.
void expect_joined(const Result<JoinResult>& join, std::optional<std::filesystem::path> joined,
                   std::optional<std::filesystem::path> previous) {
  // The assertion leaves only this helper, before join is dereferenced; the calling test goes on
  // with its own checks.
  ASSERT_TRUE(join) << join.error();
  EXPECT_EQ(join->peer, "Desktop");
  EXPECT_EQ(join->joined_database, joined ? std::optional(joined->string()) : std::nullopt);
  EXPECT_EQ(join->previous_database, previous ? std::optional(previous->string()) : std::nullopt);
}

// The joiner has no notes, so nothing of its own would be lost by replacing its vault at the same
// path.
TEST(Pairing, AnEmptyJoinerTakesAPlainVaultInPlaceAndBothStoreTheOther) {
  Instance holder(std::nullopt, 2);
  Instance joiner;
  // The listening ports have to be set before pairing, since each side tells the other its own:
  // 40002 ends up in the holder's record of the joiner, and 40001 in the joiner's record of the
  // holder.
  holder.listen_on(40001);
  joiner.listen_on(40002);
  const Pairing pairing = pair(holder, joiner, {std::nullopt});
  ASSERT_TRUE(pairing.offer) << pairing.offer.error();
  EXPECT_EQ(pairing.offer->expires_in_secs, 180u);
  EXPECT_EQ(pairing.offer->code.size(), 6u);
  expect_joined(pairing.joins.at(0), std::nullopt, std::nullopt);

  EXPECT_EQ(joiner.vault_id(), holder.vault_id());
  EXPECT_EQ(holder.events(), std::vector<std::string>{R"(sync://paired {"paired":"Laptop"})"});
  // A device's id is derived from the key it holds for the open vault, so the ids are asked for
  // after pairing, when the joiner has the shared vault open.
  auto on_holder = holder.peer(joiner.device_id());
  ASSERT_TRUE(on_holder);
  EXPECT_EQ(on_holder->name, "Laptop");
  EXPECT_EQ(on_holder->last_address, "127.0.0.1");
  EXPECT_EQ(on_holder->last_port, 40002);
  auto on_joiner = joiner.peer(holder.device_id());
  ASSERT_TRUE(on_joiner);
  EXPECT_EQ(on_joiner->name, "Desktop");
  EXPECT_EQ(on_joiner->last_address, "127.0.0.1");
  EXPECT_EQ(on_joiner->last_port, 40001);
}

// A joiner that has notes keeps its file untouched and gets the holder's vault under a new name,
// which becomes the open database.
TEST(Pairing, AJoinerWithNotesGetsANewFileBesideItsVault) {
  struct Case {
    std::vector<std::string_view> present;  // files already beside the joiner's vault
    std::string_view joined;
  };
  const Case cases[] = {{{}, "notes-synced.vault"}, {{"notes-synced.vault"}, "notes-synced-2.vault"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    Instance holder(std::nullopt, 1);
    Instance joiner(std::nullopt, 2);
    // Only the existence of the file matters here: the taken name pushes the joined vault on to
    // the next number.
    for (std::string_view name : c.present) std::filesystem::copy_file(joiner.vault_path(), joiner.at(name));
    // Read before pairing, because vault_id() looks at whichever vault is open and will give the
    // holder's id afterwards.
    const VaultId own = joiner.vault_id();
    const Pairing pairing = pair(holder, joiner, {std::nullopt});
    expect_joined(pairing.joins.at(0), joiner.at(c.joined), joiner.vault_path());

    EXPECT_EQ(joiner.vault_id(), holder.vault_id());
    EXPECT_EQ(vault_files::get_current_database_path(joiner.state()).value(), joiner.at(c.joined).string());
    // Opening the old file directly, past the joiner's state, shows that it still has its own id
    // and its notes.
    auto previous = vault::open_vault(joiner.vault_path(), std::nullopt);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->vault_id(), own);
    EXPECT_FALSE(vault::vault_is_empty(*previous).value());
    // The joined vault holds the other device's notes: this user's alone, as every vault.
    EXPECT_EQ(tsl::testing::files_not_private(joiner.vault_path().parent_path()), std::vector<std::string>{});
  }
}

TEST(Pairing, AnEncryptedVaultWaitsForThePassphraseOfThisDevice) {
  Instance holder(kPassphrase, 1);
  Instance joiner;
  const Pairing pairing = pair(holder, joiner, {std::nullopt});
  // The first join reports a failure, yet it leaves a pending join behind. The error carries the
  // marker and the holder's name, and finish_join takes it up from there.
  ASSERT_FALSE(pairing.joins.at(0));
  EXPECT_EQ(pairing.joins.at(0).error(), fmt::format("{}: Desktop", kEncryptedMarker));
  const VaultId own = joiner.vault_id();

  // A wrong passphrase changes nothing and does not use up the pending join, which is why the next
  // call can still succeed without pairing again.
  const auto wrong = finish_join(joiner.state(), SecureString("battery staple"), false);
  EXPECT_EQ(wrong.error(), fmt::format("{}: Desktop", kPassphraseMismatchMarker));
  EXPECT_EQ(joiner.vault_id(), own);

  expect_joined(finish_join(joiner.state(), SecureString(kPassphrase), false), std::nullopt, std::nullopt);
  EXPECT_EQ(joiner.vault_id(), holder.vault_id());
  // The joined vault must be encrypted and also unlocked, so the user is not asked for the
  // passphrase a second time.
  EXPECT_TRUE(joiner.with_vault([](vault::Vault& vault) { return vault.encrypted() && vault.has_key(); }));
  EXPECT_TRUE(joiner.peer(holder.device_id()));
  // A finished join is consumed, so even the right passphrase finds nothing left to finish.
  EXPECT_EQ(finish_join(joiner.state(), SecureString(kPassphrase), false).error(), kNoPendingJoin);
}

// With `anyway` the copy may be keyed with another passphrase than the holder's.
TEST(Pairing, AnywayKeysTheJoinedVaultWithTheTypedPassphrase) {
  Instance holder(kPassphrase, 1);
  Instance joiner;
  const Pairing pairing = pair(holder, joiner, {std::nullopt});
  ASSERT_FALSE(pairing.joins.at(0));
  // The mismatch is checked first, to show that the same passphrase is accepted below only because
  // of the last argument.
  ASSERT_EQ(finish_join(joiner.state(), SecureString("battery staple"), false).error(),
            fmt::format("{}: Desktop", kPassphraseMismatchMarker));
  const auto anyway = finish_join(joiner.state(), SecureString("battery staple"), true);
  expect_joined(anyway, std::nullopt, std::nullopt);
  EXPECT_EQ(joiner.vault_id(), holder.vault_id());
  // The copy refuses the holder's passphrase, though it is still empty.
  EXPECT_TRUE(vault::open_vault(joiner.vault_path(), "battery staple"));
  // The file on disk is tried, not the open state: with the holder's passphrase it answers as a
  // locked vault does.
  EXPECT_EQ(vault::open_vault(joiner.vault_path(), kPassphrase).error(), kEncryptedMarker);
}

TEST(Pairing, ACancelledJoinLeavesNothingToFinish) {
  Instance holder(kPassphrase, 1);
  Instance joiner;
  const VaultId own = joiner.vault_id();
  // The result is ignored, since an encrypted holder makes this join fail with a pending join left
  // over, and that leftover is what the test needs.
  pair(holder, joiner, {std::nullopt});
  // The answer says whether there was a pending join to drop: true the first time, false once it
  // is gone.
  EXPECT_TRUE(cancel_join(joiner.state()).value());
  EXPECT_FALSE(cancel_join(joiner.state()).value());
  EXPECT_EQ(finish_join(joiner.state(), SecureString(kPassphrase), false).error(), kNoPendingJoin);
  EXPECT_EQ(joiner.vault_id(), own);
}

// The joiner's vault names another key as its device: its claim to replace that device is told
// to the holder's page and not honoured.
TEST(Pairing, AJoinersClaimToReplaceADeviceIsToldInTheHoldersEvent) {
  Instance holder(std::nullopt, 1);
  Instance joiner;
  const PublicKey earlier{7};
  // Saved before pairing, so the joiner's vault already names a device whose key differs from the
  // one the joiner will present.
  joiner.with_vault([&](vault::Vault& vault) { ASSERT_TRUE(save_identity_record(vault, earlier)); });
  const Pairing pairing = pair(holder, joiner, {std::nullopt});
  expect_joined(pairing.joins.at(0), std::nullopt, std::nullopt);
  // The holder's warning names the claimed device by the hex form of its id, which is derived from
  // the key, not by the key itself.
  const std::string claimed = hex_string(peer_id_of_key(earlier).bytes);
  EXPECT_EQ(holder.events(),
            std::vector<std::string>{fmt::format(R"(sync://paired {{"paired":"Laptop","warning":"\"Laptop\" said it )"
                                                 R"(replaces the paired device \"{}\", which stays paired since )"
                                                 R"(nothing proved it: unpair that device if it is gone"}})",
                                                 claimed)});
}

// Guessing is bounded per offer: the third wrong code ends the host, and after that even the right
// code is of no use.
TEST(Pairing, ThreeWrongCodesEndTheHostAndStoreNothing) {
  Instance holder(std::nullopt, 1);
  Instance joiner;
  const VaultId own = joiner.vault_id();
  asio::io_context io;
  // The offer's code is known only once it is drawn: each joiner types it with its first digit changed.
  std::vector<Result<JoinResult>> joins;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto offer = co_await start_pairing(holder.state(), "Desktop", quick_host());
        if (!offer) co_return;
        for (int attempt = 0; attempt < 3; ++attempt) {
          joins.push_back(co_await sync_join(joiner.state(), loopback_address(offer->port),
                                             SecureString(other_code(offer->code)), "Laptop"));
        }
        // The host has ended: its port no longer answers.
        joins.push_back(co_await sync_join(joiner.state(), loopback_address(offer->port),
                                           SecureString(offer->code), "Laptop"));
      },
      asio::detached);
  io.run();
  // Checked before indexing. The coroutine runs detached, so a refused offer would show here as an
  // empty vector.
  ASSERT_EQ(joins.size(), 4u);
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(joins[attempt].error(), kPairingMismatch);
  // Only the failure is checked, as nothing listens on the port any more and the text is that of a
  // failed connection.
  EXPECT_FALSE(joins[3]);
  EXPECT_EQ(holder.events(), std::vector<std::string>{R"(sync://paired {"error":"Too many attempts — show a new code"})"});
  EXPECT_EQ(holder.peer_count(), 0u);
  EXPECT_EQ(joiner.vault_id(), own);
  EXPECT_EQ(joiner.peer_count(), 0u);
}

TEST(Pairing, TheHostEndsWhenItsLifetimeRunsOut) {
  Instance holder(std::nullopt, 1);
  Instance joiner;
  // No code is typed, so no one dials and the lifetime alone can end the host. It is cut from the
  // 2 s of quick_host to 300 ms to keep the test short.
  HostClock clock = quick_host();
  clock.lifetime = 300ms;
  const Pairing pairing = pair(holder, joiner, {}, clock);
  ASSERT_TRUE(pairing.offer);
  EXPECT_EQ(holder.events(),
            std::vector<std::string>{R"(sync://paired {"error":"The pairing code expired — show a new one"})"});
}

// `count` connections to the port that never say a word.
void crowd(asio::io_context& io, std::uint16_t port, int count, std::vector<asio::ip::tcp::socket>& silent) {
  // Each connect blocks the thread that runs the io_context, so the host handles none of these
  // sockets until the loop is over. The caller's vector keeps them open, and it must be destroyed
  // before io, to which they belong.
  for (int i = 0; i < count; ++i) silent.emplace_back(io).connect({asio::ip::make_address("127.0.0.1"), port});
}

// Connections that never say a word take no joiner's turn: the host serves a few at once and
// ends the oldest of an address for a newer one.
TEST(Pairing, SilentConnectionsDoNotKeepAJoinerOut) {
  Instance holder(std::nullopt, 1);
  Instance joiner;
  HostClock clock;  // each read of an attempt waits the full 30 s
  asio::io_context io;
  std::optional<Result<JoinResult>> join;
  std::chrono::steady_clock::duration took{};
  std::vector<asio::ip::tcp::socket> silent;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto offer = co_await start_pairing(holder.state(), "Desktop", clock);
        if (!offer) co_return;
        // All 200 are connected before the joiner dials, so it arrives behind every one of them.
        crowd(io, offer->port, 200, silent);
        const auto start = std::chrono::steady_clock::now();
        join = co_await sync_join(joiner.state(), loopback_address(offer->port), SecureString(offer->code), "Laptop");
        took = std::chrono::steady_clock::now() - start;
        // Closing the sockets ends any read still waiting on them, so io.run() need not wait out
        // the 30 s deadlines.
        silent.clear();
      },
      asio::detached);
  io.run();
  ASSERT_TRUE(join);
  ASSERT_TRUE(*join) << join->error();
  // The join has to finish within the default handshake deadline, which it could not do if it had
  // to wait for a silent connection to time out first.
  EXPECT_LT(took, Deadlines{}.handshake);
  EXPECT_EQ(holder.events(), std::vector<std::string>{R"(sync://paired {"paired":"Laptop"})"});
}

// The code ran out while connections crowded the port: the holder is told so.
TEST(Pairing, ACodeThatRunsOutWhileThePortIsCrowdedSaysThePortWasBusy) {
  Instance holder(std::nullopt, 1);
  HostClock clock = quick_host();
  // This lifetime is shorter than the 1000 ms read deadline of quick_host, so the silent
  // connections have not timed out when the code runs out. That makes the host report a busy port
  // and not a plain expiry.
  clock.lifetime = 500ms;
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> silent;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto offer = co_await start_pairing(holder.state(), "Desktop", clock);
        if (!offer) co_return;
        // The vector is never cleared, so the connections stay open from this side until the test
        // ends.
        crowd(io, offer->port, 20, silent);
      },
      asio::detached);
  io.run();
  EXPECT_EQ(holder.events(), std::vector<std::string>{R"(sync://paired {"error":"the pairing port was busy"})"});
}

// The code's own expiry runs on the wall clock and is tested at each Hello.
TEST(Pairing, AHelloAfterTheCodeExpiredIsRefused) {
  Instance holder(std::nullopt, 1);
  Instance joiner;
  HostClock clock = quick_host();
  clock.lifetime = 1s;
  const std::uint64_t start = now_unix_nanos();
  bool drawn = false;
  // Replaces the wall clock only. The lambda refers to locals of this test, which outlive the host
  // because pair() returns after it has ended.
  clock.wall_nanos = [&] {
    // The draw reads the clock first; every Hello after it comes 180 s later.
    if (!drawn) return drawn = true, start;
    // This is exactly the end of the code's life and not a moment later, so the test also fixes
    // that a code is refused at the boundary itself.
    return start + kCodeLifetimeNanos;
  };
  const Pairing pairing = pair(holder, joiner, {std::nullopt}, clock);
  ASSERT_FALSE(pairing.joins.at(0));
  EXPECT_EQ(holder.peer_count(), 0u);
  EXPECT_EQ(holder.events(),
            std::vector<std::string>{R"(sync://paired {"error":"The pairing code expired — show a new one"})"});
}

// Without this the process, and its pairing port, would outlive its window by up to 180 s.
TEST(Pairing, ClosingTheApplicationEndsEveryHostAtOnce) {
  Instance holder(std::nullopt, 1);
  asio::io_context io;
  std::vector<bool> offered;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // The default clock gives the host its full window, so io.run() can return soon only
        // because closing ends the host.
        offered.push_back(static_cast<bool>(co_await start_pairing(holder.state(), "Desktop", HostClock{})));
        end_pairing_hosts(holder.state());
        // One started while the application closes ends as soon as it has answered.
        offered.push_back(static_cast<bool>(co_await start_pairing(holder.state(), "Desktop", HostClock{})));
      },
      asio::detached);
  io.run();
  // The second start still gets its offer although the application is closing; the host then ends
  // with the same event as the first.
  EXPECT_EQ(offered, (std::vector<bool>{true, true}));
  const std::string closing = fmt::format(R"(sync://paired {{"error":"{}"}})", kApplicationClosing);
  EXPECT_EQ(holder.events(), (std::vector<std::string>{closing, closing}));
}

TEST(Pairing, WithoutAnOpenVaultTheHostDoesNotStart) {
  Instance holder;
  {
    // The inner block releases the vault's lock before pair() runs, since start_pairing has to
    // look at the same slot.
    auto slot = lock_named(holder.state().vault);
    (**slot).reset();
  }
  Instance joiner;
  const Pairing pairing = pair(holder, joiner, {});
  // The refusal reaches both the caller, as the error of the offer, and the holder's page, as an
  // event with the same text.
  EXPECT_EQ(pairing.offer.error(), kOpenBeforePairing);
  EXPECT_EQ(holder.events(), std::vector<std::string>{fmt::format(R"(sync://paired {{"error":"{}"}})", kOpenBeforePairing)});
}

TEST(JoinAddress, TakesIpAddressesWithAPortOnly) {
  struct Case {
    std::string_view text;
    bool taken;
  };
  // Host names are refused, not looked up. An IPv6 address needs brackets, as "::1:51413" could be
  // an address as a whole, and 65536 is one above the highest port.
  const Case cases[] = {{"192.168.1.24:51413", true}, {"[::1]:51413", true}, {"192.168.1.24", false},
                        {"desktop:51413", false},     {"::1:51413", false},  {"192.168.1.24:65536", false},
                        {"192.168.1.24:", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_join_address(c.text);
    EXPECT_EQ(parsed.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(parsed.error(), fmt::format("{} is not an address and port, like 192.168.1.24:51413", c.text));
    }
  }
}

TEST(JoinedVaultPath, CountsPastTakenNamesAndFallsBackOnUnusableParts) {
  TempDir dir;
  // None of the names expected below contains 77: a free number is found each time before the
  // clock is needed.
  const auto clock = [] { return std::uint64_t{77}; };
  EXPECT_EQ(joined_vault_path(dir / "notes.vault", clock), dir / "notes-synced.vault");
  for (std::string_view name : {"notes-synced.vault", "notes-synced-2.vault"}) std::ofstream(dir / name) << "x";
  EXPECT_EQ(joined_vault_path(dir / "notes.vault", clock), dir / "notes-synced-3.vault");
  // A bare name has neither folder nor extension, so the path is placed in "." and gets ".vault".
  EXPECT_EQ(joined_vault_path("notes", clock), std::filesystem::path(".") / "notes-synced.vault");
  // The bytes 0xff and 0xfe occur in no valid UTF-8, so both the stem and the extension are
  // replaced by defaults while the folder is kept.
  EXPECT_EQ(joined_vault_path(dir / "\xff.\xfe", clock), dir / "tessaline-synced.vault");
}

TEST(PairingLinkAnswer, JoinsTheAddressAndPort) {
  // The blanks in front and the newline at the end imitate pasted text and must not make the link
  // unreadable.
  auto read = read_pairing_link("  tessaline://pair?a=192.168.1.24&p=51413&c=004217\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->address, "192.168.1.24:51413");
  // The code stays text throughout, because as a number 004217 would lose its leading zeros.
  EXPECT_EQ(read->code, "004217");
  EXPECT_EQ(read_pairing_link("tessaline://pair?a=1.2.3.4&p=65536&c=1").error(), kLinkBadPort);
}

TEST(PairingOffer, HasNoAddressLinkOrQrCodeWithoutAnAddress) {
  // The keys stay in the record with null values, so a reader can count on their presence.
  EXPECT_EQ(json::encode(pairing_offer("004217", 5000, std::nullopt)),
            R"({"code":"004217","port":5000,"expiresInSecs":180,"address":null,"link":null,"qrSvg":null})");
  const PairingOffer offer = pairing_offer("004217", 5000, "192.168.1.24");
  EXPECT_EQ(offer.link, "tessaline://pair?a=192.168.1.24&p=5000&c=004217");
  ASSERT_TRUE(offer.qr_svg);
  EXPECT_TRUE(offer.qr_svg->starts_with("<svg"));
}

}  // namespace
}  // namespace tsl::sync

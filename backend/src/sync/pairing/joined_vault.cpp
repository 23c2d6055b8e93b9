// The joined vault's file, header and registration.
#include "sync/pairing/joined_vault.h"

#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/failure_markers.h"
#include "base/unicode.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/identity.h"
#include "sync/devices/peers.h"
#include "sync/pairing/pairing_exchange.h"

namespace tsl::sync {

namespace {

constexpr int kLastNumberedName = 999;

// A name counts as taken when its metadata can be read.
bool taken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string utf8_or(const std::filesystem::path& part, std::string_view fallback) {
  const std::string text = part.string();
  if (text.empty() || !is_valid_utf8(text)) return std::string(fallback);
  return text;
}

// `existed` must come from before the vault was created. An error from the removal is dropped, so
// the caller still reports the failure that led here.
void remove_new_file(const std::filesystem::path& target, bool existed) {
  if (existed) return;
  std::error_code ignored;
  std::filesystem::remove(target, ignored);
}

}  // namespace

// For work.vault this tries work-synced.vault, then work-synced-2.vault and so on. Nothing is
// reserved: a name is free only at the moment of the check, and the wall clock name is not checked
// at all.
std::filesystem::path joined_vault_path(const std::filesystem::path& previous,
                                        const std::function<std::uint64_t()>& wall_nanos) {
  const std::filesystem::path folder = previous.has_parent_path() ? previous.parent_path() : ".";
  const std::string stem = utf8_or(previous.stem(), "tessaline");
  // The extension comes with its dot, which substr(1) drops. A name ending in a bare dot leaves an
  // empty text, which then becomes "vault".
  const std::string extension = previous.has_extension() ? previous.extension().string().substr(1) : "";
  const std::string ext = utf8_or(extension, "vault");
  const std::filesystem::path first = folder / fmt::format("{}-synced.{}", stem, ext);
  if (!taken(first)) return first;
  for (int number = 2; number <= kLastNumberedName; ++number) {
    std::filesystem::path candidate = folder / fmt::format("{}-synced-{}.{}", stem, number, ext);
    if (!taken(candidate)) return candidate;
  }
  return folder / fmt::format("{}-synced-{}.{}", stem, wall_nanos(), ext);
}

// Stops at the first failure and takes back nothing already stored; create_joined_vault_file does
// that by removing a file it made.
Result<void> finish_join_registration(vault::Vault& vault, const JoinedHolder& joined) {
  const DeviceKeyStore store{joined.device_keys_file, vault};
  if (auto stored = store_device_secret(store, joined.keys.secret); !stored) return stored;
  if (auto saved = save_identity_record(vault, joined.keys.public_key); !saved) return saved;
  if (auto added = add_paired_peer(vault, joined.holder); !added) return added.failure();
  if (!joined.holder.sync_port) return {};
  // Joins the host the joiner reached with the port the holder announced, not the port of the
  // pairing connection: reached on port 50000 with 4000 announced, it stores 4000.
  return set_peer_address(vault, PeerId{joined.holder.device_id},
                          asio::ip::tcp::endpoint(joined.address.address(), *joined.holder.sync_port));
}

// Uses the holder's key check as it came and undoes nothing when a later step fails.
Result<void> adopt_joined_header(vault::Vault& vault, const HeaderClone& clone, const JoinedHolder& joined) {
  if (auto adopted = vault::adopt_vault_header(vault, header_from_clone(clone), clone.key_check); !adopted) {
    return adopted;
  }
  return finish_join_registration(vault, joined);
}

Result<vault::Vault> create_joined_vault_file(const std::filesystem::path& target, const HeaderClone& clone,
                                              std::optional<JoinPassphrase> passphrase,
                                              const JoinedHolder& joined) {
  // Read before create_vault, after which the file would exist in either case and undo could not
  // tell whose it is.
  const bool existed = taken(target);
  std::optional<vault::Vault> open;
  // Any failure to create leads to an attempt to open the target without a passphrase.
  if (auto made = vault::create_vault(target, std::nullopt, std::nullopt)) {
    open.emplace(std::move(*made));
  } else {
    auto opened = vault::open_vault(target, std::nullopt);
    if (!opened) return fail("Could not open {}: {}", target.string(), opened.error());
    open.emplace(std::move(*opened));
  }
  // The vault is closed before a file this made is removed.
  auto undo = [&](Failure failure) {
    open.reset();
    remove_new_file(target, existed);
    return failure;
  };
  // Without the holder's check the empty copy takes any passphrase once; its own is stored below.
  const bool own_check = passphrase && passphrase->other_than_holders;
  // With no passphrase, or with one meant to match the holder's, the holder's check is adopted and
  // the reopening below is held to it. With `other_than_holders` it stays empty until
  // store_own_key_check.
  const std::optional<vault::KeyCheckWire> check = own_check ? std::nullopt : clone.key_check;
  if (auto adopted = vault::adopt_vault_header(*open, header_from_clone(clone), check); !adopted) {
    return undo(adopted.failure());
  }
  if (passphrase) {
    // The vault was opened without a passphrase, so it has to be closed and opened again for the
    // passphrase to take effect.
    open.reset();
    auto reopened = vault::open_vault(target, passphrase->text);
    if (!reopened) {
      // A refused passphrase is recognised by the marker in the error text and gets its own
      // message; other errors pass through unchanged.
      const bool refused = reopened.error().find(kEncryptedMarker) != std::string::npos;
      return undo(refused ? fail(std::string(kJoinPassphraseRefused)) : reopened.failure());
    }
    open.emplace(std::move(*reopened));
    if (own_check) {
      if (auto kept = vault::store_own_key_check(*open); !kept) return undo(kept.failure());
    }
  }
  // Comes last, so that the device key and the records are stored through the vault as reopened
  // with the passphrase.
  if (auto registered = finish_join_registration(*open, joined); !registered) return undo(registered.failure());
  return std::move(*open);
}

}  // namespace tsl::sync

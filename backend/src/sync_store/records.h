#pragma once
// What sync keeps about paired devices and about this device: the peer, merge-base and identity
// records stored in the vault, the device keys file kept beside it, and the peer rows of the sync
// status. Written compactly with every member in declaration order; read strictly from the whole
// input (object or array form).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/secure.h"

namespace tsl::json {
class Record;
class Union;
}  // namespace tsl::json

namespace tsl::sync_store {

// One paired device of the vault.
struct PeerRecord {
  std::uint32_t v = 1;
  std::string name;
  std::string static_key;  // the device's 32-byte static public key as 64 lower-case hex digits
  std::string paired_at;
  std::optional<std::string> last_reconciled;
  std::uint64_t ack_watermark = 0;         // our tombstones the device has acknowledged
  std::uint64_t applied_watermark = 0;     // its tombstones we have applied
  std::uint64_t applied_snapshot_seq = 0;  // its snapshots we have applied
  std::optional<std::string> last_address;
  std::optional<std::uint16_t> last_port;

  bool operator==(const PeerRecord&) const = default;
};

// The title and text of one note that this device and one peer last agreed on.
struct BaseRecord {
  std::uint32_t v = 1;
  std::string title;
  std::string content;

  bool operator==(const BaseRecord&) const = default;
};

// This device's sync identity within the vault.
struct IdentityRecord {
  std::uint32_t v = 1;
  std::vector<std::uint8_t> public_key;
  std::optional<std::array<std::uint8_t, 16>> predecessor;  // the device id this one replaces
  std::string created;

  bool operator==(const IdentityRecord&) const = default;
};

// The device key of a vault without passphrase: the vault named by its id.
struct PlainEntry {
  std::string vault;   // the vault id as 32 lower-case hex digits
  SecureBytes secret;  // this device's static secret key for the vault
  std::optional<std::uint16_t> port;
};

// The device key of a vault with passphrase: `Contents` sealed with the vault key. It names no
// vault; it belongs to the vault whose key opens it.
struct SealedEntry {
  std::vector<std::uint8_t> nonce;
  std::vector<std::uint8_t> sealed;

  bool operator==(const SealedEntry&) const = default;
};

// Tagged by "kind": "plain" or "sealed".
using Entry = std::variant<PlainEntry, SealedEntry>;

// The device keys file: one entry per vault this device syncs.
struct Entries {
  std::uint32_t v = 1;
  std::vector<Entry> entries;
};

// The plaintext inside a sealed entry.
struct Contents {
  SecureBytes secret;
  std::optional<std::uint16_t> port;
};

// One paired device as the sync status answers it to the front end (camelCase members).
struct PeerStatus {
  std::string id;  // the peer's device id as 32 lower-case hex digits
  std::string name;
  std::optional<std::string> last_reconciled;
  std::optional<std::string> address;  // last address and port as a socket address text
  std::int64_t pending_deletions = 0;
  std::int64_t pending_changes = 0;

  bool operator==(const PeerStatus&) const = default;
};

// Compact JSON, every member every time; the writer cannot fail on these records.
std::string encode_peer_record(const PeerRecord& record);
std::string encode_base_record(const BaseRecord& record);
std::string encode_identity_record(const IdentityRecord& record);
std::string encode_peer_status(const PeerStatus& status);
// These hold secret keys, so their text lives only in buffers that wipe themselves.
SecureBytes encode_device_keys(const Entries& entries);
SecureBytes encode_device_entry_contents(const Contents& contents);

// The whole input as one record; the error is the reader's text with its line and column.
Result<PeerRecord> peer_record_from_json(std::span<const std::uint8_t> bytes);
Result<BaseRecord> base_record_from_json(std::span<const std::uint8_t> bytes);
Result<IdentityRecord> identity_record_from_json(std::span<const std::uint8_t> bytes);
Result<Entries> device_keys_from_json(std::span<const std::uint8_t> bytes);
// The opened bytes of a sealed entry. A failed parse leaves no copy of the secret behind.
Result<Contents> device_entry_contents_from_json(std::span<const std::uint8_t> bytes);

// The declarations, for records that hold these as members.
const json::Record& json_record(const PeerRecord*);
const json::Record& json_record(const BaseRecord*);
const json::Record& json_record(const IdentityRecord*);
const json::Record& json_record(const PlainEntry*);
const json::Record& json_record(const SealedEntry*);
const json::Union& json_union(const Entry*);
const json::Record& json_record(const Entries*);
const json::Record& json_record(const Contents*);
const json::Record& json_record(const PeerStatus*);

}  // namespace tsl::sync_store

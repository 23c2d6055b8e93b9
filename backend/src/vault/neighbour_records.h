#pragma once
// Records that other parts of the application own but read and write by the same strict rules
// as the vault's own: a note's view state, the pairing messages, the spelling settings file, the
// KeePassHTTP answers, and two command results. Each reader takes the whole input: one JSON
// value with nothing but white space around it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "lib/shared/result.h"
#include "vault/kdf_params.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::vault {

// Device-local view state of one note; every member may be absent and takes its default.
struct ViewState {
  std::map<std::string, bool> folds;
  std::optional<json::Value> position;  // null reads as absent
  std::map<std::string, json::Value> filters;
  bool filters_enabled = false;
  bool folds_enabled = false;

  bool operator==(const ViewState&) const = default;
};

Result<ViewState> view_state_from_json(std::string_view text);

// The header of the holder's vault as pairing carries it to a joining device.
struct HeaderClone {
  std::uint32_t v = 1;
  std::int64_t format_version = 0;
  std::array<std::uint8_t, 16> vault_id{};
  std::vector<std::uint8_t> addressing_key;
  bool encrypted = false;
  std::optional<std::array<std::uint8_t, 16>> kdf_salt;
  std::optional<KdfParams> kdf_params;
  std::optional<KeyCheckWire> key_check;

  bool operator==(const HeaderClone&) const = default;
};

// A device's identity as pairing exchanges it.
struct DeviceIdentity {
  std::uint32_t v = 1;
  std::array<std::uint8_t, 16> device_id{};
  std::string name;
  std::vector<std::uint8_t> static_key;
  std::optional<std::array<std::uint8_t, 16>> predecessor;
  std::optional<std::uint16_t> sync_port;

  bool operator==(const DeviceIdentity&) const = default;
};

Result<HeaderClone> header_clone_from_json(std::span<const std::uint8_t> bytes);
Result<DeviceIdentity> device_identity_from_json(std::span<const std::uint8_t> bytes);

// The pairing handshake, apart from the sync exchange's messages of the same names.
namespace pairing {

// A ciphertext under the pairing key.
struct Sealed {
  std::vector<std::uint8_t> nonce;
  std::vector<std::uint8_t> ciphertext;

  bool operator==(const Sealed&) const = default;
};

struct Hello {
  std::uint32_t v = 1;
  std::vector<std::uint8_t> spake;  // the SPAKE2 message

  bool operator==(const Hello&) const = default;
};

// The holder's SPAKE2 message with its vault header sealed.
struct Offer {
  std::uint32_t v = 1;
  std::vector<std::uint8_t> spake;
  Sealed header;

  bool operator==(const Offer&) const = default;
};

// Accept carries the joining device's identity sealed, Welcome the holder's.
struct Accept {
  std::uint32_t v = 1;
  Sealed identity;

  bool operator==(const Accept&) const = default;
};

struct Welcome {
  std::uint32_t v = 1;
  Sealed identity;

  bool operator==(const Welcome&) const = default;
};

}  // namespace pairing

Result<pairing::Hello> pairing_hello_from_json(std::span<const std::uint8_t> bytes);
Result<pairing::Offer> pairing_offer_from_json(std::span<const std::uint8_t> bytes);
Result<pairing::Accept> pairing_accept_from_json(std::span<const std::uint8_t> bytes);
Result<pairing::Welcome> pairing_welcome_from_json(std::span<const std::uint8_t> bytes);

// The spelling settings file.
namespace spelling {

struct Stored {
  std::set<std::string> inactive;  // sorted, each word once, whatever the file held
  std::set<std::string> personal;

  bool operator==(const Stored&) const = default;
};

}  // namespace spelling

Result<spelling::Stored> spelling_settings_from_json(std::span<const std::uint8_t> bytes);

// KeePassHTTP answers, with the member names the protocol capitalises. Name, Login and Password
// arrive encrypted under the association key (Base64 text), never in the clear.
struct AssociateResponse {
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::string> id;

  bool operator==(const AssociateResponse&) const = default;
};

struct TestAssociateResponse {
  bool success = false;
  std::optional<std::string> error;

  bool operator==(const TestAssociateResponse&) const = default;
};

struct RawStringField {
  std::string key;
  std::string value;

  bool operator==(const RawStringField&) const = default;
};

struct RawEntry {
  std::string name;
  std::string login;
  std::string password;
  std::optional<std::vector<RawStringField>> string_fields;

  bool operator==(const RawEntry&) const = default;
};

struct GetLoginsResponse {
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::string> nonce;
  std::optional<std::vector<RawEntry>> entries;

  bool operator==(const GetLoginsResponse&) const = default;
};

Result<AssociateResponse> associate_response_from_json(std::string_view text);
Result<TestAssociateResponse> test_associate_response_from_json(std::string_view text);
Result<GetLoginsResponse> get_logins_response_from_json(std::string_view text);

// The answer of the orphaned-blobs preview.
struct OrphanedBlobsPreview {
  std::vector<std::string> blob_ids;  // 32 lower-case hex digits each
  std::int64_t count = 0;
  std::int64_t total_bytes = 0;

  bool operator==(const OrphanedBlobsPreview&) const = default;
};

std::string encode_orphaned_blobs_preview(const OrphanedBlobsPreview& preview);

// The import preview and the records it holds (camelCase members).
struct ImportTreeNode {
  std::uint32_t key = 0;
  std::string title;
  std::string source;
  bool has_content = false;
  std::uint64_t image_count = 0;
  std::vector<ImportTreeNode> children;

  bool operator==(const ImportTreeNode&) const = default;
};

struct ImportCounts {
  std::uint64_t notes = 0;
  std::uint64_t images = 0;
  std::uint64_t image_bytes = 0;
  std::uint64_t tags = 0;
  std::uint64_t new_tags = 0;
  std::uint64_t warnings = 0;

  bool operator==(const ImportCounts&) const = default;
};

struct ImportIssue {
  std::string kind;
  std::string source;
  std::string detail;

  bool operator==(const ImportIssue&) const = default;
};

struct ImportPreview {
  std::string source_name;
  std::string source_display;
  std::string profile;
  std::vector<ImportTreeNode> roots;
  ImportCounts counts;
  std::vector<ImportIssue> warnings;
  std::optional<std::string> hint;

  bool operator==(const ImportPreview&) const = default;
};

std::string encode_import_preview(const ImportPreview& preview);

// The declarations, for the owners that write these records (json::encode) or hold them as
// members.
const json::Record& json_record(const ViewState*);
const json::Record& json_record(const KeyCheckWire*);
const json::Record& json_record(const HeaderClone*);
const json::Record& json_record(const DeviceIdentity*);
const json::Record& json_record(const AssociateResponse*);
const json::Record& json_record(const TestAssociateResponse*);
const json::Record& json_record(const RawStringField*);
const json::Record& json_record(const RawEntry*);
const json::Record& json_record(const GetLoginsResponse*);
const json::Record& json_record(const OrphanedBlobsPreview*);
const json::Record& json_record(const ImportTreeNode*);
const json::Record& json_record(const ImportCounts*);
const json::Record& json_record(const ImportIssue*);
const json::Record& json_record(const ImportPreview*);

namespace pairing {
const json::Record& json_record(const Sealed*);
const json::Record& json_record(const Hello*);
const json::Record& json_record(const Offer*);
const json::Record& json_record(const Accept*);
const json::Record& json_record(const Welcome*);
}  // namespace pairing

namespace spelling {
const json::Record& json_record(const Stored*);
}  // namespace spelling

}  // namespace tsl::vault

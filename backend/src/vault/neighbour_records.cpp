/*
 * Declares the JSON form of records that lie around the vault's items: view state, header and
 * device identity, pairing messages, spelling settings, login service replies, and the previews of
 * imports and orphaned blobs. Each json_record overload returns a static declaration, and the
 * wrappers at the end start a parse or an encode for the outermost types. Some records have no
 * wrapper because they are parts of others, as ImportCounts is of ImportPreview. The JSON names
 * are fixed by the strings here, so renaming a C++ member leaves the JSON as it was.
 */
#include "vault/neighbour_records.h"

#include "json/record.h"

namespace tsl::vault {

// With all five members defaulted, `{}` is a complete view state, and text written before a member
// existed can still be read.
const json::Record& json_record(const ViewState*) {
  static const json::Record record("struct ViewState", json::defaulted("folds", &ViewState::folds),
                                   json::defaulted("position", &ViewState::position),
                                   json::defaulted("filters", &ViewState::filters),
                                   json::defaulted("filters_enabled", &ViewState::filters_enabled),
                                   json::defaulted("folds_enabled", &ViewState::folds_enabled));
  return record;
}

const json::Record& json_record(const KeyCheckWire*) {
  static const json::Record record("struct KeyCheckWire",
                                   json::required("nonce", &KeyCheckWire::nonce),
                                   json::required("bytes", &KeyCheckWire::bytes));
  return record;
}

// Members are checked one by one and not against each other: a header with `encrypted` true and no
// `kdf_salt` still parses. Code that derives a key has to test for salt and parameters itself, as
// verify_key_check does for a VaultHeader.
const json::Record& json_record(const HeaderClone*) {
  static const json::Record record("struct HeaderClone", json::required("v", &HeaderClone::v),
                                   json::required("format_version", &HeaderClone::format_version),
                                   json::required("vault_id", &HeaderClone::vault_id),
                                   json::required("addressing_key", &HeaderClone::addressing_key),
                                   json::required("encrypted", &HeaderClone::encrypted),
                                   json::optional("kdf_salt", &HeaderClone::kdf_salt),
                                   json::optional("kdf_params", &HeaderClone::kdf_params),
                                   json::optional("key_check", &HeaderClone::key_check));
  return record;
}

// An identity without `predecessor` or `sync_port` is complete; one without its `static_key` is
// refused.
const json::Record& json_record(const DeviceIdentity*) {
  static const json::Record record("struct DeviceIdentity", json::required("v", &DeviceIdentity::v),
                                   json::required("device_id", &DeviceIdentity::device_id),
                                   json::required("name", &DeviceIdentity::name),
                                   json::required("static_key", &DeviceIdentity::static_key),
                                   json::optional("predecessor", &DeviceIdentity::predecessor),
                                   json::optional("sync_port", &DeviceIdentity::sync_port));
  return record;
}

namespace pairing {

// The overload stands in the namespace of its type, because argument-dependent lookup on a `const
// Sealed*` searches there. Moved out to tsl::vault, it would no longer be found that way.
const json::Record& json_record(const Sealed*) {
  static const json::Record record("struct Sealed", json::required("nonce", &Sealed::nonce),
                                   json::required("ciphertext", &Sealed::ciphertext));
  return record;
}

const json::Record& json_record(const Hello*) {
  static const json::Record record("struct Hello", json::required("v", &Hello::v),
                                   json::required("spake", &Hello::spake));
  return record;
}

// Has the members of Hello and a required `header` besides, so a Hello does not parse as an Offer.
const json::Record& json_record(const Offer*) {
  static const json::Record record("struct Offer", json::required("v", &Offer::v),
                                   json::required("spake", &Offer::spake),
                                   json::required("header", &Offer::header));
  return record;
}

// Accept and Welcome have the same two members, so their JSON cannot tell them apart. The caller
// has to know from its place in the exchange which of the two parsers to use.
const json::Record& json_record(const Accept*) {
  static const json::Record record("struct Accept", json::required("v", &Accept::v),
                                   json::required("identity", &Accept::identity));
  return record;
}

const json::Record& json_record(const Welcome*) {
  static const json::Record record("struct Welcome", json::required("v", &Welcome::v),
                                   json::required("identity", &Welcome::identity));
  return record;
}

}  // namespace pairing

namespace spelling {

// Both lists are defaulted, so settings that name only one of them, or neither, can be read.
const json::Record& json_record(const Stored*) {
  static const json::Record record("struct Stored", json::defaulted("inactive", &Stored::inactive),
                                   json::defaulted("personal", &Stored::personal));
  return record;
}

}  // namespace spelling

// These replies spell their names with capitals, unlike the C++ members, and the strings must keep
// that spelling. Only `Success` is required, so a refusal that carries just an `Error` parses.
// Nothing ties `Id` to success: a caller needs to check that it is there even when `Success` is
// true.
const json::Record& json_record(const AssociateResponse*) {
  static const json::Record record("struct AssociateResponse",
                                   json::required("Success", &AssociateResponse::success),
                                   json::optional("Error", &AssociateResponse::error),
                                   json::optional("Id", &AssociateResponse::id));
  return record;
}

// Has no `Id` to offer, so the outcome is in `Success` and the optional `Error` alone.
const json::Record& json_record(const TestAssociateResponse*) {
  static const json::Record record("struct TestAssociateResponse",
                                   json::required("Success", &TestAssociateResponse::success),
                                   json::optional("Error", &TestAssociateResponse::error));
  return record;
}

const json::Record& json_record(const RawStringField*) {
  static const json::Record record("struct RawStringField",
                                   json::required("Key", &RawStringField::key),
                                   json::required("Value", &RawStringField::value));
  return record;
}

// An entry must name its title, login and password members; only the list of further fields may be
// left out.
const json::Record& json_record(const RawEntry*) {
  static const json::Record record("struct RawEntry", json::required("Name", &RawEntry::name),
                                   json::required("Login", &RawEntry::login),
                                   json::required("Password", &RawEntry::password),
                                   json::optional("StringFields", &RawEntry::string_fields));
  return record;
}

// `Nonce` and `Entries` are optional, so a bare `{"Success":false}` is a valid reply, and a caller
// has to test for both before using them.
const json::Record& json_record(const GetLoginsResponse*) {
  static const json::Record record("struct GetLoginsResponse",
                                   json::required("Success", &GetLoginsResponse::success),
                                   json::optional("Error", &GetLoginsResponse::error),
                                   json::optional("Nonce", &GetLoginsResponse::nonce),
                                   json::optional("Entries", &GetLoginsResponse::entries));
  return record;
}

// All three members are required, which matters only to a reader: this file writes the record and
// has no parser for it.
const json::Record& json_record(const OrphanedBlobsPreview*) {
  static const json::Record record(
      "struct OrphanedBlobsPreview", json::required("blob_ids", &OrphanedBlobsPreview::blob_ids),
      json::required("count", &OrphanedBlobsPreview::count),
      json::required("total_bytes", &OrphanedBlobsPreview::total_bytes));
  return record;
}

// The import records use camel case in JSON, so `has_content` is written as "hasContent". Whoever
// reads the preview depends on these strings, not on the member names.
const json::Record& json_record(const ImportTreeNode*) {
  static const json::Record record("struct ImportTreeNode",
                                   json::required("key", &ImportTreeNode::key),
                                   json::required("title", &ImportTreeNode::title),
                                   json::required("source", &ImportTreeNode::source),
                                   json::required("hasContent", &ImportTreeNode::has_content),
                                   json::required("imageCount", &ImportTreeNode::image_count),
                                   json::required("children", &ImportTreeNode::children));
  return record;
}

// The `warnings` here belongs to the counts; ImportPreview has a member of the same name at its
// top level, and the two sit at different depths of the JSON.
const json::Record& json_record(const ImportCounts*) {
  static const json::Record record("struct ImportCounts",
                                   json::required("notes", &ImportCounts::notes),
                                   json::required("images", &ImportCounts::images),
                                   json::required("imageBytes", &ImportCounts::image_bytes),
                                   json::required("tags", &ImportCounts::tags),
                                   json::required("newTags", &ImportCounts::new_tags),
                                   json::required("warnings", &ImportCounts::warnings));
  return record;
}

const json::Record& json_record(const ImportIssue*) {
  static const json::Record record("struct ImportIssue", json::required("kind", &ImportIssue::kind),
                                   json::required("source", &ImportIssue::source),
                                   json::required("detail", &ImportIssue::detail));
  return record;
}

// Ties the import records together: `roots` and `counts` are nested values written through their
// own declarations, so a change to one of those also changes this output. `hint` is the one
// optional member.
const json::Record& json_record(const ImportPreview*) {
  static const json::Record record("struct ImportPreview",
                                   json::required("sourceName", &ImportPreview::source_name),
                                   json::required("sourceDisplay", &ImportPreview::source_display),
                                   json::required("profile", &ImportPreview::profile),
                                   json::required("roots", &ImportPreview::roots),
                                   json::required("counts", &ImportPreview::counts),
                                   json::required("warnings", &ImportPreview::warnings),
                                   json::optional("hint", &ImportPreview::hint));
  return record;
}

// Takes text where most parsers here take bytes, as the login reply parsers do; the declaration
// applied is the same for either input.
Result<ViewState> view_state_from_json(std::string_view text) {
  return json::parse<ViewState>(text);
}

Result<HeaderClone> header_clone_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<HeaderClone>(bytes);
}

Result<DeviceIdentity> device_identity_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<DeviceIdentity>(bytes);
}

Result<pairing::Hello> pairing_hello_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<pairing::Hello>(bytes);
}

Result<pairing::Offer> pairing_offer_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<pairing::Offer>(bytes);
}

Result<pairing::Accept> pairing_accept_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<pairing::Accept>(bytes);
}

Result<pairing::Welcome> pairing_welcome_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<pairing::Welcome>(bytes);
}

// The type lives in the spelling namespace, but its parser stands in tsl::vault with the others,
// as do those of the pairing messages.
Result<spelling::Stored> spelling_settings_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<spelling::Stored>(bytes);
}

Result<AssociateResponse> associate_response_from_json(std::string_view text) {
  return json::parse<AssociateResponse>(text);
}

Result<TestAssociateResponse> test_associate_response_from_json(std::string_view text) {
  return json::parse<TestAssociateResponse>(text);
}

Result<GetLoginsResponse> get_logins_response_from_json(std::string_view text) {
  return json::parse<GetLoginsResponse>(text);
}

// Returns the text itself and no Result, so callers have no encoding error to handle; the same
// holds for encode_import_preview.
std::string encode_orphaned_blobs_preview(const OrphanedBlobsPreview& preview) {
  return json::encode(preview);
}

std::string encode_import_preview(const ImportPreview& preview) { return json::encode(preview); }

}  // namespace tsl::vault

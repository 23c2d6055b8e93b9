/*
 * Declares how each sync record maps to JSON and offers the encode and parse functions built on
 * those declarations. The json_record and json_union overloads list member names and fields;
 * json::encode, json::append and json::parse do the work for the type they are given. Records
 * without keys are encoded into ordinary strings, while the two that carry secret keys go through
 * encode_secret, which needs an upper bound of the text's length beforehand. A member added to one
 * of those must therefore be counted in its bound too.
 */
#include "sync_store/records.h"

#include <cassert>

#include "json/record.h"

namespace tsl::sync_store {

namespace {

// Upper bounds of the compact text: a byte of a byte string takes at most "255,", a byte of a
// string at most an escape of six characters; the rest (names, brackets, a port) stays below 64
// per record.
constexpr std::size_t kPerRecord = 64;
// A 32-byte secret counts as 128 characters, enough even if each byte is written as "255,".
std::size_t bytes_bound(std::size_t n) { return 4 * n; }
std::size_t text_bound(std::size_t n) { return 6 * n; }

// A plain entry with a 32-digit vault id and a 32-byte secret is bounded by 64 + 192 + 128 = 384.
// Its fixed part, the kind, names, brackets and a five-digit port, takes 52 characters, so the 64
// also covers the comma between entries.
std::size_t entry_bound(const Entry& entry) {
  if (const auto* plain = std::get_if<PlainEntry>(&entry)) {
    return kPerRecord + text_bound(plain->vault.size()) + bytes_bound(plain->secret.size());
  }
  const auto& sealed = std::get<SealedEntry>(entry);
  return kPerRecord + bytes_bound(sealed.nonce.size()) + bytes_bound(sealed.sealed.size());
}

// Written into a text reserved to its full size up front: a text that grows would free its old
// storage, secret included, unwiped.
template <class T>
SecureBytes encode_secret(const T& value, std::size_t bound) {
  std::string text;
  text.reserve(bound);
  // Used only by the assert below, which disappears in builds with NDEBUG; hence the attribute.
  [[maybe_unused]] const std::size_t capacity = text.capacity();
  json::append(value, text);
  // An unchanged capacity shows that the text never moved to new storage. If this fires, a bound
  // is too small for what the record now writes.
  assert(text.capacity() == capacity);
  // Copied before the wipe, since the wipe clears the very storage this span points to.
  SecureBytes out(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  wipe(text);
  return out;
}

}  // namespace

// The unnamed pointer only selects the overload. The names below are the stored format: renaming a
// required one makes records already saved unreadable. Order counts as well, because the array
// form has no names and is read by position.
const json::Record& json_record(const PeerRecord*) {
  // Members that read as none when absent are merely optional: an array form must give them.
  static const json::Record record(
      "struct PeerRecord", json::required("v", &PeerRecord::v),
      json::required("name", &PeerRecord::name),
      json::required("static_key", &PeerRecord::static_key),
      json::required("paired_at", &PeerRecord::paired_at),
      json::optional("last_reconciled", &PeerRecord::last_reconciled),
      json::defaulted("ack_watermark", &PeerRecord::ack_watermark),
      json::defaulted("applied_watermark", &PeerRecord::applied_watermark),
      json::defaulted("applied_snapshot_seq", &PeerRecord::applied_snapshot_seq),
      json::optional("last_address", &PeerRecord::last_address),
      json::optional("last_port", &PeerRecord::last_port));
  return record;
}

const json::Record& json_record(const BaseRecord*) {
  static const json::Record record("struct BaseRecord", json::required("v", &BaseRecord::v),
                                   json::required("title", &BaseRecord::title),
                                   json::required("content", &BaseRecord::content));
  return record;
}

// public_key is a byte vector and is written as a list of numbers, unlike PeerRecord's static_key,
// which is hex text.
const json::Record& json_record(const IdentityRecord*) {
  static const json::Record record("struct IdentityRecord", json::required("v", &IdentityRecord::v),
                                   json::required("public_key", &IdentityRecord::public_key),
                                   json::optional("predecessor", &IdentityRecord::predecessor),
                                   json::required("created", &IdentityRecord::created));
  return record;
}

// The kind tag is not listed here, as the union declared for Entry supplies it.
const json::Record& json_record(const PlainEntry*) {
  static const json::Record record(
      "struct variant Entry::Plain", json::required("vault", &PlainEntry::vault),
      json::required("secret", &PlainEntry::secret), json::optional("port", &PlainEntry::port));
  return record;
}

const json::Record& json_record(const SealedEntry*) {
  static const json::Record record("struct variant Entry::Sealed",
                                   json::required("nonce", &SealedEntry::nonce),
                                   json::required("sealed", &SealedEntry::sealed));
  return record;
}

const json::Union& json_union(const Entry*) {
  static const json::Union entry =
      json::tagged<Entry>("kind", "internally tagged enum Entry", {"plain", "sealed"});
  return entry;
}

const json::Record& json_record(const Entries*) {
  static const json::Record record("struct Entries", json::required("v", &Entries::v),
                                   json::required("entries", &Entries::entries));
  return record;
}

const json::Record& json_record(const Contents*) {
  static const json::Record record("struct Contents", json::required("secret", &Contents::secret),
                                   json::optional("port", &Contents::port));
  return record;
}

// These names go to the front end and differ from the stored ones: lastReconciled here is
// last_reconciled in PeerRecord.
const json::Record& json_record(const PeerStatus*) {
  static const json::Record record(
      "struct PeerStatus", json::required("id", &PeerStatus::id),
      json::required("name", &PeerStatus::name),
      json::optional("lastReconciled", &PeerStatus::last_reconciled),
      json::optional("address", &PeerStatus::address),
      json::required("pendingDeletions", &PeerStatus::pending_deletions),
      json::required("pendingChanges", &PeerStatus::pending_changes));
  return record;
}

std::string encode_peer_record(const PeerRecord& record) { return json::encode(record); }
// The string holds the note's title and text in the open; seal_row takes it over and wipes it
// after sealing.
std::string encode_base_record(const BaseRecord& record) { return json::encode(record); }
std::string encode_identity_record(const IdentityRecord& record) { return json::encode(record); }
std::string encode_peer_status(const PeerStatus& status) { return json::encode(status); }

SecureBytes encode_device_keys(const Entries& entries) {
  // Starts with the outer record's own share. One sealed entry with a 24-byte nonce and 60 sealed
  // bytes adds 64 + 96 + 240 = 400, which makes 464 in all.
  std::size_t bound = kPerRecord;
  for (const Entry& entry : entries.entries) bound += entry_bound(entry);
  return encode_secret(entries, bound);
}

SecureBytes encode_device_entry_contents(const Contents& contents) {
  // The port has at most five digits and fits in the fixed share, so a 32-byte secret gives 64 +
  // 128 = 192.
  return encode_secret(contents, kPerRecord + bytes_bound(contents.secret.size()));
}

Result<PeerRecord> peer_record_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<PeerRecord>(bytes);
}

Result<BaseRecord> base_record_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<BaseRecord>(bytes);
}

Result<IdentityRecord> identity_record_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<IdentityRecord>(bytes);
}

Result<Entries> device_keys_from_json(std::span<const std::uint8_t> bytes) {
  // Each entry's secret lands in a SecureBytes of its own, so the caller may let the input buffer
  // go once this returns.
  return json::parse<Entries>(bytes);
}

// The secret is read into a buffer that wipes itself; a parse that fails after it (trailing
// characters) drops the whole record and with it the secret.
Result<Contents> device_entry_contents_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<Contents>(bytes);
}

}  // namespace tsl::sync_store

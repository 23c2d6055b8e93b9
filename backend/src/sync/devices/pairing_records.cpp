/*
 * Maps the structs exchanged in pairing to and from their JSON field names and reads each message
 * from bytes. One group of functions holds a table per struct, pairing each JSON name with a
 * member and marking it required or optional. The other group passes the input to json::parse with
 * the struct to read and returns its result unchanged. The names in the tables are what both
 * devices must agree on, so renaming one breaks pairing with a device that uses the old name. The
 * sealed parts stay as nonce and ciphertext here; nothing is decrypted.
 */
#include "sync/devices/pairing_records.h"

#include "json/record.h"

namespace tsl::sync {

// The pointer is unnamed and never read: its type alone selects the overload. The table is a
// function-local static, built once on the first call even with several threads, so the returned
// reference stays valid for later callers.
const json::Record& json_record(const HeaderClone*) {
  static const json::Record record(
      "struct HeaderClone", json::required("v", &HeaderClone::v),
      json::required("format_version", &HeaderClone::format_version),
      json::required("vault_id", &HeaderClone::vault_id),
      json::required("addressing_key", &HeaderClone::addressing_key),
      json::required("encrypted", &HeaderClone::encrypted), json::optional("kdf_salt", &HeaderClone::kdf_salt),
      json::optional("kdf_params", &HeaderClone::kdf_params), json::optional("key_check", &HeaderClone::key_check));
  return record;
}

// The optional entries are the members held in std::optional, which a device without a predecessor
// or a listening port leaves empty.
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

// These overloads sit in the namespace of their structs, where argument-dependent lookup finds
// them from the pointer's type.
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

const json::Record& json_record(const Offer*) {
  static const json::Record record("struct Offer", json::required("v", &Offer::v),
                                   json::required("spake", &Offer::spake), json::required("header", &Offer::header));
  return record;
}

const json::Record& json_record(const Accept*) {
  static const json::Record record("struct Accept", json::required("v", &Accept::v),
                                   json::required("identity", &Accept::identity));
  return record;
}

// Has the same shape as Accept but is a type of its own, so the two messages cannot be mixed up in
// code.
const json::Record& json_record(const Welcome*) {
  static const json::Record record("struct Welcome", json::required("v", &Welcome::v),
                                   json::required("identity", &Welcome::identity));
  return record;
}

}  // namespace pairing

Result<HeaderClone> header_clone_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<HeaderClone>(bytes);
}

// static_key is a vector of any length in this struct; add_paired_peer checks that it has 32
// bytes.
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

}  // namespace tsl::sync

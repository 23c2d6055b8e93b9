#pragma once
// What pairing carries between the holder of a vault and a joining device: the holder's vault
// header, each device's identity and the messages of the pairing handshake. Each reader takes the
// whole input: one JSON value with nothing but white space around it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "crypto/kdf_params.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::sync {

// The header of the holder's vault as pairing carries it to a joining device.
struct HeaderClone {
  std::uint32_t v = 1;
  std::int64_t format_version = 0;
  std::array<std::uint8_t, 16> vault_id{};
  std::vector<std::uint8_t> addressing_key;
  bool encrypted = false;
  std::optional<std::array<std::uint8_t, 16>> kdf_salt;
  std::optional<crypto::KdfParams> kdf_params;
  std::optional<vault::KeyCheckWire> key_check;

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

const json::Record& json_record(const HeaderClone*);
const json::Record& json_record(const DeviceIdentity*);

namespace pairing {
const json::Record& json_record(const Sealed*);
const json::Record& json_record(const Hello*);
const json::Record& json_record(const Offer*);
const json::Record& json_record(const Accept*);
const json::Record& json_record(const Welcome*);
}  // namespace pairing

}  // namespace tsl::sync

#pragma once
// The Argon2id costs of one vault, their tiers and their JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::json {
class Record;
}

namespace tsl::crypto {

struct KdfParams {
  std::uint32_t m_cost_kib = 0;
  std::uint32_t t_cost = 0;
  std::uint32_t p_cost = 0;

  bool operator==(const KdfParams&) const = default;
};

// "maximum" (exactly) is the expensive tier; any other name, or none, the default one.
KdfParams kdf_params_for_tier(std::optional<std::string_view> tier);

// The text of the `kdf_params` column: {"m_cost_kib":65536,"t_cost":3,"p_cost":1}; all three
// members required, the three-element array form accepted too.
Result<KdfParams> kdf_params_from_json(std::string_view text);
// Appends the compact JSON object.
void write_kdf_params(const KdfParams& params, std::string& out);
std::string encode_kdf_params(const KdfParams& params);

// The record's JSON declaration, for records that hold a KdfParams.
const json::Record& json_record(const KdfParams*);

}  // namespace tsl::crypto

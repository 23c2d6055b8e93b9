/*
 * Maps a tier name to Argon2id costs and converts those costs to and from JSON through one shared
 * record declaration.
 */
#include "crypto/kdf_params.h"

#include "json/record.h"

namespace tsl::crypto {

KdfParams kdf_params_for_tier(std::optional<std::string_view> tier) {
  // 524288 KiB is 512 MiB, with four passes and one lane; an absent tier compares unequal and
  // falls through.
  if (tier == "maximum") return {524288, 4, 1};
  return {65536, 3, 1};
}

// The pointer only selects the overload by type and is not read.
const json::Record& json_record(const KdfParams*) {
  static const json::Record record(
      "struct KdfParams", json::required("m_cost_kib", &KdfParams::m_cost_kib),
      json::required("t_cost", &KdfParams::t_cost), json::required("p_cost", &KdfParams::p_cost));
  return record;
}

Result<KdfParams> kdf_params_from_json(std::string_view text) {
  return json::parse<KdfParams>(text);
}

void write_kdf_params(const KdfParams& params, std::string& out) { json::append(params, out); }

std::string encode_kdf_params(const KdfParams& params) { return json::encode(params); }

}  // namespace tsl::crypto

/*
 * Checks how a tier name selects key derivation costs and how those costs travel as JSON. The
 * writer produces one fixed compact form, while the reader also takes reordered fields and a plain
 * array, and reports malformed text with an exact message and position. The last test joins the
 * two directions.
 */
#include "crypto/kdf_params.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tsl::crypto {
namespace {

// An empty name, an absent one and one that differs only in case get the same result, {65536, 3,
// 1}.
TEST(KdfParams, TierNamesAreComparedExactly) {
  const struct {
    std::optional<std::string_view> tier;
    KdfParams params;
  } cases[] = {
      {"maximum", {524288, 4, 1}},
      {"Maximum", {65536, 3, 1}},
      {"", {65536, 3, 1}},
      {std::nullopt, {65536, 3, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kdf_params_for_tier(c.tier), c.params) << c.tier.value_or("(none)");
  }
}

TEST(KdfParams, WritesTheCompactObject) {
  EXPECT_EQ(encode_kdf_params({65536, 3, 1}), R"({"m_cost_kib":65536,"t_cost":3,"p_cost":1})");
  // The text already in the string must survive, since the writer appends.
  std::string out = "kdf=";
  write_kdf_params({524288, 4, 1}, out);
  EXPECT_EQ(out, R"(kdf={"m_cost_kib":524288,"t_cost":4,"p_cost":1})");
}

TEST(KdfParams, ReadsTheObjectInAnyOrderAndTheArrayForm) {
  // The nested value under the unknown key "x" has to be skipped whole.
  for (const std::string_view text :
       {R"({"p_cost":1,"t_cost":3,"x":[{}],"m_cost_kib":65536})", " [65536, 3, 1]\n"}) {
    SCOPED_TRACE(text);
    const auto params = kdf_params_from_json(text);
    ASSERT_TRUE(params) << params.error();
    EXPECT_EQ(*params, (KdfParams{65536, 3, 1}));
  }
}

// Columns count from 1 and point at the last character read: in the first case the closing brace
// is character 27, and 4294967296, one above the u32 maximum, ends at character 24.
TEST(KdfParams, RefusesMalformedText) {
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {R"({"m_cost_kib":1,"t_cost":2})", "missing field `p_cost` at line 1 column 27"},
      {R"({"m_cost_kib":1,"t_cost":2,"t_cost":2,"p_cost":3})",
       "duplicate field `t_cost` at line 1 column 35"},
      {"[1,2]", "invalid length 2, expected struct KdfParams with 3 elements at line 1 column 5"},
      {"[1,2,3,4]", "trailing characters at line 1 column 8"},
      {"null", "invalid type: null, expected struct KdfParams at line 1 column 4"},
      {R"({"m_cost_kib":4294967296,"t_cost":2,"p_cost":3})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 24"},
      {R"({"m_cost_kib":1,"t_cost":2,"p_cost":3}x)", "trailing characters at line 1 column 39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto params = kdf_params_from_json(c.text);
    ASSERT_FALSE(params);
    EXPECT_EQ(params.error(), c.error);
  }
}

TEST(KdfParams, ReadsBackWhatItWrites) {
  // The largest u32 and a zero both pass, so reading checks the integer range and not whether a
  // cost is sensible.
  const KdfParams params{4294967295u, 0, 7};
  EXPECT_EQ(kdf_params_from_json(encode_kdf_params(params)).value(), params);
}

}  // namespace
}  // namespace tsl::crypto

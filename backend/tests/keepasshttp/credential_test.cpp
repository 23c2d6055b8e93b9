/*
 * Checks that a credential text splits at its first colon into an id and a Base64 key of exactly
 * 32 bytes, and that writing it gives the same text again. Parsing does not trim, and the
 * malformed texts here share one error message.
 */
#include "keepasshttp/credential.h"

#include <string>

#include <gtest/gtest.h>

#include "base/base64.h"

namespace tsl::keepasshttp {
namespace {

const std::string kKey = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";  // bytes 1 to 32

TEST(KeePassCredential, ReadsIdAndKeyAtTheFirstColon) {
  auto credential = parse_keepass_credential(" my id :" + kKey);
  ASSERT_TRUE(credential) << credential.error();
  EXPECT_EQ(credential->id, " my id ");  // white space before the colon is the id's
  ASSERT_EQ(credential->key.size(), 32u);
  EXPECT_EQ(credential->key.data()[0], 1);
  EXPECT_EQ(credential->key.data()[31], 32);
  EXPECT_EQ(keepass_credential_text(*credential).view(), " my id :" + kKey);
}

TEST(KeePassCredential, RefusesMalformedTexts) {
  const std::string key31 = base64_encode(std::vector<std::uint8_t>(31, 7));
  const std::string key33 = base64_encode(std::vector<std::uint8_t>(33, 7));
  const std::string unpadded = kKey.substr(0, kKey.size() - 1);
  // Keys of 31, 32 and 33 bytes all encode to 44 characters, so only the decoded size tells them
  // apart.
  const std::string texts[] = {
      "abc",
      ":" + kKey,
      "id: " + kKey,
      "id:" + kKey + " ",
      "id:" + key31,
      "id:" + key33,
      "id:" + unpadded,
      "id:AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcY:GRobHB0eHyA=",
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto credential = parse_keepass_credential(text);
    ASSERT_FALSE(credential);
    EXPECT_EQ(credential.error(), "Malformed KeePass credential");
  }
}

TEST(KeePassCredential, AnIdWithAColonOrNoIdDoesNotReadBack) {
  // "a:b" is written as "a:b:" plus the key, which splits after "a" and leaves "b:" in front of
  // the key.
  for (std::string id : {"a:b", ""}) {
    SCOPED_TRACE(id);
    KeePassCredential credential{id, std::move(*base64_decode(kKey))};
    EXPECT_EQ(parse_keepass_credential(keepass_credential_text(credential).view()).error(),
              "Malformed KeePass credential");
  }
}

}  // namespace
}  // namespace tsl::keepasshttp

/*
 * Checks the readers for three kinds of JSON answer, associate, test-associate and get-logins, on
 * text they must accept and text they must refuse. Good answers are compared with expected records
 * and passed to a shared round-trip helper together with their reader. Bad ones are paired with
 * the exact error text, including line and column, so a change of wording or position fails here.
 */
#include "keepasshttp/records.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/records.h"

namespace tsl::keepasshttp {
namespace {

using tsl::testing::bytes;
using tsl::testing::Case;
using tsl::testing::expect_errors;
using tsl::testing::expect_round_trip;
using tsl::testing::from_bytes;

TEST(KeePassHttp, ReadsTheAnswers) {
  // The space in front and the line break and tab behind must be skipped, and the key Hash, which
  // has no place in the expected record, must not cause an error.
  const auto associate = associate_response_from_json(" {\"Success\":true,\"Id\":\"tsl\",\"Hash\":\"x\"}\r\n\t");
  ASSERT_TRUE(associate) << associate.error();
  EXPECT_EQ(*associate, (AssociateResponse{true, std::nullopt, "tsl"}));
  expect_round_trip(*associate, associate_response_from_json);
  expect_round_trip(TestAssociateResponse{false, "not associated"}, test_associate_response_from_json);

  const auto logins = get_logins_response_from_json(
      R"({"Success":true,"Nonce":"bm9uY2U=","Count":1,"Entries":[{"Name":"n","Login":"l",)"
      R"("Password":"p","Uuid":"u","StringFields":[{"Key":"k","Value":"v"}]},)"
      R"({"Name":"n2","Login":"l2","Password":"p2"}]})");
  ASSERT_TRUE(logins) << logins.error();
  // The entries are optional, so this has to stop the test before the dereferences below.
  ASSERT_TRUE(logins->entries);
  ASSERT_EQ(logins->entries->size(), 2u);
  EXPECT_EQ((*logins->entries)[0].string_fields, (std::vector<RawStringField>{RawStringField{"k", "v"}}));
  // A missing StringFields key stays an absent list rather than an empty one.
  EXPECT_FALSE((*logins->entries)[1].string_fields);
  expect_round_trip(*logins, get_logins_response_from_json);
}

TEST(KeePassHttp, RefusesBadAnswers) {
  // Columns count from 1. The first object fills columns 1 to 16 and a space is 17, so the second
  // brace is reported at 18. A missing field is reported at the closing brace, here column 13.
  expect_errors(std::array{Case{R"({"Success":true} {"Success":true})", "trailing characters at line 1 column 18"},
                           Case{R"({"Error":"x"})", "missing field `Success` at line 1 column 13"},
                           Case{"[]",
                                "invalid length 0, expected struct AssociateResponse with 3 elements at line 1 "
                                "column 2"},
                           Case{"null", "invalid type: null, expected struct AssociateResponse at line 1 column 4"}},
                associate_response_from_json);
  expect_errors(std::array{Case{"[true]",
                                "invalid length 1, expected struct TestAssociateResponse with 2 "
                                "elements at line 1 column 6"}},
                test_associate_response_from_json);
  // Errors inside nested lists keep their position in the whole text: the entry opens at column 28
  // and is 24 characters long, so its missing Password is reported at 51.
  expect_errors(
      std::array{
          Case{R"({"Success":true,"Entries":[{"Name":"n","Login":"l"}]})",
               "missing field `Password` at line 1 column 51"},
          Case{R"({"Success":true,"Entries":[7]})",
               "invalid type: integer `7`, expected struct RawEntry at line 1 column 28"},
          Case{R"({"Success":true,"Entries":[{"Name":"n","Login":"l","Password":"p","StringFields":[{"Key":"k"}]}]})",
               "missing field `Value` at line 1 column 93"},
          Case{R"({"Success":true,"Entries":[{"Name":"n","Login":"l","Password":"p","StringFields":[5]}]})",
               "invalid type: integer `5`, expected struct RawStringField at line 1 column 83"},
          Case{"[true,null,null]",
               "invalid length 3, expected struct GetLoginsResponse with 4 elements at line 1 "
               "column 16"}},
      get_logins_response_from_json);
}

}  // namespace
}  // namespace tsl::keepasshttp

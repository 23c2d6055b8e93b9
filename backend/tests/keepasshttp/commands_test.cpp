// The command bodies against the Python stand-in for the plug-in; its request log shows what
// each call sent.
#include "keepasshttp/commands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_server.h"
#include "json/record.h"
#include "keepasshttp/credential.h"

namespace tsl::keepasshttp {
namespace {

using testing::FakeKeePass;
using testing::test_credential_text;

// These are object members without outer braces, because FakeKeePass splices them into its
// configuration after the "associations" member. The first "github" entry has an empty password,
// which must count as present, and "locked" is refused with a message instead of being answered.
constexpr std::string_view kEntries = R"json("entries":{
  "github": [
    {"Name": "GitHub", "Login": "octo", "Password": "",
     "StringFields": [{"Key": "KPH: otp", "Value": "123456"}, {"Key": "Login", "Value": "upper"}]},
    {"Name": "GitHub 2", "Login": "second", "Password": "pw2",
     "StringFields": [{"Key": "KPH: otp", "Value": "not the first"}, {"Key": "KPH: pin", "Value": "42"}]}],
  "mail": [{"Name": "Mail", "Login": "me@example.org", "Password": "s3cret"}]},
  "refuse_entries": {"locked": "Database is locked"})json";

constexpr std::string_view kTestAssociate = R"({"RequestType": "test-associate"})";
constexpr std::string_view kAssociate = R"({"RequestType": "associate"})";

// Builds the log line expected for one lookup. The comparison is on plain text, so spacing and
// member order must match the log exactly, and the name must be one that needs no JSON escaping.
std::string get_logins(std::string_view entry) {
  return R"({"RequestType": "get-logins", "entry": ")" + std::string(entry) + R"("})";
}

// Leaves `error` unset. An empty `value` is still a value, so found("github", "password", "")
// differs from a missing field.
ResolvedSecret found(std::string entry, std::string field, std::string value) {
  ResolvedSecret item;
  item.entry = std::move(entry);
  item.field = std::move(field);
  item.value = std::move(value);
  return item;
}

// Leaves `value` unset, so an item carries either a value or an error.
ResolvedSecret missing(std::string entry, std::string field, std::string error) {
  ResolvedSecret item;
  item.entry = std::move(entry);
  item.field = std::move(field);
  item.error = std::move(error);
  return item;
}

TEST(KeepassAuthenticate, PairsAnewWithoutAnExistingCredential) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  // No credential, an empty one and one of white space alone all mean "pair anew". The last mixes
  // ASCII blanks with U+00A0 and U+3000, so trimming only ASCII space would fail here.
  for (std::optional<std::string_view> existing :
       {std::optional<std::string_view>(), std::optional<std::string_view>(""),
        std::optional<std::string_view>(" \t\u00a0\u3000 ")}) {
    SCOPED_TRACE(existing ? *existing : "(none)");
    // A new server for each case keeps the log to that case's requests.
    FakeKeePass fake(R"("associate_id":"new-id")");
    auto result = keepass_authenticate(existing, fake.endpoint());
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->freshly_paired);
    EXPECT_TRUE(result->credential.starts_with("new-id:"));
    auto back = parse_keepass_credential(result->credential);
    ASSERT_TRUE(back) << "the new credential text does not read back";
    EXPECT_EQ(back->id, "new-id");
    // The single "associate" shows that no "test-associate" was tried with the blank credential
    // first.
    EXPECT_EQ(fake.requests(), std::vector<std::string>{std::string(kAssociate)});
  }
}

TEST(KeepassAuthenticate, ConfirmsAnExistingCredentialWithoutItsSurroundingSpace) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake;
  const std::string given = "  " + test_credential_text() + "\n ";
  auto result = keepass_authenticate(given, fake.endpoint());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->credential, test_credential_text());
  EXPECT_FALSE(result->freshly_paired);
  // Only the check was sent. An "associate" here would mean that a working credential had been
  // replaced.
  EXPECT_EQ(fake.requests(), std::vector<std::string>{std::string(kTestAssociate)});
}

TEST(KeepassAuthenticate, NeverReplacesACredentialThatFails) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  // The server itself turns the key down, and its message must come back unchanged, with no
  // "associate" following in the log.
  FakeKeePass rejecting(R"("answers":{"test-associate":{"success":false,"error":"Key rejected"}})");
  EXPECT_EQ(keepass_authenticate(test_credential_text(), rejecting.endpoint()).error(),
            "Key rejected");
  EXPECT_EQ(rejecting.requests(), std::vector<std::string>{std::string(kTestAssociate)});

  FakeKeePass fake;
  // Trimming the outer space does not help here, since the part after the colon is no 32-byte
  // Base64 key. The error arises before any request, so the log stays empty.
  EXPECT_EQ(keepass_authenticate(" id:not-a-key ", fake.endpoint()).error(),
            "Malformed KeePass credential");
  EXPECT_TRUE(fake.requests().empty());
}

TEST(ResolveSecrets, AsksOncePerEntryAndAnswersEveryReferenceInOrder) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(kEntries);
  // Thirteen references name four entries, with repeats separated by other entries. Answers
  // therefore have to return to the position of their reference, not come out grouped by entry.
  const std::vector<SecretRef> refs = {
      {"github", "login"},     {"github", "password"}, {"mail", "password"},
      {"github", "KPH: otp"},  {"github", "KPH: pin"}, {"github", "Login"},
      {"github", "LOGIN"},     {"github", "login"},    {"nothing", "login"},
      {"nothing", "password"}, {"locked", "login"},    {"mail", "KPH: otp"},
      {"locked", "password"},
  };
  auto items = resolve_secrets(test_credential_text(), refs, fake.endpoint());
  ASSERT_TRUE(items) << items.error();
  // Lower-case "login" and "password" read the entry's own members, while other names must match a
  // string field exactly, without the "KPH: " prefix being dropped. So "login" gives "octo",
  // "Login" gives "upper" and "LOGIN" is an error. Failures stay with their items, and the call as
  // a whole succeeds.
  const std::vector<ResolvedSecret> expected = {
      found("github", "login", "octo"),
      found("github", "password", ""),
      found("mail", "password", "s3cret"),
      found("github", "KPH: otp", "123456"),  // the first entry that has it
      found("github", "KPH: pin", "42"),      // a later entry's field
      found("github", "Login", "upper"),      // a string field, not the login
      missing("github", "LOGIN", R"(Field "LOGIN" not found on entry "github")"),
      found("github", "login", "octo"),
      missing("nothing", "login", R"(Field "login" not found on entry "nothing")"),
      missing("nothing", "password", R"(Field "password" not found on entry "nothing")"),
      missing("locked", "login", "Database is locked"),
      missing("mail", "KPH: otp", R"(Field "KPH: otp" not found on entry "mail")"),
      missing("locked", "password", "Database is locked"),
  };
  EXPECT_EQ(*items, expected);
  // One request per distinct entry, in order of first appearance: "mail" comes second because its
  // first reference is the third in the list.
  EXPECT_EQ(fake.requests(), (std::vector<std::string>{get_logins("github"), get_logins("mail"),
                                                       get_logins("nothing"), get_logins("locked")}));
}

TEST(ResolveSecrets, SendsNothingForAMalformedCredentialOrNoReferences) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(kEntries);
  const std::vector<SecretRef> refs = {{"github", "login"}};
  // One trailing space is enough to be refused: unlike keepass_authenticate, this call does not
  // trim the credential.
  EXPECT_EQ(resolve_secrets(test_credential_text() + " ", refs, fake.endpoint()).error(),
            "Malformed KeePass credential");
  // An empty list of references is a success with an empty result, and it costs no request.
  auto none = resolve_secrets(test_credential_text(), {}, fake.endpoint());
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(fake.requests().empty());
}

TEST(ResolveSecrets, GivesEveryReferenceTheErrorOfAnUnreachableKeePass) {
  // No server is started on this port, so the connection fails. That needs no Python, hence no
  // skip.
  const Endpoint endpoint = testing::test_endpoint(testing::free_loopback_port());
  const std::vector<SecretRef> refs = {{"a", "login"}, {"b", "password"}};
  auto items = resolve_secrets(test_credential_text(), refs, endpoint);
  // A transport failure does not fail the call: each reference gets its own item with the error.
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2u);
  for (const ResolvedSecret& item : *items) {
    EXPECT_FALSE(item.value);
    ASSERT_TRUE(item.error);
    // Only the prefix is compared, because the port differs from run to run.
    EXPECT_TRUE(item.error->starts_with("Could not reach KeePassHttp at http://localhost:"));
  }
}

TEST(ValidateSecret, TellsWhetherTheEntryHasTheField) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(kEntries);
  struct Case {
    std::string_view entry;
    std::string_view field;
    bool valid;
  };
  // Names are case-sensitive, so "KPH: pin" is there and "kph: pin" is not. An unknown entry is a
  // plain false, not an error.
  const Case cases[] = {
      {"github", "login", true},    {"github", "password", true},  // empty, but there
      {"github", "KPH: pin", true}, {"github", "kph: pin", false},
      {"mail", "KPH: otp", false},  {"nothing", "login", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::string(c.field));
    auto valid = validate_secret(test_credential_text(), c.entry, c.field, fake.endpoint());
    ASSERT_TRUE(valid) << valid.error();
    EXPECT_EQ(*valid, c.valid);
  }
  // A refused lookup says nothing about the field, so it must surface as an error and not as
  // false.
  EXPECT_EQ(validate_secret(test_credential_text(), "locked", "login", fake.endpoint()).error(),
            "Database is locked");
  EXPECT_EQ(validate_secret("nope", "github", "login", fake.endpoint()).error(),
            "Malformed KeePass credential");
}

TEST(SecretRecords, ReadAndWriteTheirJsonForms) {
  // A reference reads from an object, with members in any order and unknown ones ignored, or from
  // an array, where position decides: entry first, then field.
  auto object = json::parse<std::vector<SecretRef>>(
      R"([{"field":"password","entry":"github","extra":1},["mail","login"]])");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*object, (std::vector<SecretRef>{{"github", "password"}, {"mail", "login"}}));
  EXPECT_FALSE(json::parse<SecretRef>(R"({"entry":"github"})"));

  // The unset side is written as null and not left out, which keeps the empty value "" distinct
  // from no value.
  EXPECT_EQ(json::encode(std::vector{found("e", "f", ""), missing("e", "g", "why")}),
            R"([{"entry":"e","field":"f","value":"","error":null},)"
            R"({"entry":"e","field":"g","value":null,"error":"why"}])");
  KeePassAuthResult auth;
  auth.credential = "id:key";
  auth.freshly_paired = true;
  EXPECT_EQ(json::encode(auth), R"({"credential":"id:key","freshlyPaired":true})");
}

}  // namespace
}  // namespace tsl::keepasshttp

// The secret rows through the dispatcher: the KeePass rows against the Python stand-in for the
// plug-in, the clipboard rows on a real X display (the test runs under an Xvfb of its own).
#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dispatch/platform.h"
#include "keepasshttp/fake_server.h"
#include "keepasshttp/rows.h"
#include "secure_clipboard/rows.h"
#include "secure_clipboard/xclip.h"
#include "support/dispatch_harness.h"

namespace tsl::dispatch {
namespace {

using testing::call;
using tsl::testing::FakeKeePass;
using tsl::testing::test_credential_text;
using tsl::testing::xclip_read;

// JSON members without the braces around them. The single entry has a login and a password and no
// other field, so the tests below ask for `pin` when they need a field that is not found.
constexpr std::string_view kConfig =
    R"("associate_id":"new-id","entries":{"mail":[{"Name":"Mail","Login":"me@example.org","Password":"s3cret"}]})";

std::vector<Command> secret_rows(const FakeKeePass& fake) {
  std::vector<Command> table;
  keepasshttp::add_rows(table, fake.endpoint());
  secure_clipboard::add_rows(table);
  return table;
}

class SecretRowsTest : public ::testing::Test {
 protected:
  // A fixture member, so it outlives the dispatcher that each test creates from it.
  AppState state_{"unused.vault", "unused-config.json"};
};

TEST_F(SecretRowsTest, EveryRowIsSynchronous) {
  std::vector<Command> table;
  keepasshttp::add_rows(table);
  secure_clipboard::add_rows(table);
  std::vector<std::string_view> names;
  for (const Command& command : table) {
    names.push_back(command.name);
    EXPECT_TRUE(std::holds_alternative<SyncHandler>(command.run)) << command.name;
  }
  // Sorted because the order of registration does not matter. The expected list is alphabetical
  // and complete, so an added or a removed row fails here.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string_view>{"clear_secret_clipboard", "keepass_authenticate", "resolve_secrets",
                                                  "validate_secret", "write_secret_to_clipboard"}));
}

TEST_F(SecretRowsTest, ArgumentErrorsAnswerBeforeAnyRequestOrCopy) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(kConfig);
  Dispatcher dispatcher(state_, secret_rows(fake));
  // The command comes first in the parameters but second in the message, so mind the order when
  // adding a case.
  const auto invalid = [](std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("error:invalid args `{}` for command `{}`: {}", key, command, reason);
  };
  const auto missing = [&](std::string_view command, std::string_view key) {
    return invalid(command, key, fmt::format("command {} missing required key {}", command, key));
  };
  // A well-formed credential, so that the cases which include it fail on the argument after it.
  const std::string credential = test_credential_text();
  struct Case {
    std::string_view name;
    std::string args;
    std::string answer;
  };
  // In the first `resolve_secrets` case the credential is missing and `refs` has the wrong type
  // too, yet only the credential is named. A reference without its `field` is reported under the
  // whole argument `refs`, not under the list element.
  const Case cases[] = {
      {"keepass_authenticate", R"({"existing":5})",
       invalid("keepass_authenticate", "existing", "invalid type: integer `5`, expected a string")},
      // Arguments are read in row order, so the first bad one is the one reported.
      {"resolve_secrets", R"({"refs":"mail"})", missing("resolve_secrets", "credential")},
      {"resolve_secrets", fmt::format(R"({{"credential":"{}"}})", credential), missing("resolve_secrets", "refs")},
      {"resolve_secrets", fmt::format(R"({{"credential":"{}","refs":"mail"}})", credential),
       invalid("resolve_secrets", "refs", R"(invalid type: string "mail", expected a sequence)")},
      {"resolve_secrets", fmt::format(R"({{"credential":"{}","refs":[{{"entry":"mail"}}]}})", credential),
       invalid("resolve_secrets", "refs", "missing field `field`")},
      {"validate_secret", fmt::format(R"({{"credential":"{}","entry":"mail"}})", credential),
       missing("validate_secret", "field")},
      {"validate_secret", R"({"credential":null,"entry":"mail","field":"login"})",
       invalid("validate_secret", "credential", "invalid type: null, expected a string")},
      {"write_secret_to_clipboard", "{}", missing("write_secret_to_clipboard", "text")},
      {"write_secret_to_clipboard", R"({"text":null})",
       invalid("write_secret_to_clipboard", "text", "invalid type: null, expected a string")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.name, c.args));
    EXPECT_EQ(call(dispatcher, c.name, c.args), c.answer);
  }
  // No case got as far as a request, not even those with a usable credential.
  EXPECT_EQ(fake.requests(), std::vector<std::string>{});
  // Asking for TARGETS fails while nothing owns the clipboard. This needs a display on which no
  // earlier copy is left; the clipboard test below clears its own.
  EXPECT_FALSE(xclip_read("TARGETS").ok) << "something was copied";
}

TEST_F(SecretRowsTest, KeePassRowsAnswerTheirRecordsAsJson) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(kConfig);
  Dispatcher dispatcher(state_, secret_rows(fake));
  const std::string credential = test_credential_text();

  const std::string paired = call(dispatcher, "keepass_authenticate", R"({"existing":null})");
  EXPECT_TRUE(paired.starts_with(R"(ok:{"credential":"new-id:)")) << paired;
  EXPECT_TRUE(paired.ends_with(R"(","freshlyPaired":true})")) << paired;
  // The spaces around the credential are trimmed in the answer, and a credential that still works
  // is kept instead of paired again.
  EXPECT_EQ(call(dispatcher, "keepass_authenticate", fmt::format(R"({{"existing":" {} "}})", credential)),
            fmt::format(R"(ok:{{"credential":"{}","freshlyPaired":false}})", credential));

  // Both forms of a reference; members a reference does not declare are skipped.
  EXPECT_EQ(call(dispatcher, "resolve_secrets",
                 fmt::format(R"({{"credential":"{}","refs":[{{"entry":"mail","field":"login","at":3}},)"
                             R"(["mail","password"],{{"field":"pin","entry":"mail"}}]}})",
                             credential)),
            R"(ok:[{"entry":"mail","field":"login","value":"me@example.org","error":null},)"
            R"({"entry":"mail","field":"password","value":"s3cret","error":null},)"
            R"({"entry":"mail","field":"pin","value":null,"error":"Field \"pin\" not found on entry \"mail\""}])");
  // A malformed credential is refused even with nothing to resolve, and it adds no request to the
  // list checked at the end.
  EXPECT_EQ(call(dispatcher, "resolve_secrets", R"({"credential":"not a credential","refs":[]})"),
            "error:Malformed KeePass credential");

  EXPECT_EQ(call(dispatcher, "validate_secret",
                 fmt::format(R"({{"credential":"{}","entry":"mail","field":"password"}})", credential)),
            "ok:true");
  // A field that is not found answers false here, where `resolve_secrets` gives an error text for
  // that reference.
  EXPECT_EQ(call(dispatcher, "validate_secret",
                 fmt::format(R"({{"credential":"{}","entry":"mail","field":"pin"}})", credential)),
            "ok:false");

  // The three references above name the same entry and cost one `get-logins` request together; the
  // other two come from the two `validate_secret` calls.
  EXPECT_EQ(fake.requests(), (std::vector<std::string>{
                                 R"({"RequestType": "associate"})",
                                 R"({"RequestType": "test-associate"})",
                                 R"({"RequestType": "get-logins", "entry": "mail"})",
                                 R"({"RequestType": "get-logins", "entry": "mail"})",
                                 R"({"RequestType": "get-logins", "entry": "mail"})",
                             }));
}

TEST_F(SecretRowsTest, ClipboardRowsCopyAndTakeBackTheSecret) {
  std::vector<Command> table;
  keepasshttp::add_rows(table);
  secure_clipboard::add_rows(table);
  Dispatcher dispatcher(state_, std::move(table));
  EXPECT_EQ(call(dispatcher, "write_secret_to_clipboard", R"({"text":"hunter2"})"), "ok:null");
  EXPECT_EQ(xclip_read("UTF8_STRING").data, "hunter2");
  // KDE's clipboard manager reads this hint and keeps a copy marked `secret` out of its history,
  // so it has to be offered along with the text.
  EXPECT_EQ(xclip_read("x-kde-passwordManagerHint").data, "secret");
  EXPECT_EQ(call(dispatcher, "clear_secret_clipboard"), "ok:null");
  EXPECT_FALSE(xclip_read("UTF8_STRING").ok);
  // Clearing again with nothing left to take back still succeeds.
  EXPECT_EQ(call(dispatcher, "clear_secret_clipboard"), "ok:null");
}

}  // namespace
}  // namespace tsl::dispatch

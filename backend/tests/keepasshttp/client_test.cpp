// The three exchanges against the Python stand-in for the plug-in, which checks every request
// with its own AES and answers as configured.
#include "keepasshttp/client.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_server.h"

namespace tsl::keepasshttp {
namespace {

using testing::FakeKeePass;

// One text serves each way the proof can fail, whether the verifier is wrong, absent or
// unreadable, so the tests below share it.
constexpr std::string_view kWrongVerifier =
    "KeePass answered with a wrong verifier — is something else listening on port 19455?";

// A bare member without enclosing braces, made to be joined by commas with other settings for the
// fake. The `json` delimiter is needed: the name "GitHub (work)" contains a parenthesis followed
// by a quote, which would end a plain raw string early.
constexpr std::string_view kEntries = R"json("entries":{
  "github": [
    {"Name": "GitHub", "Login": "octo", "Password": "hunter2 ✓",
     "StringFields": [{"Key": "KPH: otp", "Value": "123456"}, {"Key": "KPH: pin", "Value": ""}]},
    {"Name": "GitHub (work)", "Login": "octo-work", "Password": "pw2"}],
  "one": [{"Name": "One", "Login": "l", "Password": "p"}]})json";

// Builds a new credential on each call, moved out of the temporary parse result, so no test can
// affect the credential of another. The text must parse, because the result is used unchecked.
KeePassCredential test_credential() { return std::move(*parse_keepass_credential(testing::test_credential_text())); }

// The last error of `run` against a fake configured with `config`.
template <class Run>
std::string error_with(std::string_view config, Run run) {
  // The fake lives until this function returns, so it can answer for the whole of `run`. A success
  // is turned into a fixed text: the caller's comparison then fails readably instead of asking a
  // successful result for its error.
  FakeKeePass fake(config);
  auto result = run(fake.endpoint());
  if (result) return "(succeeded)";
  return result.error();
}

// Walks through the exchanges in the order a real pairing needs. The later two use the credential
// that the first one returned, not the fixed test credential, so they pass only if its id and key
// really work together.
TEST(KeePassClient, AssociatesThenTestsThenFetchesWithTheNewCredential) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(std::string(kEntries) + R"(,"associate_id":"KeePass id 7")");
  auto credential = keepass_associate(fake.endpoint());
  ASSERT_TRUE(credential) << credential.error();
  EXPECT_EQ(credential->id, "KeePass id 7");
  // 32 bytes is the length of an AES-256 key.
  EXPECT_EQ(credential->key.size(), 32u);

  auto tested = keepass_test_associate(*credential, fake.endpoint());
  EXPECT_TRUE(tested) << tested.error();

  auto entries = keepass_get_logins(*credential, "github", fake.endpoint());
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  const KeePassEntry& first = (*entries)[0];
  EXPECT_EQ(first.name, "GitHub");
  EXPECT_EQ(first.login.view(), "octo");
  EXPECT_EQ(first.password.view(), "hunter2 ✓");
  ASSERT_EQ(first.string_fields.size(), 2u);
  EXPECT_EQ(first.string_fields[0].first, "KPH: otp");
  // A string field is a pair of key and value. The value is read through `view()`, as are the
  // login and password, while names and keys are plain strings.
  EXPECT_EQ(first.string_fields[0].second.view(), "123456");
  EXPECT_EQ(first.string_fields[1].first, "KPH: pin");
  // An empty field value is kept as an entry of its own and is not dropped.
  EXPECT_EQ(first.string_fields[1].second.view(), "");
  EXPECT_EQ((*entries)[1].name, "GitHub (work)");
  EXPECT_TRUE((*entries)[1].string_fields.empty());

  // The fake records the requests in order and shows the entry key in clear, so this also proves
  // that it could decrypt what the client sent.
  EXPECT_EQ(fake.requests(), (std::vector<std::string>{
                                 R"({"RequestType": "associate"})",
                                 R"({"RequestType": "test-associate"})",
                                 R"({"RequestType": "get-logins", "entry": "github"})",
                             }));
}

TEST(KeePassClient, SendsEntryKeysOfAnyLengthAndCharacter) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  // A long key makes a body past the size at which HTTP clients like to ask "Expect: 100".
  const std::string long_key(3000, 'k');
  // Mixes characters that JSON must escape with text of two and four UTF-8 bytes for each
  // character, so a mistake in escaping or in encrypting by byte length would change the key.
  const std::string odd_key = "quote \" back\\slash tab\t ünï 🔑";
  FakeKeePass fake;
  for (const std::string& key : {long_key, odd_key, std::string()}) {
    SCOPED_TRACE(key.size());
    auto entries = keepass_get_logins(test_credential(), key, fake.endpoint());
    // This fake has no entries configured, so the right answer for each key, the empty one
    // included, is success with an empty list.
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_TRUE(entries->empty());
  }
  auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[1].find(R"(quote \" back\\slash tab\t \u00fcn\u00ef)"), std::string::npos);
}

// Each exchange follows the same rule: an error text from KeePass is passed on unchanged, and when
// there is none the client supplies its own wording for that exchange. The lambdas give the three
// calls one shape, so that `error_with` can run them.
TEST(KeePassClient, PassesKeePassRefusalsOnOrNamesThem) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  auto associate = [](const Endpoint& e) { return keepass_associate(e); };
  auto test = [](const Endpoint& e) { return keepass_test_associate(test_credential(), e); };
  auto logins = [](const Endpoint& e) { return keepass_get_logins(test_credential(), "one", e); };
  struct Case {
    std::string_view config;
    std::string_view error;
  };
  // An error that is present but empty still counts as given and stays empty; only an absent one
  // is replaced. The last case is different: the answer reports success but lacks the id, without
  // which the credential would be of no use.
  const Case associate_cases[] = {
      {R"("answers":{"associate":{"success":false,"error":"Denied by user"}})", "Denied by user"},
      {R"("answers":{"associate":{"success":false,"error":""}})", ""},
      {R"("answers":{"associate":{"success":false}})", "KeePass declined the pairing request"},
      {R"("answers":{"associate":{"omit":["Id"]}})",
       "KeePassHttp did not return an Id after a successful associate"},
  };
  for (const Case& c : associate_cases) {
    SCOPED_TRACE(c.config);
    EXPECT_EQ(error_with(c.config, associate), c.error);
  }
  const Case test_cases[] = {
      {R"("answers":{"test-associate":{"success":false,"error":"Unknown key"}})", "Unknown key"},
      {R"("answers":{"test-associate":{"success":false}})", "KeePass rejected this credential"},
  };
  for (const Case& c : test_cases) {
    SCOPED_TRACE(c.config);
    EXPECT_EQ(error_with(c.config, test), c.error);
  }
  const Case logins_cases[] = {
      {R"("answers":{"get-logins":{"success":false,"error":"Locked"}})", "Locked"},
      {R"("answers":{"get-logins":{"success":false}})", "KeePassHttp reported failure for get-logins"},
  };
  for (const Case& c : logins_cases) {
    SCOPED_TRACE(c.config);
    EXPECT_EQ(error_with(c.config, logins), c.error);
  }
}

// The counterpart to the missing `Id` above: an id that is present but empty is accepted as it is.
TEST(KeePassClient, AnEmptyIdIsTakenAsSent) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake(R"("associate_id":"")");
  auto credential = keepass_associate(fake.endpoint());
  ASSERT_TRUE(credential) << credential.error();
  EXPECT_EQ(credential->id, "");
}

TEST(KeePassClient, ReadsGetLoginsAnswersByTheirNonce) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  struct Case {
    std::string_view name;
    std::string_view config;
    std::string_view entry;
    std::string_view error;  // empty: answers this many entries
    std::size_t entries = 0;
  };
  const std::string entries(kEntries);
  // An `Entries` member that is absent or null means no entries, not an error. The short nonce is
  // tried with "one" and with "none", a key that matches nothing, so the refusal cannot depend on
  // there being an entry to decrypt. Damaged padding in a single field of one entry fails the
  // whole answer. The HTTP status is ignored as long as the body can be read.
  const Case cases[] = {
      // The fake leaves the Verifier out of such an answer, so it proves nothing.
      {"8-byte Nonce", R"("answers":{"get-logins":{"nonce_bytes":8}})", "one", kWrongVerifier},
      {"8-byte Nonce, no entries", R"("answers":{"get-logins":{"nonce_bytes":8}})", "none", kWrongVerifier},
      {"Entries absent", R"("answers":{"get-logins":{"omit":["Entries"]}})", "one", ""},
      {"Entries null", R"("answers":{"get-logins":{"extra":{"Entries":null}}})", "one", ""},
      {"a bad Password", R"("answers":{"get-logins":{"bad_padding":"Password"}})", "github",
       "Padding error"},
      {"a bad Name", R"("answers":{"get-logins":{"bad_padding":"Name"}})", "github",
       "Padding error"},
      {"unread members", R"("answers":{"get-logins":{"extra":{"Hash":"x","Error":"ignored"}}})",
       "one", "", 1},
      {"status 500", R"("answers":{"get-logins":{"status":500}})", "one", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings of the case are appended after the shared entries with a comma, which makes
    // them further members of the same configuration.
    FakeKeePass fake(entries + "," + std::string(c.config));
    auto got = keepass_get_logins(test_credential(), c.entry, fake.endpoint());
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error();
      // The count is zero unless a case sets it, so the cases with no entries need no number of
      // their own.
      EXPECT_EQ(got->size(), c.entries);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

// Seven kinds of faulty proof are tried with each of the three exchanges, 21 runs in all, and each
// must end in the same error.
TEST(KeePassClient, RefusesAnAnswerWhoseVerifierIsNotOurs) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  // Each string is the configuration for the answer to one kind of request; the loop below files
  // it under the name of the exchange being tried.
  const std::string_view hows[] = {
      R"({"wrong_verifier":true})",
      R"({"omit":["Nonce"]})",
      R"({"extra":{"Verifier":42}})",
      R"({"extra":{"Nonce":"not base64"}})",
      // A successful answer proves itself: one that leaves the proof out passes for nothing.
      R"({"omit":["Verifier"]})",
      R"({"omit":["Nonce","Verifier"]})",
      R"({"raw":"{\"Success\":true,\"Id\":\"fake-1\"}","status":404})",
  };
  using Run = Result<void> (*)(const Endpoint&);
  // The exchanges return different types, so the wrappers reduce them to `Result<void>`, keeping
  // the error and dropping the value. They capture nothing, which is what lets them convert to the
  // plain function pointer `Run`.
  const std::pair<std::string_view, Run> exchanges[] = {
      {"associate", [](const Endpoint& e) -> Result<void> {
         auto c = keepass_associate(e);
         return c ? Result<void>() : c.failure();
       }},
      {"test-associate", [](const Endpoint& e) { return keepass_test_associate(test_credential(), e); }},
      {"get-logins", [](const Endpoint& e) -> Result<void> {
         auto entries = keepass_get_logins(test_credential(), "one", e);
         return entries ? Result<void>() : entries.failure();
       }},
  };
  for (std::string_view how : hows) {
    for (const auto& [kind, run] : exchanges) {
      SCOPED_TRACE(fmt::format("{} {}", kind, how));
      // Doubled braces are literal braces to `fmt`. For "associate" and the first string this
      // gives `,"answers":{"associate":{"wrong_verifier":true}}`.
      FakeKeePass fake(std::string(kEntries) + fmt::format(R"(,"answers":{{"{}":{}}})", kind, how));
      auto result = run(fake.endpoint());
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), kWrongVerifier);
    }
  }
}

TEST(KeePassClient, ShowsAnUnreadableAnswerWithItsStatusAndWholeBody) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  const std::string page = "<html><body><h1>404 Not Found</h1></body></html>";
  struct Case {
    std::string config;
    std::string error;
  };
  // The expected text joins the status with its reason phrase, the JSON reader's own message and
  // the body. Member names are matched by case: `{"success":true}` lacks `Success`, which is
  // noticed at the closing brace, column 16. Status 599 has no standard phrase and gets a
  // placeholder. The limit on quoting counts characters, not bytes: 200 times "é" is 400 bytes in
  // UTF-8.
  const Case cases[] = {
      {fmt::format(R"("answers":{{"test-associate":{{"raw":"{}","status":404}}}})", page),
       "Unexpected response (status 404 Not Found): expected value at line 1 column 1\nBody: " +
           page},
      {R"("answers":{"test-associate":{"raw":"{\"success\":true}"}})",
       "Unexpected response (status 200 OK): missing field `Success` at line 1 column 16\nBody: "
       "{\"success\":true}"},
      {R"("answers":{"test-associate":{"raw":"{\"Success\":true,\"Success\":true}","status":599}})",
       "Unexpected response (status 599 <unknown status code>): duplicate field `Success` at line "
       "1 column 25\nBody: {\"Success\":true,\"Success\":true}"},
      {R"("answers":{"test-associate":{"raw":"{\"Success\":\"true\"}"}})",
       "Unexpected response (status 200 OK): invalid type: string \"true\", expected a boolean at "
       "line 1 column 17\nBody: {\"Success\":\"true\"}"},
      {R"("answers":{"test-associate":{"raw":" {\"Success\":true} x"}})",
       "Unexpected response (status 200 OK): trailing characters at line 1 column 19\nBody:  "
       "{\"Success\":true} x"},
      // Only the first 200 characters of a long body are quoted.
      {R"("answers":{"test-associate":{"raw":"é","repeat":300}})",
       "Unexpected response (status 200 OK): expected value at line 1 column 1\nBody: " + [] {
         std::string quoted;
         for (int i = 0; i < 200; ++i) quoted += "é";
         return quoted;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    FakeKeePass fake(c.config);
    EXPECT_EQ(keepass_test_associate(test_credential(), fake.endpoint()).error(), c.error);
  }
}

TEST(KeePassClient, AcceptsAReadableAnswerWhateverItsStatus) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  // The second answer also carries a `Count` that is a string; this exchange accepts it along with
  // the status.
  for (std::string_view config : {R"("answers":{"test-associate":{"status":500}})",
                                  R"("answers":{"test-associate":{"status":404,"extra":{"Count":"x"}}})"}) {
    SCOPED_TRACE(config);
    FakeKeePass fake(config);
    auto tested = keepass_test_associate(test_credential(), fake.endpoint());
    EXPECT_TRUE(tested) << tested.error();
  }
}

// An answer is read up to 16 MiB; a larger one is cut off and refused, not buffered whole.
TEST(KeePassClient, RefusesAnAnswerLargerThanSixteenMebibytes) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  // 16 * 1024 pieces of 1024 spaces make exactly 16 MiB, which is still within the limit; one more
  // piece goes over it by 1 KiB.
  for (const auto& [repeat, error] : {std::pair<int, std::string_view>{16 * 1024, "(refused)"},
                                      {16 * 1024 + 1, "The answer from KeePassHttp is larger than 16 MiB"}}) {
    SCOPED_TRACE(repeat);
    FakeKeePass fake(fmt::format(R"("answers":{{"test-associate":{{"raw":"{}","repeat":{}}}}})",
                                 std::string(1024, ' '), repeat));
    auto tested = keepass_test_associate(test_credential(), fake.endpoint());
    ASSERT_FALSE(tested);
    // Both answers fail, and the message tells why. At the limit the body is read whole, and being
    // nothing but spaces it fails as JSON. Only the start is compared there, because the rest of
    // the message quotes the position and the body.
    if (error == "(refused)") {
      EXPECT_TRUE(tested.error().starts_with("Unexpected response (status 200 OK): EOF while parsing a value"))
          << tested.error();
    } else {
      EXPECT_EQ(tested.error(), error);
    }
  }
}

// The port comes from a helper and no fake is started on it, so this test runs without the skip
// check that the others begin with.
TEST(KeePassClient, NamesTheEndpointWhenNothingListens) {
  const std::uint16_t port = testing::free_loopback_port();
  const Endpoint endpoint = testing::test_endpoint(port);
  const std::string prefix = fmt::format("Could not reach KeePassHttp at http://localhost:{}: ", port);
  const std::string errors[] = {
      keepass_associate(endpoint).error(),
      keepass_test_associate(test_credential(), endpoint).error(),
      keepass_get_logins(test_credential(), "one", endpoint).error(),
  };
  for (const std::string& error : errors) {
    EXPECT_TRUE(error.starts_with(prefix)) << error;
    // The text after the prefix belongs to the HTTP library and may differ between systems, so the
    // test asks only that there is some.
    EXPECT_GT(error.size(), prefix.size()) << "the HTTP library's text is missing";
  }
}

// The two time limits are tested apart, since they lead to different messages. While the headers
// are still awaited, the endpoint counts as unreachable and is named in the error.
TEST(KeePassClient, CutsAStalledAnswerAtItsTimeOut) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass before_headers(R"("answers":{"test-associate":{"stall":30}})");
  Endpoint endpoint = before_headers.endpoint();
  endpoint.header_timeout = std::chrono::milliseconds(300);
  const std::string prefix =
      fmt::format("Could not reach KeePassHttp at http://localhost:{}: ", endpoint.port);
  const std::string early = keepass_test_associate(test_credential(), endpoint).error();
  EXPECT_TRUE(early.starts_with(prefix)) << early;

  // Once the headers are in, a stalled body is the HTTP library's text alone.
  FakeKeePass in_body(R"("answers":{"test-associate":{"stall_body":30}})");
  // Assigning the second endpoint replaces the whole object, so the short header limit set above
  // is gone and only the body limit is lowered for this part.
  endpoint = in_body.endpoint();
  endpoint.body_timeout = std::chrono::milliseconds(300);
  const std::string late = keepass_test_associate(test_credential(), endpoint).error();
  EXPECT_FALSE(late.empty());
  EXPECT_FALSE(late.starts_with("Could not reach")) << late;
}

TEST(KeePassClient, IgnoresProxiesFromTheEnvironment) {
  TSL_SKIP_WITHOUT_FAKE_KEEPASS();
  FakeKeePass fake;
  // The discard port: a request sent through this "proxy" would fail.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    // The final argument makes `setenv` replace a value that is already there. Both spellings are
    // set, because HTTP libraries differ in which one they read.
    setenv(name, "http://127.0.0.1:9", 1);
  }
  auto tested = keepass_test_associate(test_credential(), fake.endpoint());
  // The variables belong to the whole process, so they are removed right after the call and before
  // the result is checked; left in place, they could reach the tests that run later.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  EXPECT_TRUE(tested) << tested.error();
}

}  // namespace
}  // namespace tsl::keepasshttp

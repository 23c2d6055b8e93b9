#include "shell/bridge_rules.h"

#include <gtest/gtest.h>

namespace tsl::shell {
namespace {

#ifdef TSL_DEV_SERVER
constexpr bool kDevServer = true;
#else
constexpr bool kDevServer = false;
#endif

struct PageCase {
  std::string_view uri;
  bool answered;
};

const PageCase kPages[] = {
    {"tessaline://localhost/index.html", true},
    {"tessaline://localhost/index.html?x=1#top", true},
    {"tessaline://localhost", true},
    {"TESSALINE://localhost/index.html", true},
    // Another host under our scheme, a port, or a host that only starts with ours.
    {"tessaline://evil/index.html", false},
    {"tessaline://localhost:1/index.html", false},
    {"tessaline://localhost.evil/index.html", false},
    {"http://tessaline.localhost/index.html", false},
    {"https://example.com/", false},
    {"about:blank", false},
    {"file:///home/me/page.html", false},
    {"data:text/html,<p>hi</p>", false},
    {"", false},
    {"http://localhost:1420/", kDevServer},
    {"http://localhost:1421/", false},
};

TEST(PageMayInvoke, AnswersOnlyTheApplicationsOwnPage) {
  for (const auto& c : kPages) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(page_may_invoke(c.uri), c.answered);
  }
}

TEST(PluginCall, IsTheShellsByItsPrefixAlone) {
  EXPECT_TRUE(is_plugin_call("plugin:dialog|open"));
  EXPECT_TRUE(is_plugin_call("plugin:anything"));
  EXPECT_FALSE(is_plugin_call("get_all_notes"));
  EXPECT_FALSE(is_plugin_call("Plugin:dialog|open"));
  EXPECT_FALSE(is_plugin_call("plugin"));
}

TEST(ReplyEnvelope, CarriesTheAnswerOrTheExactErrorText) {
  EXPECT_EQ(reply_envelope(std::string("null")), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope(std::string(R"({"a":[1,"x"]})")), R"({"ok":true,"value":{"a":[1,"x"]}})");
  EXPECT_EQ(reply_envelope(fail("CANCELLED")), R"({"ok":false,"error":"CANCELLED"})");
  EXPECT_EQ(reply_envelope(fail("a \"quoted\" \\ line\nbreak")),
            R"({"ok":false,"error":"a \"quoted\" \\ line\nbreak"})");
}

}  // namespace
}  // namespace tsl::shell

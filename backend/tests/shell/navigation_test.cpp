#include "shell/navigation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"

namespace tsl::shell {
namespace {

// Collects "LEVEL|target|message" of every record while it lives.
class CapturedLog {
 public:
  CapturedLog() {
    previous_ = log::set_sink([this](const log::Record& r) {
      lines.push_back(fmt::format("{}|{}|{}", r.level == log::Level::Warn ? "WARN" : "OTHER", r.target, r.message));
    });
  }
  ~CapturedLog() { log::set_sink(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  log::Sink previous_;
};

#ifdef TSL_DEV_SERVER
constexpr bool kDevServer = true;
#else
constexpr bool kDevServer = false;
#endif

struct NavigationCase {
  std::string_view url;
  bool allowed;
  std::string_view origin;
};

const NavigationCase kNavigations[] = {
    // The page itself and the asset host, with any path, query or port.
    {"tessaline://localhost/index.html", true, "null"},
    {"tessaline://localhost/assets/app.js?v=2#top", true, "null"},
    {"http://tessaline.localhost/index.html", true, "http://tessaline.localhost"},
    {"https://tessaline.localhost:8443/notes?id=1#x", true, "https://tessaline.localhost:8443"},
    {"https://tessaline.localhost:443/", true, "https://tessaline.localhost"},
    {"HTTPS://Tessaline.LocalHost/", true, "https://tessaline.localhost"},
    {"about:blank", true, "null"},
    {"about:srcdoc", true, "null"},
    // A host that only ends with the asset host, or hides another one behind user info.
    {"https://x.tessaline.localhost/index.html", false, "https://x.tessaline.localhost"},
    {"https://tessaline.localhost.evil.example/", false, "https://tessaline.localhost.evil.example"},
    {"https://tessaline.localhost@evil.example/", false, "https://evil.example"},
    {"ftp://tessaline.localhost/", false, "ftp://tessaline.localhost"},
    // Elsewhere: scheme and host, the port only when it is not the default, never the path.
    {"https://example.com/path?q=1#frag", false, "https://example.com"},
    {"https://example.com:443/a", false, "https://example.com"},
    {"https://example.com:8443/a", false, "https://example.com:8443"},
    {"http://example.com:80/", false, "http://example.com"},
    {"http://example.com:0443/", false, "http://example.com:443"},
    {"http://user:secret@example.com/", false, "http://example.com"},
    {"http://[::1]:8080/", false, "http://[::1]:8080"},
    {"ws://example.com:80/socket", false, "ws://example.com"},
    {"wss://example.com:444/", false, "wss://example.com:444"},
    {"ftp://example.com:21/file", false, "ftp://example.com"},
    {"blob:https://example.com/1f2e", false, "https://example.com"},
    {"http://localhost:1420/", kDevServer, "http://localhost:1420"},
    {"http://localhost:5173/", false, "http://localhost:5173"},
    // Opaque origins, and texts that are no URL.
    {"file:///etc/passwd", false, "null"},
    {"data:text/html,<script>alert(1)</script>", false, "null"},
    {"javascript:alert(1)", false, "null"},
    {"blob:tessaline://localhost/1f2e", false, "null"},
    {"mailto:someone@example.com", false, "null"},
    {"http://", false, "null"},
    {"http://example.com:99999/", false, "null"},
    {"http://exa mple.com/", false, "null"},
    {"/index.html", false, "null"},
    {"", false, "null"},
};

TEST(Navigation, AllowsOnlyTheAppsOwnPages) {
  for (const auto& c : kNavigations) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_allowed_navigation(c.url), c.allowed);
    EXPECT_EQ(origin_text(c.url), c.origin);
  }
}

TEST(Navigation, TabsAndLineBreaksDoNotHideTheScheme) {
  EXPECT_FALSE(is_allowed_navigation(" java\tscript:alert(1)"));
  EXPECT_TRUE(is_allowed_navigation("\nabout:blank "));
  EXPECT_EQ(origin_text("https://exam\nple.com/"), "https://example.com");
}

TEST(NavigationGuard, LogsOnlyRefusalsWithTheOrigin) {
  CapturedLog log;
  EXPECT_TRUE(navigation_guard("tessaline://localhost/index.html"));
  EXPECT_FALSE(navigation_guard("https://example.com:8443/private/path?token=1"));
  EXPECT_FALSE(navigation_guard("file:///home/user/notes.md"));
  EXPECT_FALSE(navigation_guard("data:text/plain,hello"));
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "WARN|tessaline_lib|Refused a navigation away from the app: https://example.com:8443",
                           "WARN|tessaline_lib|Refused a navigation away from the app: null",
                           "WARN|tessaline_lib|Refused a navigation away from the app: null",
                       }));
}

TEST(RefuseNewWindow, LogsEveryRequestWithTheOrigin) {
  CapturedLog log;
  refuse_new_window("https://example.com/popup");
  refuse_new_window("tessaline://localhost/index.html");
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "WARN|tessaline_lib|Refused a new window: https://example.com",
                           "WARN|tessaline_lib|Refused a new window: null",
                       }));
}

}  // namespace
}  // namespace tsl::shell

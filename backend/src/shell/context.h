#pragma once
// The constant description of the application that the shell is built from: its identity, its
// one window, the content security policy and the embedded front end. Nothing in it changes
// while the application runs.
#include <span>
#include <string_view>

#include "base/result.h"
#include "shell/assets.h"

namespace tsl::shell {

struct WindowDefinition {
  std::string_view label;
  std::string_view title;
  std::string_view content_address;  // the page the window opens
  int width;
  int height;
  std::string_view proxy_url;  // every request the page makes outside our scheme goes here
};

struct AppContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  WindowDefinition main_window;
  std::string_view content_security_policy;  // sent with every asset
  std::span<const Asset> assets;
};

// The policy of the page and everything it loads; our scheme's origin stands for the asset and
// bridge origins.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-eval'; img-src 'self' data: asset: tessaline://localhost; "
    "media-src 'self' blob: mediastream:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "connect-src 'self' ipc: tessaline://localhost; object-src 'none'; frame-ancestors 'none'; "
    "base-uri 'none'; form-action 'none'";

AppContext generated_context();

// Builds the context on a thread of its own with 8 MiB of stack and waits for it; "unable to
// create thread with 8MiB stack: {}" with the system's error when the thread cannot start.
Result<AppContext> generated_context_on_large_stack();

}  // namespace tsl::shell

#pragma once
// The scheme the page and its assets are served under: registered secure (the camera needs a
// secure context) and CORS-enabled (module scripts are fetched in CORS mode).
#include <webkit2/webkit2.h>

#include "shell/context.h"

namespace tsl::shell {

// Answers each request with the decompressed asset of its path, its media type and the content
// security policy; a path the table lacks gets a 404 and no asset. `context` must outlive `web`.
void register_asset_scheme(WebKitWebContext* web, const AppContext& context);

}  // namespace tsl::shell

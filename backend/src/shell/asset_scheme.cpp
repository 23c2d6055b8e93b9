/*
 * Answers the web view's requests on the asset scheme from the table of compressed files in the
 * context. Registration hands WebKit a callback and a pointer to the context. For each request the
 * callback unescapes the path, looks it up and decompresses the entry. Success and both failures
 * leave through the same helper, so a 404 or 500 carries the content security policy too.
 */
#include "shell/asset_scheme.h"

#include <memory>
#include <string>

#include "base/log.h"
#include "shell/gobject_ptr.h"
#include "shell/mime.h"
#include "shell/navigation.h"

namespace tsl::shell {

namespace {

constexpr std::string_view kTarget = "tessaline_lib::shell";

void finish(WebKitURISchemeRequest* request, const AppContext& context, std::unique_ptr<std::string> body,
            guint status, const char* reason, std::string_view mime) {
  // Size and pointer are read before the release below, since the order in which a call's
  // arguments are evaluated is not fixed. The string stays on the heap because a short text lies
  // inside the string object itself, and moving it would leave the pointer dangling.
  const gsize size = body->size();
  const char* data = body->data();
  GBytes* bytes = g_bytes_new_with_free_func(data, size, [](gpointer owned) { delete static_cast<std::string*>(owned); },
                                             body.release());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference, so the string is deleted when the last user of the bytes
  // lets go.
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(mime).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(context.content_security_policy).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  // Percent escapes are undone, so a file name that needed them still finds its entry.
  std::unique_ptr<char, decltype(&g_free)> path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr),
                                               &g_free);
  // Unescaping gives null for a malformed escape such as "%zz", which ends as a 404 like an
  // unknown path.
  const Asset* asset = path ? find_asset(context.assets, path.get()) : nullptr;
  if (asset == nullptr) {
    finish(request, context, std::make_unique<std::string>(), 404, "Not Found", "text/plain");
    return;
  }
  auto bytes = decompress_asset(*asset);
  if (!bytes) {
    log::error(kTarget, "{}", bytes.error());
    finish(request, context, std::make_unique<std::string>(), 500, "Internal Server Error", "text/plain");
    return;
  }
  finish(request, context, std::make_unique<std::string>(std::move(*bytes)), 200, "OK", mime_type(asset->path));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web, const AppContext& context) {
  const std::string scheme(kAssetScheme);
  // The cast only fits the callback's untyped pointer; serve reads the context as const. Without a
  // destroy function, WebKit never frees it.
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), serve, const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tsl::shell

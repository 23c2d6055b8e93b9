#pragma once
// The HTTP side of one KeePassHTTP exchange: a POST of a JSON body to the plug-in on the IPv4
// loopback, bounded by two time-outs (until the answer's headers, then for its body).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::keepasshttp {

// Where the plug-in listens and how long an exchange may take; tests move and shorten these.
struct Endpoint {
  std::uint16_t port = 19455;
  std::chrono::milliseconds header_timeout{60'000};
  std::chrono::milliseconds body_timeout{60'000};
};

// "http://localhost:19455": what the error texts name, without a path.
std::string keepass_endpoint_url(const Endpoint& endpoint);

// "404 Not Found", or the code and "<unknown status code>".
std::string http_status_text(long status);

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// A client for one exchange, configured and ready to send.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Failures before the answer's headers are "Could not reach KeePassHttp at {}: {}"; a failure
  // while reading the body is the HTTP library's text alone.
  Result<HttpAnswer> post(std::string_view json);

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);
  friend Result<HttpClient> keepass_http_client(const Endpoint& endpoint);

  std::unique_ptr<Handle> handle_;
};

// The HTTP library's text when the client cannot be set up.
Result<HttpClient> keepass_http_client(const Endpoint& endpoint);

}  // namespace tsl::keepasshttp

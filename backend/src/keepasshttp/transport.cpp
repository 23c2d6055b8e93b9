#include "keepasshttp/transport.h"

#include <array>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

namespace tsl::keepasshttp {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using Multi = std::unique_ptr<CURLM, MultiFree>;
using List = std::unique_ptr<curl_slist, ListFree>;

// An answer past this is no answer of the plug-in; it is cut off rather than buffered whole.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

// What the callbacks see of the transfer in flight.
struct Progress {
  CURL* easy = nullptr;
  std::string body;
  bool too_large = false;
  bool headers_done = false;
  Clock::time_point headers_at;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    // The blank line ends a header block; only a final (not 1xx) status ends the wait for it.
    long status = 0;
    curl_easy_getinfo(progress.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 != 1 && !progress.headers_done) {
      progress.headers_done = true;
      progress.headers_at = Clock::now();
    }
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  if (size * count > kMaxBodyBytes - progress.body.size()) {
    // Taking fewer bytes than offered ends the transfer.
    progress.too_large = true;
    return 0;
  }
  progress.body.append(data, size * count);
  return size * count;
}

bool append(List& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

}  // namespace

struct HttpClient::Handle {
  Easy easy;
  List headers;
  List resolve;
  Endpoint endpoint;
  std::string url;
  std::array<char, CURL_ERROR_SIZE> error{};
};

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::string keepass_endpoint_url(const Endpoint& endpoint) {
  return fmt::format("http://localhost:{}", endpoint.port);
}

Result<HttpClient> keepass_http_client(const Endpoint& endpoint) {
  static std::once_flag global;
  static CURLcode global_code = CURLE_OK;
  std::call_once(global, [] { global_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_code != CURLE_OK) return fail(curl_easy_strerror(global_code));

  auto handle = std::make_unique<HttpClient::Handle>();
  handle->endpoint = endpoint;
  handle->url = keepass_endpoint_url(endpoint) + "/";
  handle->easy.reset(curl_easy_init());
  if (!handle->easy) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
  // Our own resolution of the host name keeps the system resolver and the IPv6 loopback out;
  // "Expect:" drops the 100-continue header the library would add to a longer body.
  if (!append(handle->resolve, fmt::format("localhost:{}:127.0.0.1", endpoint.port)) ||
      !append(handle->headers, "Content-Type: application/json") ||
      !append(handle->headers, "Expect:")) {
    return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  }
  CURL* easy = handle->easy.get();
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_ERRORBUFFER, handle->error.data());
  set(CURLOPT_URL, handle->url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http");
  set(CURLOPT_RESOLVE, handle->resolve.get());
  set(CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  // The request carries the association key: no proxy from the environment may see it.
  set(CURLOPT_PROXY, "");
  set(CURLOPT_NOPROXY, "*");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTPHEADER, handle->headers.get());
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  return HttpClient(std::move(handle));
}

Result<HttpAnswer> HttpClient::post(std::string_view json) {
  CURL* easy = handle_->easy.get();
  Progress progress;
  progress.easy = easy;
  handle_->error[0] = '\0';
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_POSTFIELDS, json.data());
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  set(CURLOPT_HEADERDATA, &progress);
  set(CURLOPT_WRITEDATA, &progress);
  Multi multi(curl_multi_init());
  if (code != CURLE_OK || !multi) {
    return fail(curl_easy_strerror(code != CURLE_OK ? code : CURLE_FAILED_INIT));
  }

  // The library's single time-out would span headers and body together; driving the transfer
  // ourselves gives each phase its own limit.
  const Clock::time_point start = Clock::now();
  CURLMcode multi_code = curl_multi_add_handle(multi.get(), easy);
  CURLcode result = CURLE_OK;
  while (multi_code == CURLM_OK) {
    int running = 0;
    multi_code = curl_multi_perform(multi.get(), &running);
    if (multi_code != CURLM_OK) break;
    if (running == 0) {
      int queued = 0;
      CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
      result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                   : CURLE_RECV_ERROR;
      break;
    }
    const Clock::time_point deadline =
        progress.headers_done ? progress.headers_at + handle_->endpoint.body_timeout
                              : start + handle_->endpoint.header_timeout;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    multi_code = curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(left.count()), nullptr);
  }
  curl_multi_remove_handle(multi.get(), easy);

  if (progress.too_large) return fail("The answer from KeePassHttp is larger than 16 MiB");
  std::string library_text;
  if (multi_code != CURLM_OK) {
    library_text = curl_multi_strerror(multi_code);
  } else if (result != CURLE_OK) {
    // The error buffer says more than the code's text (the address, the errno), when it is set.
    library_text = handle_->error[0] != '\0' ? std::string(handle_->error.data())
                                             : std::string(curl_easy_strerror(result));
  }
  if (!library_text.empty()) {
    if (progress.headers_done) return fail(std::move(library_text));
    return fail("Could not reach KeePassHttp at {}: {}", keepass_endpoint_url(handle_->endpoint),
                library_text);
  }
  HttpAnswer answer;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(progress.body);
  return answer;
}

}  // namespace tsl::keepasshttp

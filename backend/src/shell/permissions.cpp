#include "shell/permissions.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/navigation.h"

namespace tsl::shell {

namespace {

// The page's own address begins so; the scheme is compared without regard to case, as URLs are.
bool is_application_page(std::string_view url) {
  const std::string prefix = std::string(kAssetScheme) + "://localhost/";
  if (url.size() < prefix.size()) return false;
  return std::ranges::equal(url.substr(0, prefix.size()), prefix, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

bool may_use_camera(std::string_view page_url, bool video, bool audio) {
  return video && !audio && is_application_page(page_url);
}

bool may_read_clipboard(std::string_view page_url) { return is_application_page(page_url); }

}  // namespace tsl::shell

/*
 * Finds the blob ids a text links by searching for a fixed prefix and reading the hex digits
 * behind it. The set drops repeated links, and sorted_blob_refs puts its unordered content into
 * text_order, so the same links give the same list.
 */
#include <algorithm>

#include "base/orders.h"
#include "blobs/blobs.h"

namespace tsl::blobs {
namespace {

constexpr std::string_view kLinkPrefix = "tsl-blob:";
constexpr std::size_t kIdDigits = 32;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_upper_hex_letter(char c) { return c >= 'A' && c <= 'F'; }

}  // namespace

std::unordered_set<std::string> extract_blob_refs(std::string_view text) {
  std::unordered_set<std::string> refs;
  std::size_t at = text.find(kLinkPrefix);
  while (at != std::string_view::npos) {
    const std::size_t run = at + kLinkPrefix.size();
    std::size_t end = run;
    while (end < text.size() && is_hex_digit(text[end])) ++end;
    // The run is judged at its full length: 33 digits are no link, rather than a link to the first
    // 32.
    const std::string_view digits = text.substr(run, end - run);
    // An upper-case digit makes the whole run no link, so ids have exactly one spelling.
    if (digits.size() == kIdDigits && std::ranges::none_of(digits, is_upper_hex_letter)) {
      refs.emplace(digits);
    }
    // Resuming behind the run misses nothing, because the prefix starts with "t", which is not a
    // hex digit.
    at = text.find(kLinkPrefix, end);
  }
  return refs;
}

std::vector<std::string> sorted_blob_refs(std::string_view text) {
  auto refs = extract_blob_refs(text);
  std::vector<std::string> sorted(std::make_move_iterator(refs.begin()),
                                  std::make_move_iterator(refs.end()));
  std::ranges::sort(sorted, [](const std::string& a, const std::string& b) { return text_order(a, b) < 0; });
  return sorted;
}

}  // namespace tsl::blobs

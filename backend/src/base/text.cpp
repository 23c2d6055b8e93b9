/*
 * Rewrites UTF-8 text for file names and C interfaces, walking it by character where that matters.
 * The two replacing functions share one loop: next_scalar moves the position past a character, and
 * the bytes between the old and new position are either copied unchanged or replaced by one ASCII
 * character. Functions with an `out` parameter append without clearing it, so a caller can build
 * one name from several pieces.
 */
#include "base/text.h"

#include "base/unicode.h"

namespace tsl {

namespace {

bool is_ascii_alphanumeric(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The default branch takes in DEL and the controls U+0080 to U+009F, which are two bytes long in
// UTF-8, so the test needs the decoded character and not a byte.
bool is_unsafe_in_file_name(char32_t c) {
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return c <= 0x1f || (c >= 0x7f && c <= 0x9f);
  }
}

}  // namespace

void vault_name_to_file_stem(std::string_view name, std::string& out) {
  out.reserve(out.size() + name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(name, pos);
    // ASCII outside letters and digits is never Alphabetic or numeric, so ICU decides only above it.
    const bool keep = is_ascii_alphanumeric(c) || c == ' ' || c == '-' || c == '_' ||
                      (c >= 0x80 && (is_alphabetic(c) || is_numeric(c)));
    if (keep) {
      out.append(name.substr(start, pos - start));
    } else {
      // One "_" stands for the whole character, whatever its length: the three bytes of "€" give a
      // single "_".
      out.push_back('_');
    }
  }
}

void replace_unsafe_filename_chars(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_unsafe_in_file_name(next_scalar(text, pos))) {
      out.push_back('-');
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
}

void dashes_to_underscores(std::string_view text, std::size_t count, std::string& out) {
  // "-" is one byte and never part of another character, so bytes can be mapped one by one.
  for (char b : text.substr(0, scalar_prefix_bytes(text, count))) out.push_back(b == '-' ? '_' : b);
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, scalar_prefix_bytes(text, count)));
}

std::string latin1_to_string(std::span<const std::uint8_t> bytes) {
  std::string out;
  // A byte from 0x80 up becomes two bytes of UTF-8 (0xE9 gives C3 A9), so twice the input is the
  // upper bound.
  out.reserve(2 * bytes.size());
  for (std::uint8_t b : bytes) append_utf8(b, out);
  return out;
}

Result<void> refuse_nul(std::string_view text, std::string_view what) {
  if (text.find('\0') == std::string_view::npos) return {};
  return fail("The {} holds a NUL character", what);
}

}  // namespace tsl

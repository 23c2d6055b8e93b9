#pragma once
// Reading the published test vectors (JSON files in the folder TSL_VECTORS_DIR): just enough JSON
// to pick the objects out of an array and the string and number members out of an object.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::vectors {

inline std::filesystem::path vectors_dir() { return TSL_VECTORS_DIR; }

// The text of one vector file, or nothing when the folder or the file is absent.
inline std::optional<std::string> read_vector_file(std::string_view name) {
  std::ifstream in(vectors_dir() / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace detail {

inline void skip_blanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
}

inline void append_utf8(std::uint32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xe0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

// Reads the string starting at `at` (on its opening quote) with its escapes decoded.
inline std::string read_string(std::string_view text, std::size_t& at) {
  std::string out;
  ++at;
  while (at < text.size() && text[at] != '"') {
    char c = text[at++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    char escape = text[at++];
    switch (escape) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'u':
        append_utf8(static_cast<std::uint32_t>(std::stoul(std::string(text.substr(at, 4)), nullptr, 16)), out);
        at += 4;
        break;
      default: out.push_back(escape); break;  // '"', '\\', '/'
    }
  }
  ++at;
  return out;
}

// Moves `at` past the value that starts there.
inline void skip_value(std::string_view text, std::size_t& at) {
  if (text[at] == '"') {
    read_string(text, at);
    return;
  }
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    do {
      char c = text[at];
      if (c == '"') {
        read_string(text, at);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++at;
    } while (depth > 0 && at < text.size());
    return;
  }
  while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
}

// The text of the value of the top-level member `name` of `object`, or nothing.
inline std::optional<std::string_view> member_text(std::string_view object, std::string_view name) {
  std::size_t at = 0;
  skip_blanks(object, at);
  if (at >= object.size() || object[at] != '{') return std::nullopt;
  ++at;
  while (true) {
    skip_blanks(object, at);
    if (at >= object.size() || object[at] != '"') return std::nullopt;
    std::string key = read_string(object, at);
    skip_blanks(object, at);
    ++at;  // ':'
    skip_blanks(object, at);
    std::size_t start = at;
    skip_value(object, at);
    if (key == name) return object.substr(start, at - start);
    skip_blanks(object, at);
    if (at >= object.size() || object[at] != ',') return std::nullopt;
    ++at;
  }
}

}  // namespace detail

// The elements of the top-level array member `name`, each as its JSON text.
inline std::vector<std::string_view> array_member(std::string_view object, std::string_view name) {
  std::vector<std::string_view> elements;
  auto array = detail::member_text(object, name);
  if (!array || array->empty() || array->front() != '[') return elements;
  std::size_t at = 1;
  while (true) {
    detail::skip_blanks(*array, at);
    if (at >= array->size() || (*array)[at] == ']') return elements;
    std::size_t start = at;
    detail::skip_value(*array, at);
    elements.push_back(array->substr(start, at - start));
    detail::skip_blanks(*array, at);
    if (at < array->size() && (*array)[at] == ',') ++at;
  }
}

// The top-level string member `name`, escapes decoded, or nothing when absent or not a string.
inline std::optional<std::string> string_member(std::string_view object, std::string_view name) {
  auto value = detail::member_text(object, name);
  if (!value || value->empty() || value->front() != '"') return std::nullopt;
  std::size_t at = 0;
  return detail::read_string(*value, at);
}

// The top-level member `name` as an unsigned integer, or nothing.
inline std::optional<std::uint64_t> number_member(std::string_view object, std::string_view name) {
  auto value = detail::member_text(object, name);
  if (!value || value->empty() || value->front() < '0' || value->front() > '9') return std::nullopt;
  return std::stoull(std::string(*value));
}

// Lower-case or upper-case hex digits as bytes.
inline std::vector<std::uint8_t> hex_bytes(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

inline std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace tsl::vectors

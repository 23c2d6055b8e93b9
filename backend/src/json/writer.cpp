#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <variant>

#include "json/float_text.h"
#include "json/value.h"

namespace tsl::json {

namespace {

template <class Integer>
void append_integer(Integer n, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Whether any of the eight bytes of `block` needs an escape: below 0x20, the quotation mark or the
// backslash (bytes of UTF-8 sequences, 0x80 and above, never do). Note texts are long runs of
// plain characters, which are passed over eight at a time.
constexpr bool block_needs_escape(std::uint64_t block) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t quote = block ^ (kOnes * '"');
  const std::uint64_t backslash = block ^ (kOnes * '\\');
  const std::uint64_t below = (block - kOnes * 0x20) & ~block;
  const std::uint64_t quotes = (quote - kOnes) & ~quote;
  const std::uint64_t backslashes = (backslash - kOnes) & ~backslash;
  return ((below | quotes | backslashes) & kHighs) != 0;
}

std::uint64_t block_at(std::string_view text, std::size_t at) {
  std::uint64_t block = 0;
  std::memcpy(&block, text.data() + at, sizeof block);
  return block;
}

}  // namespace

void append_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Eight plain bytes at a time; the block that stops the run is looked at byte by byte.
    while (i + 8 <= text.size() && !block_needs_escape(block_at(text, i))) i += 8;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(text, plain);
  out += '"';
}

void Writer::separate() {
  if (comma_) out_ += ',';
  comma_ = true;
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
}

void Writer::number(std::uint64_t n) {
  separate();
  append_integer(n, out_);
}

void Writer::number(std::int64_t n) {
  separate();
  append_integer(n, out_);
}

void Writer::number(double f) {
  // No number is read as infinite or not a number; one made otherwise has no JSON form but null.
  if (!std::isfinite(f)) return null();
  separate();
  detail::append_float(f, out_);
}

void Writer::string(std::string_view text) {
  separate();
  append_string(text, out_);
}

void Writer::begin_array() {
  separate();
  out_ += '[';
  comma_ = false;
}

void Writer::end_array() {
  out_ += ']';
  comma_ = true;
}

void Writer::begin_object() {
  separate();
  out_ += '{';
  comma_ = false;
}

void Writer::end_object() {
  out_ += '}';
  comma_ = true;
}

void Writer::key(std::string_view name) {
  separate();
  append_string(name, out_);
  out_ += ':';
  comma_ = false;
}

void Writer::value(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      null();
      return;
    case Value::Kind::Bool:
      boolean(*value.as_bool());
      return;
    case Value::Kind::Unsigned:
      number(*value.as_u64());
      return;
    case Value::Kind::Signed:
      number(*value.as_i64());
      return;
    case Value::Kind::Float:
      number(*value.as_double());
      return;
    case Value::Kind::String:
      string(*value.as_string());
      return;
    case Value::Kind::Array:
      begin_array();
      for (const Value& item : value.as_array()) this->value(item);
      end_array();
      return;
    case Value::Kind::Object:
      begin_object();
      for (const Value::Member& member : value.as_object()) {
        key(member.name());
        this->value(member.value());
      }
      end_object();
      return;
  }
}

}  // namespace tsl::json

#include "export/export_front_matter.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "base/unicode.h"

namespace tsl::export_ {
namespace {

constexpr std::string_view kIndicators = "@`!#%&'*,:>[]{|}\"";
// The words YAML 1.1 readers take for booleans and null, lower-cased.
constexpr std::array<std::string_view, 8> kKeywords = {"~", "no", "on", "yes", "off", "true", "null", "false"};
// YAML readers refuse these as plain values, or read them as merge and value keys.
constexpr std::array<std::string_view, 4> kRefusedWords = {"-", "?", "<<", "="};

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return text;
}

// An optional sign, then digits with an optional point and an optional exponent, or inf,
// infinity or nan in any case.
bool reads_as_number(std::string_view text) {
  text = without_sign(text);
  const std::string lower = ascii_lower(text);
  if (lower == "inf" || lower == "infinity" || lower == "nan") return true;
  std::size_t at = 0;
  std::size_t digits = 0;
  while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == exponent) return false;
  }
  return at == text.size();
}

// YAML's own spellings of the special floats: .inf, -.inf, .nan and their capitalised forms.
bool reads_as_yaml_special_float(std::string_view text) {
  const std::string lower = ascii_lower(without_sign(text));
  return lower == ".inf" || lower == ".nan";
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// A sequence or mapping indicator followed by white space opens a structure, not a text.
bool opens_structure(std::string_view text) {
  return text.size() >= 2 && (text[0] == '-' || text[0] == '?') && (text[1] == ' ' || text[1] == '\t');
}

bool needs_quotes(std::string_view text) {
  if (text.empty() || trim_white_space(text).size() != text.size()) return true;
  if (text.find_first_of(kIndicators) != std::string_view::npos) return true;
  if (reads_as_number(text) || reads_as_yaml_special_float(text)) return true;
  const std::string lower = ascii_lower(text);
  if (std::ranges::find(kKeywords, lower) != kKeywords.end()) return true;
  if (is_digit(text.front())) return true;
  if (std::ranges::find(kRefusedWords, text) != kRefusedWords.end() || opens_structure(text)) return true;
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_control(next_scalar(text, pos))) return true;
  }
  return false;
}

void append_escaped(char32_t c, std::string& out) {
  switch (c) {
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += '\t'; return;  // allowed as it is inside double quotes
    default:
      if (is_control(c)) {
        out += fmt::format("\\x{:02X}", static_cast<unsigned>(c));
      } else {
        append_utf8(c, out);
      }
  }
}

}  // namespace

std::string front_matter_scalar(std::string_view text) {
  if (!needs_quotes(text)) return std::string(text);
  std::string quoted = "\"";
  for (std::size_t pos = 0; pos < text.size();) append_escaped(next_scalar(text, pos), quoted);
  quoted += '"';
  return quoted;
}

std::string export_file_content(const ExportFile& file) {
  std::string content = fmt::format("---\ntitle: {}\n", front_matter_scalar(file.title));
  if (!file.tags.empty()) {
    content += "tags: [";
    for (std::size_t i = 0; i < file.tags.size(); ++i) {
      if (i > 0) content += ", ";
      content += front_matter_scalar(file.tags[i]);
    }
    content += "]\n";
  }
  std::string_view body = file.body;
  while (body.starts_with('\n')) body.remove_prefix(1);
  // Nor with trailing ones: an import ends every text with one line feed, and what follows the
  // last line would otherwise change from one round trip to the next.
  while (body.ends_with('\n')) body.remove_suffix(1);
  content += fmt::format("created: {}\nupdated: {}\n---\n\n", file.created, file.updated);
  content += body;
  return content;
}

}  // namespace tsl::export_

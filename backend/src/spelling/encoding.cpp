/*
 * Turns a dictionary pair from its declared character set into UTF-8 text with LF line ends. The
 * three functions are used in order: the declaration is read from the raw .aff bytes, both files
 * are converted by it, and the .aff then gets a SET line that matches its new encoding. They share
 * no state and work on text in memory; the path serves error messages only.
 */
#include "spelling/encoding.h"

#include <cstdint>
#include <span>

#include <unicode/uchar.h>

#include "base/text.h"
#include "base/unicode.h"

namespace tsl::spelling {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string upper_case(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    append_utf8(static_cast<char32_t>(u_toupper(static_cast<UChar32>(next_scalar(text, pos)))), out);
  }
  return out;
}

}  // namespace

std::string aff_declared_encoding(std::string_view aff_bytes) {
  // Decoded line by line, which gives the same text as decoding the whole (no sequence spans an
  // LF) and stops at the SET line instead of decoding a large word list in the .aff.
  std::string_view rest = aff_bytes;
  // A last line without an LF leaves rest empty, which ends the loop after that line.
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view raw = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string line = lossy_utf8(raw);
    const std::string_view trimmed = trim_white_space(line);
    if (trimmed.starts_with("SET ")) return upper_case(trim_white_space(trimmed.substr(4)));
  }
  return "UTF-8";
}

Result<std::string> convert_dic_encoding(std::string_view bytes, std::string_view encoding,
                                         const std::filesystem::path& path) {
  // A mark left in place would stand before the first line's text, and the Latin-1 branch would
  // turn its three bytes into three characters.
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  std::string text;
  if (encoding == "UTF-8" || encoding == "UTF8") {
    if (!is_valid_utf8(bytes)) return fail("{} says UTF-8 but isn't", path.string());
    text = bytes;
  } else if (encoding == "ISO8859-1" || encoding == "ISO-8859-1" || encoding == "LATIN1") {
    text = latin1_to_string(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  } else {
    return fail("{} is in {}; only UTF-8 and ISO8859-1 dictionaries can be added \u2014 convert it to UTF-8 first",
                path.string(), encoding);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  // Copies the stretches between CRs that precede an LF; a lone CR stays. For "a\r\nb" the match
  // is at 1: "a" is appended, copied becomes 2, and the tail "\nb" completes "a\nb".
  for (std::size_t crlf = text.find("\r\n"); crlf != std::string::npos; crlf = text.find("\r\n", crlf + 2)) {
    out.append(text, copied, crlf - copied);
    copied = crlf + 1;  // the LF stays
  }
  out.append(text, copied);
  return out;
}

std::string rewrite_aff_set_utf8(std::string_view text) {
  std::string out;
  // 16 spare bytes cover the largest growth: 10 for an inserted "SET UTF-8\n" and 1 for the LF
  // added after the last line.
  out.reserve(text.size() + 16);
  bool replaced = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    const std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (!replaced && trim_white_space(line).starts_with("SET ")) {
      out += "SET UTF-8";
      replaced = true;
    } else {
      out += line;
    }
    out += '\n';
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (!replaced) out.insert(0, "SET UTF-8\n");
  return out;
}

}  // namespace tsl::spelling

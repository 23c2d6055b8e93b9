/*
 * Decodes, encodes, measures and checks UTF-8, and asks ICU for character properties and non-ASCII
 * lower-casing. next_scalar and previous_scalar move a position held by the caller, and the prefix
 * and trimming functions are loops over them. These decoders do not check their input, so bytes of
 * unknown origin have to pass is_valid_utf8 or go through lossy_utf8 first. The trimming functions
 * return views into the caller's text, which must outlive them.
 */
#include "base/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace tsl {

// `pos` must be below text.size(), and the sequence there must be complete: continuation bytes are
// read on the word of the lead byte, with no check against the end.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos++]);
  if (lead < 0x80) return lead;
  // The lead byte says how many continuation bytes follow and how many of its bits count.
  const int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
  // The mask is 0x1f, 0x0f or 0x07 for one, two or three continuation bytes. For E2 82 AC it
  // leaves 0x2, the next byte makes that 0x82, and the last one 0x20AC, the euro sign.
  char32_t c = lead & (0x3f >> extra);
  for (int i = 0; i < extra; ++i) c = (c << 6) | (static_cast<std::uint8_t>(text[pos++]) & 0x3f);
  return c;
}

// The value is not checked: a surrogate such as U+D800 would come out as ED A0 80, which
// is_valid_utf8 refuses.
void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

std::size_t scalar_prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) next_scalar(text, pos);
  return pos;
}

// `end` must be above 0, since it is decremented before the first test. Bytes of the form 10xxxxxx
// are continuations, so the loop stops at the lead byte, which next_scalar then decodes through a
// copy of the position.
char32_t previous_scalar(std::string_view text, std::size_t& end) {
  do {
    --end;
  } while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xc0) == 0x80);
  std::size_t pos = end;
  return next_scalar(text, pos);
}

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    // Decoding moves a copy, so `start` still points at the first character to keep when the loop
    // breaks.
    std::size_t next = start;
    if (!is_white_space(next_scalar(text, next))) break;
    start = next;
  }
  return text.substr(start);
}

std::string_view trim_white_space_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t back = end;
    if (!is_white_space(previous_scalar(text, back))) break;
    end = back;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) { return trim_white_space_end(trim_white_space_start(text)); }

// Trimming one end is enough: only a text with nothing but white space is used up entirely from
// the start.
bool is_blank(std::string_view text) { return trim_white_space_start(text).empty(); }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

namespace {

// The length of the well-formed sequence at `pos`, or 0 when the bytes there are ill-formed.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds apply to the second byte only; later ones may be anything from 0x80 to 0xbf. E0
  // 9F BF would spell U+07FF in three bytes instead of two, and is refused because 9F lies below
  // the raised bound A0.
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // past U+10FFFF
  } else {
    // Reached by stray continuation bytes, by C0 and C1, which could only begin overlong forms,
    // and by F5 to FF.
    return 0;
  }
  // A sequence cut off by the end of the text is ill-formed; testing this first keeps the loop
  // below inside the view.
  if (pos + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = at(pos + i);
    unsigned char min = i == 1 ? low : 0x80;
    unsigned char max = i == 1 ? high : 0xbf;
    if (next < min || next > max) return 0;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    // Runs of ASCII, the bulk of any note, eight bytes at a time.
    if (pos + 8 <= bytes.size()) {
      std::uint64_t word;
      // memcpy allows any alignment of `pos`. The mask tests the top bit of each byte alike, so
      // byte order does not matter.
      std::memcpy(&word, bytes.data() + pos, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        pos += 8;
        continue;
      }
    }
    std::size_t length = utf8_sequence_length(bytes, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t length = utf8_sequence_length(bytes, pos);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the next one gets its own chance to start a sequence. E2 82
      // followed by "A" gives two replacement characters and then the "A".
      pos += 1;
    } else {
      out.append(bytes.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

std::string to_lower(std::string_view text) {
  std::string out;
  // Names are mostly ASCII, where only A to Z change and no context applies.
  if (std::all_of(text.begin(), text.end(), [](char b) { return static_cast<std::uint8_t>(b) < 0x80; })) {
    out.assign(text);
    for (char& b : out)
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    return out;
  }
  out.reserve(text.size());
  // The sink appends what ICU produces to `out`, which may end up longer or shorter in bytes than
  // the input.
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale "" gives the default mapping with Final_Sigma and no language rule.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                            sink, nullptr, status);
  // Valid UTF-8 cannot fail; should ICU refuse anyway, the text compares as it stands.
  if (U_FAILURE(status)) out.assign(text);
  return out;
}

}  // namespace tsl

/*
 * Walks JSON text byte by byte, turning it into strings, numbers and container steps, or passing
 * over values nobody wants. The cursor, the first error, the depth budget and the scratch buffers
 * live in the Reader behind r_, so a nested read carries on where the last step stopped. A caller
 * looks at a value's first byte, eats a quote or minus sign, and then calls the matching parse.
 * Containers go through enter, then next_key or next_element until more is false, then close_map
 * or close_seq. A failing step returns false, and errors recorded without a place get one from
 * fix.
 */
#include "json/scan.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "base/secure.h"
#include "base/unicode.h"

namespace tsl::json {

using namespace detail;

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The bytes a string cannot hold as they are: the quotation mark, the backslash, the controls.
bool stops_string(std::uint8_t c) { return c == '"' || c == '\\' || c < 0x20; }

int hex_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Zero is a valid digit, so a negative result marks a byte that is none.
  return -1;
}

}  // namespace

Found detail::found(const Number& number) {
  Found f;
  // Just the field belonging to the kind is filled, so a user of Found must go by kind.
  switch (number.kind) {
    case Number::Kind::Unsigned:
      f.kind = Found::Kind::Unsigned;
      f.u = number.u;
      break;
    case Number::Kind::Signed:
      f.kind = Found::Kind::Signed;
      f.i = number.i;
      break;
    case Number::Kind::Float:
      f.kind = Found::Kind::Float;
      f.f = number.f;
      break;
  }
  return f;
}

bool Scanner::record(std::string_view message, std::size_t index) {
  // The first error wins. That lets close_seq and close_map go on parsing after a failure without
  // hiding its cause.
  if (!r_.failed_) {
    r_.failed_ = true;
    r_.positioned_ = true;
    r_.error_.assign(message);
    r_.error_index_ = index;
  }
  return false;
}

// For a byte already eaten: index_ then counts up to and including it.
bool Scanner::error(std::string_view message) { return record(message, r_.index_); }

bool Scanner::peek_error(std::string_view message) {
  // For a byte only looked at: one is added to count it in, but never past the input. With 5
  // bytes, index 2 gives 3 and index 5 stays 5.
  return record(message, std::min(r_.input_.size(), r_.index_ + 1));
}

bool Scanner::fail(std::string message) {
  if (!r_.failed_) {
    r_.failed_ = true;
    r_.positioned_ = false;
    r_.error_ = std::move(message);
  }
  return false;
}

bool Scanner::fix() {
  if (!r_.failed_) return true;
  // An error is placed once, so in nested containers the innermost close decides and the outer
  // ones leave it alone.
  if (!r_.positioned_) {
    r_.positioned_ = true;
    r_.error_index_ = r_.index_;
  }
  return false;
}

bool Scanner::enter() {
  // The level that brings the budget to 0 is itself refused: from 3, two levels open and the third
  // fails.
  if (--r_.remaining_depth_ == 0) return peek_error(kRecursionLimit);
  return true;
}

bool Scanner::parse_ident(std::string_view rest) {
  // The caller has eaten the first letter. What follows the word is not looked at, so the x in
  // nullx is left for whichever step comes next.
  for (const char expected : rest) {
    const int c = next();
    if (c == kEnd) return error(kEofValue);
    if (c != static_cast<unsigned char>(expected)) return error(kExpectedIdent);
  }
  return true;
}

bool Scanner::decode_hex_escape(std::uint16_t& out) {
  const auto input = r_.input_;
  std::size_t& i = r_.index_;
  if (input.size() - i < 4) {
    // The cursor goes to the end so that the error is placed there and not at the first digit.
    i = input.size();
    return error(kEofString);
  }
  out = 0;
  for (int k = 0; k < 4; ++k) {
    const int v = hex_value(input[i++]);
    if (v < 0) return error(kInvalidEscape);
    // For 00e9 the value runs 0, 0, 14, 233.
    out = static_cast<std::uint16_t>(out * 16 + v);
  }
  return true;
}

bool Scanner::parse_escape(std::string& out) {
  const int c = next();
  switch (c) {
    case kEnd:
      return error(kEofString);
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      return error(kInvalidEscape);
  }
  std::uint16_t first = 0;
  if (!decode_hex_escape(first)) return false;
  if (first >= 0xdc00 && first <= 0xdfff) return error(kLoneSurrogate);
  char32_t scalar = first;
  if (first >= 0xd800 && first <= 0xdbff) {
    // A leading surrogate must be followed by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
      const int p = peek();
      if (p == kEnd) return error(kEofString);
      // Eaten before it is compared, because error counts the offending byte as consumed.
      eat();
      if (p != expected) return error(kUnexpectedEndOfHexEscape);
    }
    std::uint16_t second = 0;
    if (!decode_hex_escape(second)) return false;
    if (second < 0xdc00 || second > 0xdfff) return error(kLoneSurrogate);
    // Each half carries ten bits: d83d gives 0x3d and de00 gives 0x200, so the pair makes 0x10000
    // + 0xf400 + 0x200 = 0x1f600.
    scalar = 0x10000 + ((static_cast<char32_t>(first - 0xd800) << 10) | (second - 0xdc00));
  }
  append_utf8(scalar, out);
  return true;
}

namespace {

// Room for `more` bytes, grown by hand: a string's own growth would free the old bytes unwiped.
void make_room(std::string& buffer, std::size_t more) {
  if (buffer.capacity() - buffer.size() >= more) return;
  std::string bigger;
  // Doubling keeps repeated growth cheap, and the second term covers a long run: capacity 30, size
  // 28 and 4 more bytes reserve 60.
  bigger.reserve(std::max(buffer.capacity() * 2, buffer.size() + more));
  bigger.assign(buffer);
  // Wiped after the copy and before the swap, so bigger frees storage that has already been
  // cleared.
  wipe(buffer);
  buffer.swap(bigger);
}

// digits × 10^power when one operation on exact doubles gives it, hence correctly rounded: the
// digits below 2^53 and the power within the 22 whose tens a double holds exactly. Most numbers
// in messages are such, and from_chars is many times slower.
bool exactly(std::uint64_t digits, std::int64_t power, double& out) {
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (digits > (std::uint64_t{1} << 53) || power < -22 || power > 22) return false;
  const auto value = static_cast<double>(digits);
  // Dividing keeps both operands exact, which multiplying by 0.01 would not: 1.25 is 125 / 100.
  out = power < 0 ? value / kTens[-power] : value * kTens[power];
  return true;
}

// The most one escape appends: a character outside the Basic Multilingual Plane.
constexpr std::size_t kMaxEscapeBytes = 4;

}  // namespace

bool Scanner::parse_string(std::string_view& out) {
  const auto input = r_.input_;
  std::size_t& i = r_.index_;
  std::string& scratch = r_.scratch_;
  bool copied = false;
  bool beyond_ascii = false;  // only then can the raw bytes break the encoding
  // The opening quote has been eaten, and start marks the first byte not yet copied. Without
  // escapes the result is a view of the input itself; with one, it is a view of scratch_, good
  // until the next string with an escape. In a\nb, "a" and the newline are copied at the escape
  // and "b" at the closing quote.
  std::size_t start = i;
  for (;;) {
    for (; i < input.size() && !stops_string(input[i]); ++i) beyond_ascii |= input[i] >= 0x80;
    if (i == input.size()) return error(kEofString);
    const std::uint8_t c = input[i];
    const auto run =
        std::string_view(reinterpret_cast<const char*>(input.data()) + start, i - start);
    if (c == '"') {
      ++i;
      if (copied) {
        make_room(scratch, run.size());
        scratch.append(run);
      }
      const std::string_view text = copied ? std::string_view(scratch) : run;
      // Escapes give whole characters, so only the raw bytes can break the encoding.
      if (beyond_ascii && !is_valid_utf8(text)) return error(kInvalidCodePoint);
      out = text;
      return true;
    }
    if (c == '\\') {
      if (!copied) scratch.clear();
      // Room for the run and the escape together, so that neither append makes the string grow by
      // itself and free unwiped bytes.
      make_room(scratch, run.size() + kMaxEscapeBytes);
      scratch.append(run);
      copied = true;
      ++i;
      if (!parse_escape(scratch)) return false;
      start = i;
    } else {
      ++i;
      return error(kControlCharacter);
    }
  }
}

bool Scanner::ignore_escape() {
  const int c = next();
  switch (c) {
    case kEnd:
      return error(kEofString);
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return true;
    case 'u': {
      std::uint16_t unused = 0;
      return decode_hex_escape(unused);
    }
    default:
      return error(kInvalidEscape);
  }
}

// A skipped string's content is not checked beyond its escapes and controls.
bool Scanner::ignore_string() {
  const auto input = r_.input_;
  std::size_t& i = r_.index_;
  for (;;) {
    while (i < input.size() && !stops_string(input[i])) ++i;
    if (i == input.size()) return error(kEofString);
    // Unlike a string that is read, a skipped one reports a control character before it.
    if (input[i] < 0x20) return error(kControlCharacter);
    // Controls are ruled out above, so a byte that is not the quote is a backslash, now eaten as
    // ignore_escape expects.
    if (input[i++] == '"') return true;
    if (!ignore_escape()) return false;
  }
}

bool Scanner::parse_number(bool positive, Number& out) {
  // For a negative number the minus sign has been eaten; start steps back over it so that
  // from_chars sees the sign.
  const std::size_t start = r_.index_ - (positive ? 0 : 1);
  int c = next();
  if (c == kEnd) return error(kEofValue);
  std::uint64_t significand = 0;
  bool wide = false;  // more digits than 64 bits hold
  int integer_digits = 1;
  if (c == '0') {
    if (is_digit(peek())) return peek_error(kInvalidNumber);
  } else if (is_digit(c)) {
    significand = static_cast<std::uint64_t>(c - '0');
    for (c = peek(); is_digit(c); c = peek()) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests before multiplying, so nothing wraps: after 1844674407370955161 a 5 still fits,
      // giving the 64-bit maximum, while a 6 sets wide. From then on digits are counted but not
      // added.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) wide = true;
      if (!wide) significand = significand * 10 + digit;
      ++integer_digits;
      eat();
    }
  } else {
    return error(kInvalidNumber);
  }
  bool is_float = wide;
  bool zero = significand == 0 && !wide;  // every digit so far is 0
  int leading_zeros = 0;                  // after the point, before the first other digit
  // Every digit as one integer while 64 bits hold them, with the count of those after the point.
  std::uint64_t digits = significand;
  bool digits_exact = !wide;
  int fraction_digits = 0;
  if (peek() == '.') {
    is_float = true;
    eat();
    if (!is_digit(peek())) return peek_error(peek() == kEnd ? kEofValue : kInvalidNumber);
    for (c = peek(); is_digit(c); c = peek()) {
      if (c != '0') {
        zero = false;
      } else if (zero) {
        // Counted while every digit so far is 0: 0.005 gives 2, 1.005 gives none.
        ++leading_zeros;
      }
      // 12.50 becomes digits 1250 with 2 after the point. Once a digit does not fit, digits_exact
      // stays false and from_chars takes over.
      if (digits_exact && digits <= (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        ++fraction_digits;
      } else {
        digits_exact = false;
      }
      eat();
    }
  }
  std::int64_t exponent = 0;
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    eat();
    bool positive_exponent = true;
    if (peek() == '+') {
      eat();
    } else if (peek() == '-') {
      eat();
      positive_exponent = false;
    }
    c = next();
    if (c == kEnd) return error(kEofValue);
    if (!is_digit(c)) return error(kInvalidNumber);
    exponent = c - '0';
    for (c = peek(); is_digit(c); c = peek()) {
      eat();
      exponent = exponent * 10 + (c - '0');
      // Checked after each digit, so the 64-bit exponent itself cannot overflow however long the
      // text is.
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        // An exponent beyond 32 bits: infinity is an error, the rest is zero.
        if (!zero && positive_exponent) return error(kNumberOutOfRange);
        while (is_digit(peek())) eat();
        out = {Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
        return true;
      }
    }
    if (!positive_exponent) exponent = -exponent;
  }
  if (!is_float) {
    if (positive) {
      out = {Number::Kind::Unsigned, significand, 0, 0};
    } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
      // -0 and integers below the signed range are floats.
      out = {Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
    } else {
      // Negated while unsigned, because 2^63 has no positive signed form; it wraps to the bit
      // pattern of the lowest 64-bit integer.
      out = {Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand), 0};
    }
    return true;
  }
  // The digits after the point lower the power: 12.5e1 is 125 with power 1 - 1 = 0.
  if (double exact = 0; digits_exact && exactly(digits, exponent - fraction_digits, exact)) {
    out = {Number::Kind::Float, 0, 0, positive ? exact : -exact};
    return true;
  }
  const auto* text = reinterpret_cast<const char*>(r_.input_.data());
  double value = 0;
  const auto result = std::from_chars(text + start, text + r_.index_, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double; the power of ten of the first significant digit
    // tells which.
    const std::int64_t magnitude =
        (significand != 0 || wide ? integer_digits : -leading_zeros) + exponent;
    // 123e400 gives 3 + 400 = 403, too large and an error; 0.001e-400 gives -2 - 400 = -402, too
    // small and taken as a signed zero.
    if (magnitude > 0) return error(kNumberOutOfRange);
    value = positive ? 0.0 : -0.0;
  }
  out = {Number::Kind::Float, 0, 0, value};
  return true;
}

bool Scanner::ignore_number() {
  // Same grammar as parse_number but no value is built, so 1e999 is passed over without a range
  // error.
  int c = next();
  if (c == '0') {
    if (is_digit(peek())) return peek_error(kInvalidNumber);
  } else if (is_digit(c)) {
    while (is_digit(peek())) eat();
  } else {
    return error(kInvalidNumber);
  }
  if (peek() == '.') {
    eat();
    if (!is_digit(peek())) return peek_error(kInvalidNumber);
    while (is_digit(peek())) eat();
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    c = next();
    if (!is_digit(c)) return error(kInvalidNumber);
    while (is_digit(peek())) eat();
  }
  return true;
}

bool Scanner::parse_colon() {
  const int c = skip_space();
  if (c == ':') {
    eat();
    return true;
  }
  return peek_error(c == kEnd ? kEofObject : kExpectedColon);
}

// Without recursion and without the depth budget: a skipped value may nest to any depth.
bool Scanner::ignore_value() {
  // A stack of the brackets around the current one. enclosing is the bracket whose value comes
  // next, and frame the one whose comma or end is being looked for. For [{"a":1}], the brace
  // pushes [ and becomes frame; after 1 the } closes it, [ is popped, and ] finds the stack empty
  // and ends the value.
  std::string& open = r_.nesting_;
  open.clear();
  int enclosing = 0;
  for (;;) {
    int c = skip_space();
    int frame = 0;
    switch (c) {
      case kEnd:
        return peek_error(kEofValue);
      case 'n':
        eat();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        eat();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        eat();
        if (!parse_ident("alse")) return false;
        break;
      case '-':
        eat();
        if (!ignore_number()) return false;
        break;
      case '"':
        eat();
        if (!ignore_string()) return false;
        break;
      case '[':
      case '{':
        if (enclosing != 0) open.push_back(static_cast<char>(enclosing));
        enclosing = 0;
        eat();
        frame = c;
        break;
      default:
        if (!is_digit(c)) return peek_error(kExpectedValue);
        if (!ignore_number()) return false;
    }
    // Stays false right after an opening bracket, where an end or a first value may come but no
    // comma.
    bool accept_comma = false;
    if (frame == 0) {
      accept_comma = true;
      if (enclosing != 0) {
        frame = enclosing;
        enclosing = 0;
      } else if (!open.empty()) {
        frame = open.back();
        open.pop_back();
      } else {
        return true;
      }
    }
    for (;;) {
      c = skip_space();
      if (c == ',' && accept_comma) {
        eat();
        break;
      }
      const bool closes = (c == ']' && frame == '[') || (c == '}' && frame == '{');
      if (!closes) {
        if (c == kEnd) return peek_error(frame == '[' ? kEofList : kEofObject);
        if (accept_comma) {
          return peek_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        }
        break;
      }
      eat();
      if (open.empty()) return true;
      frame = open.back();
      open.pop_back();
      // A container that has just closed is a finished value of the one around it, so a comma may
      // follow.
      accept_comma = true;
    }
    // A key and its colon are consumed here, so the outer loop starts on a value in both kinds of
    // container.
    if (frame == '{') {
      c = skip_space();
      if (c != '"') return peek_error(c == kEnd ? kEofObject : kKeyMustBeString);
      eat();
      if (!ignore_string() || !parse_colon()) return false;
    }
    enclosing = frame;
  }
}

bool Scanner::next_element(bool& first, bool& more) {
  int c = skip_space();
  if (c == ']') {
    more = false;
    return true;
  }
  // A comma before the first value is not eaten: in [,1] it is handed on with more set, and the
  // value's own read must deal with it.
  if (c == ',' && !first) {
    eat();
    c = skip_space();
  } else if (c == kEnd) {
    return peek_error(kEofList);
  } else if (first) {
    first = false;
  } else {
    return peek_error(kExpectedListCommaOrEnd);
  }
  // The closing bracket was handled at the top, so here it can only follow a comma.
  if (c == ']') return peek_error(kTrailingComma);
  if (c == kEnd) return peek_error(kEofValue);
  more = true;
  return true;
}

bool Scanner::next_key(bool& first, bool& more, std::string_view& key) {
  int c = skip_space();
  if (c == '}') {
    // The brace is left unread for end_map, which close_map calls.
    more = false;
    return true;
  }
  if (c == ',' && !first) {
    eat();
    c = skip_space();
  } else if (c == kEnd) {
    return peek_error(kEofObject);
  } else if (first) {
    first = false;
  } else {
    return peek_error(kExpectedObjectCommaOrEnd);
  }
  if (c == '"') {
    eat();
    more = true;
    return parse_string(key);
  }
  if (c == '}') return peek_error(kTrailingComma);
  return peek_error(c == kEnd ? kEofValue : kKeyMustBeString);
}

bool Scanner::end_seq() {
  const int c = skip_space();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    // The comma is eaten to see what follows: [1,] is a trailing comma, while a further value
    // counts as trailing characters.
    return peek_error(skip_space() == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return peek_error(c == kEnd ? kEofList : kTrailingCharacters);
}

bool Scanner::end_map() {
  const int c = skip_space();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return peek_error(kTrailingComma);
  return peek_error(c == kEnd ? kEofObject : kTrailingCharacters);
}

// The frame closes whatever happened inside it, and only then is an error without a place given
// the current one.
bool Scanner::close_seq(bool ok) {
  leave();
  const bool ended = end_seq();
  // fix runs after end_seq, so an unplaced error lands past a bracket that was eaten, and it
  // stands first so that a false ok cannot skip it.
  return fix() && ok && ended;
}

bool Scanner::close_map(bool ok) {
  leave();
  const bool ended = end_map();
  return fix() && ok && ended;
}

bool Scanner::invalid_type(std::string_view expected) {
  Found f;
  // The cursor must be on the value's first byte. Scalars are read in full so the message can name
  // them and the place falls after them; a malformed one reports its own syntax error instead.
  switch (const int c = peek()) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      break;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      f.kind = Found::Kind::Bool;
      f.boolean = true;
      break;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      f.kind = Found::Kind::Bool;
      break;
    case '"': {
      eat();
      if (!parse_string(f.text)) return false;
      f.kind = Found::Kind::String;
      break;
    }
    case '[':
      // Containers are named by their bracket alone, which stays unread, so the place falls before
      // it.
      f.kind = Found::Kind::Seq;
      break;
    case '{':
      f.kind = Found::Kind::Map;
      break;
    default: {
      if (c != '-' && !is_digit(c)) return peek_error(kExpectedValue);
      if (c == '-') eat();
      Number n;
      if (!parse_number(c != '-', n)) return false;
      f = found(n);
    }
  }
  fail(detail::invalid_type(f, expected));
  // Placed now, before an enclosing close can move the cursor on.
  return fix();
}

}  // namespace tsl::json

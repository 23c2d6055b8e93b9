#pragma once
// The byte-level reading under Reader: white space, literals, strings, numbers, skipping values,
// and where an error stands. The steps and the places they report mirror serde_json's reader, so
// that every message carries the line and column that reader gives.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/error_texts.h"
#include "json/reader.h"

namespace tsl::json::detail {

// A number as JSON gives it: an integer stays exact when 64 bits hold it; a fraction, an
// exponent, -0 or a wider integer make it a float.
struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};
Found found(const Number& number);

}  // namespace tsl::json::detail

namespace tsl::json {

class Scanner {
 public:
  static constexpr int kEnd = -1;

  explicit Scanner(Reader& reader) : r_(reader) {}

  int peek() const { return r_.index_ < r_.input_.size() ? r_.input_[r_.index_] : kEnd; }
  void eat() { ++r_.index_; }
  int next() { return r_.index_ < r_.input_.size() ? r_.input_[r_.index_++] : kEnd; }
  // Consumes space, tab, line feed and carriage return; answers the next byte or kEnd.
  int skip_space() {
    for (;;) {
      const int c = peek();
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      eat();
    }
  }

  // Each of these records an error unless one is already recorded (an error met while a frame
  // closes after a failure is dropped) and answers false.
  bool error(std::string_view message);       // stands at the last byte consumed
  bool peek_error(std::string_view message);  // stands at the byte looked at
  bool fail(std::string message);             // stands where `fix` places it
  // Gives an error without a place the current one; answers whether the reading still holds.
  bool fix();

  // Opening an array or object: one level of the depth budget, before its bracket is consumed.
  bool enter();
  void leave() { ++r_.remaining_depth_; }

  bool parse_ident(std::string_view rest);
  // After the opening quote: the text, escapes decoded, valid UTF-8; it lives until the next
  // string is read.
  bool parse_string(std::string_view& out);
  // After a leading "-" (when not positive) has been consumed.
  bool parse_number(bool positive, detail::Number& out);
  bool parse_colon();
  // A well-formed value of any depth, nothing kept.
  bool ignore_value();

  // The element and member steps of an open array or object.
  bool next_element(bool& first, bool& more);
  bool next_key(bool& first, bool& more, std::string_view& key);
  // Closing an array or object; an earlier failure (`ok` false) stays the error.
  bool close_seq(bool ok);
  bool close_map(bool ok);

  // What stands at the current place, described for "invalid type: {}, expected {}".
  bool invalid_type(std::string_view expected);

 private:
  bool record(std::string_view message, std::size_t index);
  bool ignore_string();
  bool ignore_escape();
  bool decode_hex_escape(std::uint16_t& out);
  bool parse_escape(std::string& out);
  bool ignore_number();
  bool end_seq();
  bool end_map();

  Reader& r_;
};

}  // namespace tsl::json

#pragma once
// The compact JSON writer: no white space anywhere, members in the order they are written.
#include <cstdint>
#include <string>
#include <string_view>

namespace tsl::json {

class Value;

// Appends to a text; writing cannot fail.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void null();
  void boolean(bool b);
  void number(std::uint64_t n);
  void number(std::int64_t n);
  // The shortest digits that read back exactly: 1.0, 0.1, 1e22; null when not finite.
  void number(double f);
  void string(std::string_view text);
  // Objects with their members in name order.
  void value(const Value& value);

  void begin_array();
  void end_array();
  void begin_object();
  void end_object();
  // A member's name; its value follows.
  void key(std::string_view name);

 private:
  void separate();

  std::string& out_;
  bool comma_ = false;  // a value was written at this level, so the next one needs a comma
};

// Appends a JSON string. Escaped: the quotation mark and backslash, \b \t \n \f \r, and every
// other character below 0x20 as \u00 with two lower-case hex digits; nothing else.
void append_string(std::string_view text, std::string& out);

}  // namespace tsl::json

/*
 * Turns a double into decimal text by first splitting it into its shortest digits and the place of
 * the decimal point, then laying these out. Both public functions take the sign from the sign bit,
 * so that -0.0 keeps its minus, and answer zero before the split, which needs a non-zero
 * magnitude. They differ in layout: one pads with zeros whatever the size, the other turns to an
 * exponent outside a middle range.
 */
#include "json/float_text.h"

#include <charconv>
#include <cmath>

namespace tsl::json::detail {

namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and the power of ten of the
// first one: value = 0.d1d2d3… × 10^point.
struct Decimal {
  char digits[24];
  int length = 0;
  int point = 0;
};

Decimal shortest(double magnitude) {
  char text[40];
  const auto end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  // d[.ddd]e±xx
  Decimal d;
  const char* p = text;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.length++] = *p;
  }
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over. 1.5e-07 gives exponent -7
  // and so point -6.
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  d.point = exponent + 1;
  return d;
}

void append_zeros(int count, std::string& out) {
  if (count > 0) out.append(static_cast<std::size_t>(count), '0');
}

void append_digits(const Decimal& d, std::string& out) { out.append(d.digits, d.length); }

}  // namespace

std::string display_float(double value) {
  std::string out;
  if (std::signbit(value)) out += '-';
  if (value == 0) {
    out += "0.0";
    return out;
  }
  const Decimal d = shortest(std::fabs(value));
  if (d.point <= 0) {
    out += "0.";
    append_zeros(-d.point, out);
    append_digits(d, out);
  } else if (d.point >= d.length) {
    append_digits(d, out);
    append_zeros(d.point - d.length, out);
    out += ".0";
  } else {
    out.append(d.digits, static_cast<std::size_t>(d.point));
    out += '.';
    out.append(d.digits + d.point, static_cast<std::size_t>(d.length - d.point));
  }
  return out;
}

void append_float(double value, std::string& out) {
  if (std::signbit(value)) out += '-';
  if (value == 0) {
    out += "0.0";
    return;
  }
  const Decimal d = shortest(std::fabs(value));
  const int k = d.point - d.length;  // value = digits × 10^k
  // 1500 has digits 15 and point 4, so k is 2 and two zeros follow the digits.
  if (k >= 0 && d.point <= 16) {
    append_digits(d, out);
    append_zeros(k, out);
    out += ".0";
  } else if (d.point > 0 && d.point <= 16) {
    out.append(d.digits, static_cast<std::size_t>(d.point));
    out += '.';
    out.append(d.digits + d.point, static_cast<std::size_t>(d.length - d.point));
  } else if (d.point > -5 && d.point <= 0) {
    out += "0.";
    append_zeros(-d.point, out);
    append_digits(d, out);
  } else {
    out += d.digits[0];
    if (d.length > 1) {
      out += '.';
      out.append(d.digits + 1, static_cast<std::size_t>(d.length - 1));
    }
    out += 'e';
    char exponent[8];
    // The point stands before the first digit but the exponent counts from after it, hence one
    // less.
    const auto end = std::to_chars(exponent, exponent + sizeof exponent, d.point - 1).ptr;
    out.append(exponent, end);
  }
}

}  // namespace tsl::json::detail

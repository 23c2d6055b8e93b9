#pragma once
// Floating-point numbers as text: the form error texts show them in and the form the writer uses.
#include <string>

namespace tsl::json::detail {

// Shortest digits that read back exactly, in plain decimal notation and never with an exponent,
// ".0" added to a whole number: 1.0, -0.0, 0.0000001, 100000000000000000000.0.
std::string display_float(double value);

// Shortest digits that read back exactly; an exponent once the number has more than 16 digits
// before the point or is below 1e-5: 1.0, 0.1, 1e22, 1.5e-7.
void append_float(double value, std::string& out);

}  // namespace tsl::json::detail

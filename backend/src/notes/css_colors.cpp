/*
 * Decides whether a text is a single CSS colour by matching it against a closed set of forms. The
 * text is limited in length and lowercased once, and the helpers rely on that lower case. It is
 * then tried as a hex colour, as a named colour and as a function call, whose inside is_arguments
 * splits into tokens for is_component to judge. What fits none of these is refused.
 */
#include "notes/css_colors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tsl::notes {
namespace {

// The named colours of CSS Color Level 4, sorted, with the two keywords that also draw.
constexpr std::array<std::string_view, 150> kNamedColors = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond",
    "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral",
    "cornflowerblue", "cornsilk", "crimson", "currentcolor", "cyan", "darkblue", "darkcyan", "darkgoldenrod",
    "darkgray", "darkgreen", "darkgrey", "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange",
    "darkorchid", "darkred", "darksalmon", "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey",
    "darkturquoise", "darkviolet", "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick",
    "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green",
    "greenyellow", "grey", "honeydew", "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender",
    "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral", "lightcyan",
    "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink", "lightsalmon",
    "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue", "lightyellow",
    "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid",
    "mediumpurple", "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
    "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace",
    "olive", "olivedrab", "orange", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise",
    "palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple", "rebeccapurple",
    "red", "rosybrown", "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna",
    "silver", "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen", "steelblue", "tan",
    "teal", "thistle", "tomato", "transparent", "turquoise", "violet", "wheat", "white", "whitesmoke", "yellow",
    "yellowgreen",
};
// The lookup below is a binary search, which would miss names in an unsorted list; a name added
// out of order stops the build here.
static_assert(std::ranges::is_sorted(kNamedColors));

// Longer than any named colour or any functional form a picker writes.
constexpr std::size_t kMaxColorChars = 64;

// The opening parenthesis belongs to each entry, so "rgba(" does not match "rgb(" and at most one
// entry fits a text, whatever their order.
constexpr std::array<std::string_view, 4> kFunctions = {"rgb(", "rgba(", "hsl(", "hsla("};
constexpr std::array<std::string_view, 6> kUnits = {"", "%", "deg", "grad", "rad", "turn"};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Capital letters are missing on purpose: the text has been lowercased before its digits are
// tested.
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// A number with an optional sign, fraction and exponent, then one of kUnits; or "none".
bool is_component(std::string_view token) {
  if (token == "none") return true;
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  std::size_t digits = 0;
  for (; pos < token.size() && is_digit(token[pos]); ++pos) ++digits;
  if (pos < token.size() && token[pos] == '.') {
    for (++pos; pos < token.size() && is_digit(token[pos]); ++pos) ++digits;
  }
  // Digits on both sides of the point count together, so ".5" has one and passes, while "." or a
  // lone sign has none.
  if (digits == 0) return false;
  // An "e" opens an exponent only before a digit or "-"; otherwise it is left for the unit test.
  if (pos + 1 < token.size() && token[pos] == 'e' && (is_digit(token[pos + 1]) || token[pos + 1] == '-')) {
    pos += token[pos + 1] == '-' ? 2 : 1;
    const std::size_t start = pos;
    while (pos < token.size() && is_digit(token[pos])) ++pos;
    // An exponent needs digits of its own: "1e-" ends here.
    if (pos == start) return false;
  }
  // What is left must be a unit as a whole. For "-1.5e2%" the sign, "1.5" and "e2" are consumed
  // and "%" remains, which is listed; for "5px" the rest is "px", which is not.
  return std::ranges::find(kUnits, token.substr(pos)) != kUnits.end();
}

// Three or four components; commas between all or none of them, and at most one "/" before the
// last.
bool is_arguments(std::string_view text) {
  std::size_t components = 0;
  std::size_t commas = 0;
  std::size_t slashes = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ') {
      ++pos;
    } else if (c == ',' || c == '/') {
      // A separator cannot come before the first component.
      if (components == 0) return false;
      ++(c == ',' ? commas : slashes);
      ++pos;
    } else {
      const std::size_t end = text.find_first_of(" ,/", pos);
      // For the last token `end` is npos; the length is then far too large and substr cuts it to
      // the end of the text.
      if (!is_component(text.substr(pos, end - pos))) return false;
      // After a slash only the fourth component may follow: "1 2 3 / 0.5" passes, but "1 / 2 3 4"
      // fails at the 2, when one component has been counted.
      if (slashes == 1 && components != 3) return false;
      ++components;
      pos = end == std::string_view::npos ? text.size() : end;
    }
  }
  // Also refuses a slash with nothing after three components, as in "1 2 3 /".
  if (components < 3 || components > 4 || slashes > 1 || (slashes == 1 && components != 4)) return false;
  // "1, 2, 3" has two commas for three components and passes; "1, 2 3" has one and is refused.
  // Commas and a slash do not mix.
  return commas == 0 || (slashes == 0 && commas == components - 1);
}

}  // namespace

bool is_css_color(std::string_view text) {
  // Comes before the copy, so an overlong text costs neither an allocation nor a scan.
  if (text.size() > kMaxColorChars) return false;
  const std::string color = lower(text);
  const std::string_view view = color;
  if (view.starts_with('#')) {
    const std::string_view digits = view.substr(1);
    const std::size_t n = digits.size();
    return (n == 3 || n == 4 || n == 6 || n == 8) && std::ranges::all_of(digits, is_hex);
  }
  if (std::ranges::binary_search(kNamedColors, view)) return true;
  for (const std::string_view function : kFunctions) {
    if (view.starts_with(function) && view.ends_with(')')) {
      // Strips the name and the closing parenthesis: "rgb(1,2,3)" has 10 characters, and 10 - 4 -
      // 1 leaves the five of "1,2,3". The subtraction cannot wrap, as both ends have matched and
      // do not overlap.
      return is_arguments(view.substr(function.size(), view.size() - function.size() - 1));
    }
  }
  return false;
}

}  // namespace tsl::notes

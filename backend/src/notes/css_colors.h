#pragma once
// Whether a text is a colour the page can draw: a tag's or note's colour reaches the page inside a
// style, so only what a style reads as one colour is taken, never anything that could end it.
#include <string_view>

namespace tsl::notes {

// "#" and 3, 4, 6 or 8 hex digits; a CSS named colour, "transparent" or "currentcolor" in any
// case; or rgb(), rgba(), hsl() or hsla() of three or four numbers (each perhaps with "%" or an
// angle unit, or "none"), separated by commas, spaces or one "/".
bool is_css_color(std::string_view text);

}  // namespace tsl::notes

// The QR code of a text through Nayuki's encoder, written as SVG without white space.
#include "sync/pairing/qr_svg.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <qrcodegen.hpp>

namespace tsl::sync {

Result<std::string> qr_svg(std::string_view text) {
  using qrcodegen::QrCode;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::optional<QrCode> code;
  try {
    // Boosts the level within the version and picks the mask itself.
    code.emplace(QrCode::encodeBinary(bytes, QrCode::Ecc::MEDIUM));
  } catch (const std::exception& e) {
    return fail("could not encode a QR code: {}", e.what());
  }
  const int size = code->getSize();
  const int view = size + 2;
  std::string svg = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {} {}" shape-rendering="crispEdges"><path d=")",
      view, view);
  bool first = true;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!code->getModule(x, y)) continue;
      if (!first) svg.push_back(' ');
      first = false;
      fmt::format_to(std::back_inserter(svg), "M{},{}h1v1h-1z", x + 1, y + 1);
    }
  }
  svg += R"("/></svg>)";
  return svg;
}

}  // namespace tsl::sync

#pragma once
// The pairing link as a QR code in SVG text, drawn by us from the encoder's modules: one path of
// unit squares in a viewBox with a quiet zone of one module; the page styles it.
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::sync {

// Byte mode, level M raised while the version stays the same, the smallest version, the mask
// chosen by the encoder; "could not encode a QR code: {}" with the encoder's reason.
Result<std::string> qr_svg(std::string_view text);

}  // namespace tsl::sync

/*
 * Checks the SVG text that qr_svg draws, first as a string and then as a picture. The string tests
 * fix its exact opening, its ending, its white space and the refusal of oversized text. The last
 * test passes real pairing links through two command-line programs, one drawing a PNG and one
 * decoding it, and is skipped where either is absent.
 */
#include "sync/pairing/qr_svg.h"

#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/command_output.h"
#include "support/temp_dir.h"
#include "sync/pairing/pairing_link.h"

namespace tsl::sync {
namespace {

TEST(QrSvg, DrawsEveryDarkModuleAsOneSquareInsideAQuietZone) {
  // 25 bytes fit version 2 at level M: 25 modules a side, 27 with the quiet zone.
  auto svg = qr_svg("abcdefghijklmnopqrstuvwxy");
  ASSERT_TRUE(svg) << svg.error();
  // The margin is one module, so the 25 modules start at 1,1 and the side is 1 + 25 + 1 = 27. The
  // first squares belong to the dark edge of the corner's finder pattern.
  EXPECT_TRUE(svg->starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 27 27" )"
                               R"(shape-rendering="crispEdges"><path d="M1,1h1v1h-1z M2,1h1v1h-1z )"))
      << *svg;
  EXPECT_TRUE(svg->ends_with(R"(h1v1h-1z"/></svg>)")) << *svg;
  EXPECT_EQ(svg->find_first_of("\n\t"), std::string::npos);
  EXPECT_EQ(svg->find("  "), std::string::npos);
}

TEST(QrSvg, RefusesATextTooLongForTheLargestVersion) {
  // The largest QR version holds at most 2953 bytes, even at the lowest correction level.
  auto svg = qr_svg(std::string(3000, 'x'));
  ASSERT_FALSE(svg);
  EXPECT_TRUE(svg.error().starts_with("could not encode a QR code: ")) << svg.error();
}

bool readers_ready() {
  return std::system("command -v rsvg-convert >/dev/null && command -v zbarimg >/dev/null") == 0;
}

TEST(QrSvg, IsReadBackToTheExactLinkByAnIndependentRasteriserAndDecoder) {
  if (!readers_ready()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) and zbarimg (zbar-tools) are needed";
  testing::TempDir dir;
  for (const std::string& link : {pairing_link("192.168.1.24", 51413, "004217"),
                                 pairing_link("10.255.255.254", 1, "999999")}) {
    SCOPED_TRACE(link);
    auto svg = qr_svg(link);
    ASSERT_TRUE(svg) << svg.error();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program reads it.
    std::ofstream(dir / "code.svg") << *svg;
    auto drawn = testing::command_output(fmt::format(
        "rsvg-convert --background-color=white --zoom=8 '{}' -o '{}'", (dir / "code.svg").string(),
        (dir / "code.png").string()));
    ASSERT_TRUE(drawn) << drawn.error();
    auto read = testing::command_output(fmt::format("zbarimg --quiet --raw '{}'", (dir / "code.png").string()));
    ASSERT_TRUE(read) << read.error();
    // zbarimg ends each decoded text with a newline.
    EXPECT_EQ(*read, link + "\n");
  }
}

}  // namespace
}  // namespace tsl::sync

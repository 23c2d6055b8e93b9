/*
 * Checks the base64 encoder and the strict decoder against each other, against published vectors
 * and against a table of refused texts with their exact error messages. Accepted texts run both
 * ways: the bytes must encode to the text and the text must decode to the bytes. The last two
 * tests build their own input, first by length and byte value, then from pairs of symbols in two
 * padded endings. The two vector tests skip when the vector file cannot be read; the others need
 * no file.
 */
#include "base/base64.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace tsl {
namespace {

// A text that fails to decode is recorded as a failure here and answered with no bytes, so a
// caller can compare at once and still cannot pass, even when it expected no bytes.
std::vector<std::uint8_t> decoded(std::string_view text) {
  auto bytes = base64_decode(text);
  if (!bytes) {
    ADD_FAILURE() << "decoding \"" << text << "\" failed: " << bytes.error();
    return {};
  }
  return {bytes->view().begin(), bytes->view().end()};
}

TEST(Base64, PublishedVectorsEncodeAndDecode) {
  auto file = vectors::read_vector_file("base64.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  int checked = 0;
  for (auto entry : vectors::array_member(*file, "valid")) {
    auto bytes = vectors::text_bytes(vectors::string_member(entry, "input_text").value());
    auto text = vectors::string_member(entry, "encoded").value();
    SCOPED_TRACE(text);
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(decoded(text), bytes);
    ++checked;
  }
  for (auto entry : vectors::array_member(*file, "valid_section_9")) {
    auto bytes = vectors::hex_bytes(vectors::string_member(entry, "input").value());
    auto text = vectors::string_member(entry, "encoded").value();
    SCOPED_TRACE(text);
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(decoded(text), bytes);
    ++checked;
  }
  // Guards against loops that ran over too few entries: an empty array would otherwise pass with
  // nothing compared.
  EXPECT_EQ(checked, 10);
}

TEST(Base64, PublishedInvalidInputsAreRefused) {
  auto file = vectors::read_vector_file("base64.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  auto invalid = vectors::array_member(*file, "invalid_for_strict_decoder");
  EXPECT_EQ(invalid.size(), 21u);
  for (auto entry : invalid) {
    auto text = vectors::string_member(entry, "encoded").value();
    SCOPED_TRACE(vectors::string_member(entry, "reason").value());
    EXPECT_FALSE(base64_decode(text).has_value());
  }
}

struct BadText {
  std::string_view text;
  std::string_view error;
};

TEST(Base64, NamesWhatIsWrongWithARefusedText) {
  using namespace std::string_view_literals;
  // The text with a zero byte needs the sv suffix: from a plain literal the view would stop at the
  // zero and hold only AAAA, which decodes. As for unused bits, R is symbol 17, binary 010001, and
  // AR== needs just its top two bits for its one byte, so the set low bit refuses it.
  const BadText cases[] = {
      // Outside the alphabet, anywhere; the byte in decimal, then its offset.
      {"AAAAAAA*AAAA", "Invalid symbol 42, offset 7."},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.AAAAAA", "Invalid symbol 46, offset 33."},
      {"AA-_", "Invalid symbol 45, offset 2."},
      {"AB\n", "Invalid symbol 10, offset 2."},
      {"AAAA\0AAA"sv, "Invalid symbol 0, offset 4."},
      // A stray last character that leaves one symbol over is named first, even after another.
      {"AAAA\n", "Invalid symbol 10, offset 4."},
      {"!AAA\n", "Invalid symbol 10, offset 4."},
      {"AAA\xc3\xa9", "Invalid symbol 169, offset 4."},
      // Padding out of place is an invalid symbol at the first "=" that cannot be there.
      {"====", "Invalid symbol 61, offset 0."},
      {"A===", "Invalid symbol 61, offset 1."},
      {"AAAA=", "Invalid symbol 61, offset 4."},
      {"AA===", "Invalid symbol 61, offset 2."},
      {"AA=A", "Invalid symbol 61, offset 2."},
      {"AA==AA==", "Invalid symbol 61, offset 2."},
      // One symbol over: the length counts up to and including it.
      {"A", "Invalid input length: 1"},
      {"AAAAB", "Invalid input length: 5"},
      {"AAAAAAAAB", "Invalid input length: 9"},
      // Missing or short padding.
      {"AA", "Invalid padding"},
      {"AAA", "Invalid padding"},
      {"AA=", "Invalid padding"},
      {"AAAAAA", "Invalid padding"},
      // Unused bits of the last symbol set: not the one canonical text.
      {"AR==", "Invalid last symbol 82, offset 1."},
      {"AAB=", "Invalid last symbol 66, offset 2."},
      {"AAAA/x==", "Invalid last symbol 120, offset 5."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto bytes = base64_decode(c.text);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), c.error);
  }
}

TEST(Base64, EveryLengthAndByteValueRoundTrips) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(length);
    std::string text = base64_encode(bytes);
    // Four characters for three bytes, rounded up: length 1 gives 3 / 3 * 4 = 4, length 4 gives 6
    // / 3 * 4 = 8.
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(decoded(text), bytes);
    // Grows the input after the checks, so bytes holds exactly length bytes at the top of the
    // loop. 167 is odd, so the low eight bits take 256 different values before they repeat: 13,
    // 180, 91 and on.
    bytes.push_back(static_cast<std::uint8_t>(length * 167 + 13));
  }
  std::vector<std::uint8_t> all(256);
  for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
  EXPECT_EQ(decoded(base64_encode(all)), all);
}

// Exhaustive over the tails that carry spare bits: exactly the canonical ones decode, so no two
// texts give the same bytes.
TEST(Base64, OnlyCanonicalTailsDecode) {
  std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int one_byte = 0;
  int two_bytes = 0;
  for (char first : alphabet) {
    for (char second : alphabet) {
      std::string text{first, second, '=', '='};
      if (auto bytes = base64_decode(text)) {
        ++one_byte;
        EXPECT_EQ(base64_encode(bytes->view()), text);
      }
      std::string longer{'Q', first, second, '='};
      if (auto bytes = base64_decode(longer)) {
        ++two_bytes;
        EXPECT_EQ(base64_encode(bytes->view()), longer);
      }
    }
  }
  // One byte leaves four spare bits in the second symbol, so 4 of its 64 values are canonical: 64
  // * 4 = 256, one text per byte value.
  EXPECT_EQ(one_byte, 256);
  // Q fixes the first six of the 16 bits, and the last symbol has two spare bits, so 16 of its
  // values remain for each middle symbol.
  EXPECT_EQ(two_bytes, 64 * 16);
}

}  // namespace
}  // namespace tsl

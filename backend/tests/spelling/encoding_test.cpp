#include "spelling/encoding.h"

#include <gtest/gtest.h>

namespace tsl::spelling {
namespace {

TEST(AffDeclaredEncoding, TakesTheFirstSetLineInCapitals) {
  struct Case {
    std::string_view aff;
    std::string_view encoding;
  };
  const Case cases[] = {
      {"SET UTF-8\nTRY abc\n", "UTF-8"},
      {"# comment\r\n  SET iso8859-1  \r\nSET KOI8-R\n", "ISO8859-1"},
      {"SET utf-8\n", "UTF-8"},
      {"SET koi8-r\n", "KOI8-R"},
      {"TRY abc\nset ISO8859-1\nSETISO8859-1\n", "UTF-8"},  // only "SET " in capitals counts
      {"", "UTF-8"},
      // A byte-order mark hides a SET line that comes first.
      {"\xEF\xBB\xBFSET ISO8859-1\n", "UTF-8"},
      // The detection is lenient: bytes that are not UTF-8 do not stop it.
      {"# caf\xE9\nSET ISO8859-1\n", "ISO8859-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aff);
    EXPECT_EQ(aff_declared_encoding(c.aff), c.encoding);
  }
}

TEST(RewriteAffSetUtf8, ReplacesOnlyTheFirstSetLineAndEndsWithALineFeed) {
  struct Case {
    std::string_view text;
    std::string_view stored;
  };
  const Case cases[] = {
      {"SET ISO8859-1\nTRY e", "SET UTF-8\nTRY e\n"},
      {"TRY e\n  SET ISO8859-1 # old\nSET KOI8-R\n", "TRY e\nSET UTF-8\nSET KOI8-R\n\n"},
      {"TRY e\n", "SET UTF-8\nTRY e\n\n"},
      {"", "SET UTF-8\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rewrite_aff_set_utf8(c.text), c.stored);
  }
}

TEST(ConvertDicEncoding, GivesUtf8WithLineFeedsOrTheRefusal) {
  const std::filesystem::path path = "/picked/x.dic";
  EXPECT_EQ(*convert_dic_encoding("2\r\ncaf\xE9\r\nr\xE9sum\xE9\r", "ISO8859-1", path), "2\ncaf\u00e9\nr\u00e9sum\u00e9\r");
  EXPECT_EQ(*convert_dic_encoding("\xE9", "LATIN1", path), "\u00e9");
  EXPECT_EQ(*convert_dic_encoding("\xE9", "ISO-8859-1", path), "\u00e9");
  EXPECT_EQ(*convert_dic_encoding("\xEF\xBB\xBF" "1\r\nna\u00efve\n", "UTF8", path), "1\nna\u00efve\n");
  // The mark is dropped whatever the encoding, before a Latin-1 conversion could mangle it.
  EXPECT_EQ(*convert_dic_encoding("\xEF\xBB\xBFSET", "ISO8859-1", path), "SET");
  EXPECT_EQ(convert_dic_encoding("caf\xE9", "UTF-8", path).error(), "/picked/x.dic says UTF-8 but isn't");
  EXPECT_EQ(convert_dic_encoding("abc", "KOI8-R", path).error(),
            "/picked/x.dic is in KOI8-R; only UTF-8 and ISO8859-1 dictionaries can be added \u2014 convert it to "
            "UTF-8 first");
}

}  // namespace
}  // namespace tsl::spelling

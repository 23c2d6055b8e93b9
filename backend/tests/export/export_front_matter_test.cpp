/*
 * Checks the YAML block written at the head of each exported file, and the body that follows it.
 * One table of texts serves two purposes: its expected spellings are compared byte for byte, and
 * the same texts are later written to real files as titles and tags and read back by PyYAML. The
 * first check pins the exact form, the second shows that the form means the original text to a
 * separate reader.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "export/export_front_matter.h"
#include "json/writer.h"

namespace tsl::export_ {
namespace {

struct ScalarCase {
  std::string text;
  std::string written;
};

// Quoting goes further than YAML strictly needs: "2nd draft" is quoted for its leading digit and
// "a:b" for its colon, while "-x" and "e5" stay plain. Inside quotes a line feed becomes \n and
// U+0085 becomes \x85, but a tab stays a tab.
const ScalarCase kScalars[] = {
    {"Plan", "Plan"},
    {"Plan for 2024", "Plan for 2024"},
    {"-x", "-x"},
    {"y", "y"},
    {"e5", "e5"},
    {"Caf\xc3\xa9 notes", "Caf\xc3\xa9 notes"},
    {"", "\"\""},
    {" Plan", "\" Plan\""},
    {"Plan ", "\"Plan \""},
    {"Plan\xc2\xa0", "\"Plan\xc2\xa0\""},
    {"a: b", "\"a: b\""},
    {"a:b", "\"a:b\""},
    {"C# notes", "\"C# notes\""},
    {"50%", "\"50%\""},
    {"it's", "\"it's\""},
    {"[x]", "\"[x]\""},
    {"{x}", "\"{x}\""},
    {"a|b", "\"a|b\""},
    {"a, b", "\"a, b\""},
    {"@home", "\"@home\""},
    {"`code`", "\"`code`\""},
    {"!important", "\"!important\""},
    {"&anchor", "\"&anchor\""},
    {"*star", "\"*star\""},
    {"> quote", "\"> quote\""},
    {"1984", "\"1984\""},
    {"2nd draft", "\"2nd draft\""},
    {"-5", "\"-5\""},
    {"+1.5e3", "\"+1.5e3\""},
    {".5", "\".5\""},
    {"-inf", "\"-inf\""},
    {"Infinity", "\"Infinity\""},
    {"NaN", "\"NaN\""},
    {"yes", "\"yes\""},
    {"No", "\"No\""},
    {"ON", "\"ON\""},
    {"off", "\"off\""},
    {"TRUE", "\"TRUE\""},
    {"false", "\"false\""},
    {"null", "\"null\""},
    {"~", "\"~\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"C:\\dir", "\"C:\\\\dir\""},
    {"back\\slash", "back\\slash"},  // plain YAML takes a backslash as it is
    // A line break would end the value, and "---" after it the whole block.
    {"a\nb", "\"a\\nb\""},
    {"Plan\n---\nevil", "\"Plan\\n---\\nevil\""},
    {"a\r\nb", "\"a\\r\\nb\""},
    // What YAML readers refuse or read as something else.
    {"- x", "\"- x\""},
    {"-", "\"-\""},
    {"? x", "\"? x\""},
    {"<<", "\"<<\""},
    {"=", "\"=\""},
    {".inf", "\".inf\""},
    {"-.INF", "\"-.INF\""},
    {".NaN", "\".NaN\""},
    {"a\tb", "\"a\tb\""},
    {"bell\x07", "\"bell\\x07\""},
    {"\xc2\x85", "\"\\x85\""},
};

TEST(FrontMatterScalar, QuotesWhatWouldReadAsSomethingElse) {
  for (const auto& c : kScalars) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(front_matter_scalar(c.text), c.written);
  }
}

// Without tags the whole tags line is left out. The body "\n\nBody\n" loses its outer line feeds
// and follows after one blank line; an empty body leaves just that blank line.
TEST(ExportFileContent, FrontMatterThenTheBodyWithoutLeadingOrTrailingLineFeeds) {
  const std::vector<std::string> none;
  const std::vector<std::string> tags = {"Home", "2024", "a b"};
  EXPECT_EQ(export_file_content({"Plan", none, "2024-05-01T10:00:00Z", "2024-05-02T11:00:00Z", "\n\nBody\n"}),
            "---\ntitle: Plan\ncreated: 2024-05-01T10:00:00Z\nupdated: 2024-05-02T11:00:00Z\n---\n\nBody");
  EXPECT_EQ(export_file_content({"yes", tags, "c", "u", ""}),
            "---\ntitle: \"yes\"\ntags: [Home, \"2024\", a b]\ncreated: c\nupdated: u\n---\n\n");
}

// PyYAML reads every case back as the very text, titles and tags alike.
TEST(ExportFileContent, ReadsBackThroughAnIndependentYamlReader) {
  // The status is also nonzero when Python itself is missing, so one probe covers both needs.
  if (std::system("/usr/bin/python3 -c 'import yaml' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "/usr/bin/python3 with python3-yaml is needed for this check";
  }
  tsl::testing::TempDir dir;
  std::string files;
  int n = 0;
  for (const auto& c : kScalars) {
    // The empty text is tested as a title only; its tag is replaced by "tag".
    const std::vector<std::string> tags = {c.text.empty() ? "tag" : c.text, "plain"};
    const auto path = dir / fmt::format("case-{}.md", n++);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // reader starts. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << export_file_content({c.text, tags, "c", "u", "Body"});
    std::ofstream expected(path.string() + ".expected", std::ios::binary);
    // One JSON string per line, title first and then the two tags. The escapes keep a text such as
    // "a\nb" on a single line.
    for (const auto& text : {c.text, tags[0], tags[1]}) {
      std::string line;
      json::append_string(text, line);
      expected << line << '\n';
    }
    files += " '" + path.string() + "'";
  }
  // Error output is merged into the pipe, so a Python failure shows up in the comparison below.
  // The -B option stops Python from writing bytecode files.
  const std::string command =
      "/usr/bin/python3 -B '" TSL_TESTS_DIR "/export/front_matter_reader.py'" + files + " 2>&1";
  // Closes the pipe on every way out; the deleter is not run for a null pointer, so a failed popen
  // just ends at the assertion.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) out.append(chunk, got);
  // Silence is success: anything the reader prints appears here as the failure text.
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace tsl::export_

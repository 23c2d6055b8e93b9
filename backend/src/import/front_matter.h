#pragma once
// The front matter of an imported note: a small subset of YAML between "---" lines, read line by
// line into keys with their values. Plain values, inline lists ("[a, b]"), block lists ("- a"
// under an empty key) and the block scalars ">", ">-", "|" and "|-" that exports write for long
// titles; nothing else of YAML (no nesting, escapes or trailing comments).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::import_ {

struct FrontMatterEntry {
  std::string key;  // as written, trimmed
  std::vector<std::string> values;

  bool operator==(const FrontMatterEntry&) const = default;
};

// The entries in file order; a key written twice gives two entries.
struct FrontMatter {
  std::vector<FrontMatterEntry> entries;

  bool operator==(const FrontMatter&) const = default;
};

struct SplitNote {
  std::optional<FrontMatter> front_matter;  // present (maybe empty) when the text opens a closed block
  std::string body;
};

// The text (line ends already LF) as its front matter and the body after it; one empty line right
// after the block is dropped.
SplitNote split_front_matter(std::string_view text);

// The values of the first entry whose key equals `name` ignoring ASCII case; null for none.
const std::vector<std::string>* front_matter_lookup(const FrontMatter& front_matter, std::string_view name);
// "tags" and then "tag", split at ",", "#" removed, each name once in first-seen order.
std::vector<std::string> front_matter_tags(const FrontMatter& front_matter);
// Trimmed, with one pair of enclosing quotes removed; inside single quotes "''" stands for "'",
// inside double quotes \", \\, \n, \r, \t and \xNN stand for a double quote, a backslash, a line
// feed, a carriage return, a tab and the character U+00NN.
std::string unquote_front_matter_value(std::string_view text);

}  // namespace tsl::import_

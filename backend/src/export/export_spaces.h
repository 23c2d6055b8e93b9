#pragma once
// The last pass of the export's body conversion: on every line, runs of spaces become one space
// and trailing white space goes, except where spaces carry meaning in Markdown: fenced and
// indented code blocks, code spans, and the trailing spaces of a hard line break stay as written.
#include <string>
#include <string_view>

namespace tsl::export_ {

std::string collapse_text_spaces(std::string_view text);

}  // namespace tsl::export_

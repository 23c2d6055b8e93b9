/*
 * Runs a note's text through a fixed chain of passes, each reading the string the one before it
 * returned. Tags, relations and value markers share one scanner, which finds a name with its
 * bracketed value and hands the value to a callback that makes the replacement. Images have their
 * own scanner, and statuses go line by line because the start of the line decides what becomes of
 * them. The context is only read, and no state outlives a call.
 */
#include "export/export_body.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "export/export_spaces.h"
#include "base/unicode.h"

namespace tsl::export_ {
namespace {

// Begins with the "]" that closes the shown text, so a hit lies between that text and the target;
// the "![" is then looked for backwards.
constexpr std::string_view kImageLink = "](tsl-blob:";
// No name occurs inside another ("+tnum" does not contain "+num"), so one pass cannot take the
// tail of a longer name for its own.
constexpr std::array<std::string_view, 8> kValueMarkers = {"!deadline", "+num", "=sum", "+tnum",
                                                           "=tsum",     "=plan", "@ref", "#ref"};

struct StatusGlyph {
  std::string_view status;
  std::string_view glyph;
};
constexpr std::array kStatusGlyphs = {
    StatusGlyph{"done", "x"},
    StatusGlyph{"deferred", ">"},
    StatusGlyph{"cancelled", "-"},
    StatusGlyph{"in-progress", "/"},
};

// A marker found in the text: where its name starts, and the bounds of its bracketed value.
struct MarkerAt {
  // Offsets into the text that was searched; for an empty value, value_start equals end.
  std::size_t start;
  std::size_t value_start;
  std::size_t end;  // the closing "]"
};

// The next marker `name` from `from` on: the name, "[" or "\[", and the first "]" after it. A
// name without them stays text, and the search goes on right after it.
std::optional<MarkerAt> next_marker(std::string_view text, std::string_view name, std::size_t from) {
  for (std::size_t at = text.find(name, from); at != std::string_view::npos; at = text.find(name, at + name.size())) {
    std::size_t open = at + name.size();
    // For "#tag\[x]" this moves open from the backslash at 4 to the bracket at 5, so the value
    // starts at 6.
    if (text.substr(open).starts_with("\\[")) ++open;
    if (open >= text.size() || text[open] != '[') continue;
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) continue;
    return MarkerAt{at, open + 1, close};
  }
  return std::nullopt;
}

// Every marker `name` replaced by what `replace` makes of its value.
std::string replace_markers(std::string_view text, std::string_view name,
                            const std::function<std::string(std::string_view)>& replace) {
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  // The search resumes behind the replaced marker in the source, so text that a replacement puts
  // in is not scanned again in this pass. In "a#tag[x]b" the marker starts at 1 and ends at 7, and
  // copying goes on at 8.
  for (auto marker = next_marker(text, name, 0); marker; marker = next_marker(text, name, done)) {
    out += text.substr(done, marker->start - done);
    out += replace(text.substr(marker->value_start, marker->end - marker->value_start));
    done = marker->end + 1;
  }
  out += text.substr(done);
  return out;
}

// Appends to the caller's list. Tags are compared trimmed but with letter case, so "A" and "a"
// both stay; a marker with a blank value leaves the text without adding a tag.
std::string remove_tags(std::string_view text, std::vector<std::string>& tags) {
  return replace_markers(text, "#tag", [&](std::string_view value) {
    const std::string_view tag = trim_white_space(value);
    if (!tag.empty() && std::ranges::find(tags, tag) == tags.end()) tags.emplace_back(tag);
    return std::string();
  });
}

// "@rel[id=...|title=...]": a link to the note's file with its current title; a note the export
// does not hold keeps the title the marker recorded.
std::string relation_link(std::string_view value, const ExportBodyContext& context) {
  std::optional<std::string_view> id;
  std::string_view title;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = value.find('|', start);
    // For "id=ab|title=T" the first bar is at 5 and gives "id=ab"; the second round starts at 6
    // and finds no bar, and npos as a length takes the rest. If a field is repeated, the last one
    // counts.
    const std::string_view field = value.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (field.starts_with("id=")) id = field.substr(3);
    if (field.starts_with("title=")) title = field.substr(6);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (id) {
    if (auto known = context.links.find(std::string(*id)); known != context.links.end()) {
      return export_note_link(known->second, context.folders_up);
    }
  }
  // The recorded title may hold brackets or bars that would break the link, so it is cleaned
  // first; if nothing is left, the marker vanishes.
  const std::string text = export_link_text(title);
  if (text.empty()) return {};
  return fmt::format("[[{}]]", text);
}

// Takes every quote off each end separately, so an unpaired one goes too.
std::string_view strip_double_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

// "![settings](tsl-blob:{id} "title")" pointed at the attachment file, or at "missing-{id}".
std::string attachment_link(std::string_view target, const ExportBodyContext& context) {
  std::string_view id = trim_white_space(target);
  std::string_view title;
  // Only the first space splits, so a title keeps its own: in ab "my pic" the id is "ab" and the
  // title "my pic".
  if (const std::size_t space = target.find(' '); space != std::string_view::npos) {
    id = trim_white_space(target.substr(0, space));
    title = strip_double_quotes(trim_white_space(target.substr(space + 1)));
  }
  // The source's bracket text is dropped and the title takes its place, which gives "![](" when
  // there is none.
  std::string link = fmt::format("![{}](", title);
  for (std::size_t i = 0; i < context.folders_up; ++i) link += "../";
  link += "attachments/";
  if (auto file = context.attachments.find(std::string(id)); file != context.attachments.end()) {
    link += file->second;
  } else {
    link += "missing-";
    link += id;
  }
  link += ')';
  return link;
}

std::string repoint_images(std::string_view text, const ExportBodyContext& context) {
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t at = text.find(kImageLink); at != std::string_view::npos; at = text.find(kImageLink, done)) {
    const std::size_t target = at + kImageLink.size();
    const std::size_t bang = text.rfind("![", at);
    const std::size_t close = text.find(')', target);
    // A "![" before done belongs to text already written; using it would make bang - done wrap
    // around to a huge count and copy the rest of the text.
    if (bang == std::string_view::npos || bang < done || close == std::string_view::npos) {
      // No image link: the text up to the "](" stays, and the search goes on behind it.
      out += text.substr(done, at + 2 - done);
      done = at + 2;
      continue;
    }
    out += text.substr(done, bang - done);
    out += attachment_link(text.substr(target, close - target), context);
    done = close + 1;
  }
  out += text.substr(done);
  return out;
}

// Passes lines without their line feed and puts the feeds back itself. "a\n" yields "a" and then
// an empty last line, so the number of line feeds is kept.
template <class EachLine>
std::string map_lines(std::string_view text, EachLine each_line) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    out += each_line(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

// Matches exactly, letter case included; the view points at a literal and stays valid after the
// call.
std::optional<std::string_view> status_glyph(std::string_view status) {
  for (const auto& known : kStatusGlyphs) {
    if (known.status == status) return known.glyph;
  }
  return std::nullopt;
}

// Both forms are five bytes long, which the cuts at 2 and 5 in export_status_glyph rely on.
bool is_open_task(std::string_view rest) { return rest.starts_with("- [ ]") || rest.starts_with("* [ ]"); }

// `from` must not be empty, or the search would find the same place forever.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, done)) {
    out += text.substr(done, at - done);
    out += to;
    done = at + from.size();
  }
  out += text.substr(done);
  return out;
}

}  // namespace

std::string export_status_glyph(std::string_view line) {
  constexpr std::string_view kStatus = "!status[";
  const std::size_t start = line.find(kStatus);
  if (start == std::string_view::npos) return std::string(line);
  const std::size_t close = line.find(']', start + kStatus.size());
  if (close == std::string_view::npos) return std::string(line);
  const std::string_view value = line.substr(start + kStatus.size(), close - start - kStatus.size());

  std::string stripped = std::string(line.substr(0, start)) + std::string(line.substr(close + 1));
  // A marker at the end of the line leaves the space before it behind. The views below point into
  // this string, so it must not change after this step.
  stripped.resize(trim_white_space_end(stripped).size());
  const std::string_view rest = trim_white_space_start(stripped);
  const std::string_view indent = std::string_view(stripped).substr(0, stripped.size() - rest.size());
  if (is_open_task(rest)) {
    const auto glyph = status_glyph(value);
    if (!glyph) return stripped;
    // "  - [ ] Buy !status[done]" has a two-space indent and the rest "- [ ] Buy"; keeping "- "
    // and " Buy" around the new box gives "  - [x] Buy".
    return fmt::format("{}{}[{}]{}", indent, rest.substr(0, 2), *glyph, rest.substr(5));
  }
  // Starts from the untouched line, so the spacing stays: "Step !status[done] ok" becomes "Step
  // [done] ok".
  return replace_all(line, fmt::format("{}{}]", kStatus, value), fmt::format("[{}]", value));
}

ExportBody export_convert_body(std::string_view text, const ExportBodyContext& context) {
  ExportBody body;
  std::string converted = remove_tags(text, body.tags);
  converted = replace_markers(converted, "@rel", [&](std::string_view value) { return relation_link(value, context); });
  converted = repoint_images(converted, context);
  for (std::string_view name : kValueMarkers) {
    converted = replace_markers(converted, name, [](std::string_view value) { return fmt::format("[{}]", value); });
  }
  converted = map_lines(converted, export_status_glyph);
  // Comes last because earlier passes can leave gaps: "a #tag[x] b" has become "a  b" by now.
  body.text = collapse_text_spaces(converted);
  return body;
}

}  // namespace tsl::export_

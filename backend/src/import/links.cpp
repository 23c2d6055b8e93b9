/*
 * Rewrites the links in one stretch of note text and copies the rest through unchanged.
 * rewrite_links wraps the stretch in a Rewriter, whose run loop offers each possible opening
 * character to the handlers for it; a handler writes its output and returns the position after the
 * form, or declines and leaves the character as plain text. Targets are looked up in the shared
 * LinkIndex: notes turn into mentions in the line, images into blocks set aside in the state.
 * Attachment numbers are positions in that state's list, so one NoteRewriteState must serve every
 * stretch of a note.
 */
#include "import/links.h"

#include <algorithm>

#include <fmt/format.h>

#include "import/file_types.h"
#include "base/unicode.h"

namespace tsl::import_ {
namespace {

using Result = Resolution::Result;

// "work/Plan" gives "Plan"; a path ending in "/" gives an empty view.
std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "target|alias" and "target#heading", each part trimmed.
struct WikiParts {
  std::string_view target;
  std::string_view alias;
  std::string_view heading;
};

// The bar is cut before the hash, so a "#" in the alias is no heading: "Note#Goals|see #1" gives
// target "Note", heading "Goals" and alias "see #1". The parts are views into `inner` and live no
// longer than its text.
WikiParts split_wiki(std::string_view inner) {
  WikiParts parts;
  std::string_view target = inner;
  if (const std::size_t bar = inner.find('|'); bar != std::string_view::npos) {
    target = inner.substr(0, bar);
    parts.alias = trim_white_space(inner.substr(bar + 1));
  }
  if (const std::size_t hash = target.find('#'); hash != std::string_view::npos) {
    parts.heading = trim_white_space(target.substr(hash + 1));
    target = target.substr(0, hash);
  }
  parts.target = trim_white_space(target);
  return parts;
}

// "300" and "640x480" size an image; they are no title.
bool is_image_size(std::string_view alias) {
  return std::ranges::all_of(alias, [](char c) { return (c >= '0' && c <= '9') || c == 'x'; });
}

// Must accept every character that run() branches on, or the copying loop there would skip over
// the start of a form.
bool may_start_form(char c, bool obsidian) { return c == '[' || c == '!' || (obsidian && c == '#'); }

bool is_tag_char(char32_t c) { return c == '-' || c == '_' || c == '/' || is_alphabetic(c) || is_numeric(c); }

// Lives for one call and only appends to `out_`. A handler that returns nullopt must have written
// nothing and recorded no issue, because run() then tries another handler or copies the same
// characters as text.
class Rewriter {
 public:
  Rewriter(NoteRewriteState& state, const TransformContext& context, std::string_view segment, std::string& out)
      : state_(state), context_(context), segment_(segment), out_(out) {}

  void run() {
    const bool obsidian = context_.format == ImportFormat::Obsidian;
    std::size_t pos = 0;
    while (pos < segment_.size()) {
      std::optional<std::size_t> next;
      const std::string_view rest = segment_.substr(pos);
      if (rest.starts_with('[')) {
        if (obsidian && rest.starts_with("[[")) next = wiki_link(pos);
        // Also reached when "[[" has no closing "]]". In "[[x](y)" the outer bracket never closes,
        // so one "[" is copied and the next round finds "[x](y)".
        if (!next) next = markdown_link(pos);
      } else if (rest.starts_with('!')) {
        if (obsidian && rest.starts_with("![[")) next = embed(pos);
        if (!next && rest.starts_with("![")) next = markdown_image(pos);
      } else if (obsidian && rest.starts_with('#')) {
        next = inline_tag(pos);
      }
      if (next) {
        pos = *next;
        continue;
      }
      // Up to the next character that may start a form, in one piece.
      std::size_t end = pos + 1;
      while (end < segment_.size() && !may_start_form(segment_[end], obsidian)) ++end;
      // Starting the search at pos + 1 copies at least one character, so a declined "[" cannot
      // stall the loop.
      out_.append(segment_.substr(pos, end - pos));
      pos = end;
    }
  }

 private:
  // The note's own path is the source; `detail` carries the link as written or the file concerned.
  void issue(std::string_view kind, std::string detail) {
    state_.issues.push_back(ImportIssue{std::string(kind), state_.note_path, std::move(detail)});
  }

  // A link that stays as written, with an issue when it names several or nothing.
  void keep(std::string_view whole, Result outcome, std::string_view unresolved_kind) {
    // `unresolved_kind` counts only for Unresolved; an ambiguous target has one kind whatever form
    // it came in.
    if (outcome == Result::Ambiguous) issue(issue_kind::kAmbiguousLink, std::string(whole));
    if (outcome == Result::Unresolved) issue(unresolved_kind, std::string(whole));
    out_ += whole;
  }

  // Falls back from the alias to the node's title, and to the bare id form when cleaning leaves no
  // title. Alias "Plan" and heading "Goals" on id n1 give "@rel[id=n1|title=Plan] › Goals".
  std::string mention(std::size_t node_position, std::string_view alias, std::string_view heading) const {
    const ScanNode& node = context_.nodes[node_position];
    std::string_view shown = trim_white_space(alias);
    if (shown.empty()) shown = node.title;
    const std::string trimmed = mention_title(shown);
    std::string text = trimmed.empty() ? fmt::format("@rel[id={}]", node.id)
                                       : fmt::format("@rel[id={}|title={}]", node.id, trimmed);
    // A heading starting with "^" is dropped, so the mention then names just the note. Other
    // headings follow the closing bracket, as text outside the marker.
    if (!heading.empty() && !heading.starts_with('^')) {
      text += " \u203a ";
      text += heading;
    }
    return text;
  }

  // The image block of a resolved file, or none after recording why there is none.
  std::optional<std::string> check_attachment(std::size_t file_index, std::string_view alt) {
    const ScannedFile& file = context_.batch.files[file_index];
    const auto mime = image_mime_for_ext(file.path);
    if (!mime) {
      issue(issue_kind::kUnsupportedAttachment, file.path);
      return std::nullopt;
    }
    // A file of exactly kMaxImageBytes still passes.
    if (file.size > kMaxImageBytes) {
      issue(issue_kind::kOversizeImage, fmt::format("{} ({} MiB)", file.path, file.size / kMiB));
      return std::nullopt;
    }
    auto& attachments = state_.attachments;
    auto found = std::ranges::find(attachments, file.path, &NoteAttachment::path);
    // Taken before push_back, which may invalidate `found`. For a new file it equals the old size,
    // the position the entry is about to get; a file embedded twice in the note reuses its first
    // number.
    const auto n = static_cast<std::size_t>(found - attachments.begin());
    if (found == attachments.end()) attachments.push_back(NoteAttachment{file.path, std::string(*mime), file.size});
    std::string title(trim_white_space(alt));
    if (title.empty()) return fmt::format("![1.00,center]({})", attachment_placeholder(n));
    // The title sits between double quotes in the block, so one inside it would end it early.
    std::ranges::replace(title, '"', '\'');
    return fmt::format("![1.00,center]({} \"{}\")", attachment_placeholder(n), title);
  }

  // An image resolved to a file: its block goes after the line and the image leaves the line.
  void place_image(std::string_view whole, std::size_t file_index, std::string_view alt) {
    if (auto block = check_attachment(file_index, alt)) {
      state_.image_blocks.push_back(std::move(*block));
    } else {
      // check_attachment has already recorded the reason, so the image just stays in the line as
      // written.
      out_ += whole;
    }
  }

  // Ends at the first "]]" after the opening; without one it declines, and run() tries the
  // Markdown form.
  std::optional<std::size_t> wiki_link(std::size_t pos) {
    const std::size_t close = segment_.find("]]", pos + 2);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view whole = segment_.substr(pos, close + 2 - pos);
    const WikiParts parts = split_wiki(segment_.substr(pos + 2, close - pos - 2));
    // "[[#Goals]]" names no note, so it stays as written without an issue.
    if (parts.target.empty()) {
      out_ += whole;
      return close + 2;
    }
    // "[[work/Plan]]" is shown as "Plan". For a target ending in "/" this is empty and mention()
    // uses the node's title.
    const std::string_view alias = parts.alias.empty() ? last_component(parts.target) : parts.alias;
    const Resolution found = resolve_note_target(context_.index, parts.target, state_.note_folder);
    if (found.outcome == Result::Found) {
      out_ += mention(found.index, alias, parts.heading);
    } else {
      keep(whole, found.outcome, issue_kind::kUnresolvedLink);
    }
    return close + 2;
  }

  // The extension decides the lookup: an image name is sought among the files only, anything else
  // among the notes first.
  std::optional<std::size_t> embed(std::size_t pos) {
    const std::size_t close = segment_.find("]]", pos + 3);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view whole = segment_.substr(pos, close + 2 - pos);
    WikiParts parts = split_wiki(segment_.substr(pos + 3, close - pos - 3));
    // "![[pic.png|300]]" gets no title from its size. An empty alias passes the test too, which
    // changes nothing.
    if (is_image_size(parts.alias)) parts.alias = {};
    const std::size_t end = close + 2;
    if (image_mime_for_ext(parts.target)) {
      const Resolution file = resolve_file_target(context_.index, parts.target, state_.note_folder);
      if (file.outcome == Result::Found) {
        place_image(whole, file.index, parts.alias);
      } else {
        keep(whole, file.outcome, issue_kind::kMissingAttachment);
      }
      return end;
    }
    const Resolution note = resolve_note_target(context_.index, parts.target, state_.note_folder);
    if (note.outcome == Result::Found) {
      out_ += mention(note.index, parts.alias.empty() ? last_component(parts.target) : parts.alias, parts.heading);
    } else if (note.outcome == Result::Ambiguous) {
      // This lookup only picks the kind of issue: a name that matches some file, even ambiguously,
      // is an unsupported attachment, and one that matches nothing is an unresolved link.
      keep(whole, note.outcome, issue_kind::kUnresolvedLink);
    } else if (resolve_file_target(context_.index, parts.target, state_.note_folder).outcome == Result::Unresolved) {
      keep(whole, Result::Unresolved, issue_kind::kUnresolvedLink);
    } else {
      issue(issue_kind::kUnsupportedAttachment, std::string(whole));
      out_ += whole;
    }
    return end;
  }

  std::optional<std::size_t> markdown_link(std::size_t pos) {
    auto link = parse_markdown_link(segment_, pos);
    if (!link) return std::nullopt;
    const std::string_view whole = segment_.substr(pos, link->end - pos);
    const std::string_view destination = link->destination;
    // Cut while still percent-encoded, so "%23" in a file name does not start a heading. Without a
    // "#" the path is the whole destination.
    const std::size_t hash = destination.find('#');
    const std::string_view path = destination.substr(0, hash);
    // External addresses, headings of the same note and paths that are no note file stay as
    // written and raise no issue.
    if (is_external_target(destination) || destination.starts_with('#') || !is_note_file(path)) {
      out_ += whole;
      return link->end;
    }
    const Resolution found = resolve_note_target(context_.index, path, state_.note_folder);
    if (found.outcome == Result::Found) {
      // An owning string, since percent_decode returns a new one and mention() takes only a view.
      const std::string heading = hash == std::string_view::npos ? std::string() : percent_decode(destination.substr(hash + 1));
      out_ += mention(found.index, link->text, heading);
    } else {
      keep(whole, found.outcome, issue_kind::kUnresolvedLink);
    }
    return link->end;
  }

  // The link parser expects the "[", which stands one past the "!"; `whole` still starts at the
  // "!" so that a kept image is complete.
  std::optional<std::size_t> markdown_image(std::size_t pos) {
    auto link = parse_markdown_link(segment_, pos + 1);
    if (!link) return std::nullopt;
    const std::string_view whole = segment_.substr(pos, link->end - pos);
    if (is_external_target(link->destination)) {
      out_ += whole;
      return link->end;
    }
    const std::string_view path = std::string_view(link->destination).substr(0, link->destination.find('#'));
    const Resolution file = resolve_file_target(context_.index, path, state_.note_folder);
    if (file.outcome == Result::Found) {
      place_image(whole, file.index, link->text);
    } else {
      keep(whole, file.outcome, issue_kind::kMissingAttachment);
    }
    return link->end;
  }

  // "#work/plan" becomes "#tag[work/plan]" and "work/plan" joins the note's tags.
  std::optional<std::size_t> inline_tag(std::size_t pos) {
    // Only white space, "(" or the start of the stretch may come before a tag, so the "#" in "a#b"
    // and the second one in "##" stay text.
    if (pos > 0) {
      std::size_t before = pos;
      const char32_t previous = previous_scalar(segment_, before);
      if (previous != '(' && !is_white_space(previous)) return std::nullopt;
    }
    std::size_t end = pos + 1;
    while (end < segment_.size()) {
      std::size_t next = end;
      if (!is_tag_char(next_scalar(segment_, next))) break;
      end = next;
    }
    const std::string_view name = segment_.substr(pos + 1, end - pos - 1);
    const bool digits_only = std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
    // "#123" and "#a/" stay text while "#2024-plan" is a tag. A "[" straight after the name also
    // declines, which leaves an existing "#tag[x]" alone.
    if (name.empty() || digits_only || name.ends_with('/') || segment_.substr(end).starts_with('[')) {
      return std::nullopt;
    }
    out_ += "#tag[";
    out_ += name;
    out_ += ']';
    // Compared by exact spelling, so "#Work" and "#work" are two entries.
    if (std::ranges::find(state_.tags, name) == state_.tags.end()) state_.tags.emplace_back(name);
    return end;
  }

  NoteRewriteState& state_;
  const TransformContext& context_;
  std::string_view segment_;
  std::string& out_;
};

// The position after the bracket that closes the one at `open`, counting nested pairs.
std::optional<std::size_t> matching(std::string_view line, std::size_t open, char opening, char closing) {
  int depth = 0;
  for (std::size_t i = open; i < line.size(); ++i) {
    if (line[i] == opening) ++depth;
    if (line[i] == closing && --depth == 0) return i;
  }
  return std::nullopt;
}

}  // namespace

// "A\r\n[b|c]" becomes "A (b/c)". The replaced characters are the ones that delimit the mention
// marker.
std::string mention_title(std::string_view shown) {
  // No marker payload holds a line break, so a title that has some (a front-matter title may)
  // gets one blank for each run of them.
  std::string title;
  bool after_break = false;
  for (char c : shown) {
    const bool line_break = c == '\n' || c == '\r';
    if (line_break && after_break) continue;
    after_break = line_break;
    title += line_break ? ' ' : c == '[' ? '(' : c == ']' ? ')' : c == '|' ? '/' : c;
  }
  return std::string(trim_white_space(title));
}

// fmt prints a doubled brace as one, so n = 2 gives "tsl-blob:{{att:2}}".
std::string attachment_placeholder(std::size_t n) { return fmt::format("tsl-blob:{{{{att:{}}}}}", n); }

void rewrite_links(NoteRewriteState& state, const TransformContext& context, std::string_view segment,
                   std::string& out) {
  Rewriter(state, context, segment, out).run();
}

// The text is a view into `line`, which must outlive the result; the destination is a copy.
// `position` must be on a "[".
std::optional<MarkdownLink> parse_markdown_link(std::string_view line, std::size_t position) {
  const auto close = matching(line, position, '[', ']');
  // The "(" must follow the "]" directly: "[x] (y)" is no link.
  if (!close || *close + 1 >= line.size() || line[*close + 1] != '(') return std::nullopt;
  const auto paren = matching(line, *close + 1, '(', ')');
  if (!paren) return std::nullopt;
  std::string_view destination = trim_white_space(line.substr(*close + 2, *paren - *close - 2));
  // The quoted title goes before the angle brackets are tested; otherwise the destination in "(<a
  // b.md> "T")" would not end in ">".
  if (const std::size_t title = destination.find(" \""); title != std::string_view::npos) {
    destination = trim_white_space(destination.substr(0, title));
  }
  if (destination.size() >= 2 && destination.starts_with('<') && destination.ends_with('>')) {
    destination = destination.substr(1, destination.size() - 2);
  }
  return MarkdownLink{line.substr(position + 1, *close - position - 1), std::string(destination), *paren + 1};
}

bool is_external_target(std::string_view target) {
  std::string lower(trim_white_space(target));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("://") != std::string::npos || lower.starts_with("mailto:") || lower.starts_with("tel:") ||
         lower.starts_with("data:");
}

}  // namespace tsl::import_

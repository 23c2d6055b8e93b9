/*
 * Converts a note's body line by line, after an optional first pass that takes comments out. A
 * fence state carried from line to line decides whether a line is copied as it is or goes through
 * task conversion and link rewriting. The link rewriting appends to the output line and leaves
 * what it finds, such as image blocks, in a NoteRewriteState; the blocks are used up after each
 * line, the rest moves into the result at the end. Lines collects the output and settles the empty
 * lines around image blocks. Every note starts with a fresh state, so tags and issues do not leak
 * into the next.
 */
#include "import/transform.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "import/dates.h"
#include "import/front_matter.h"
#include "base/unicode.h"

namespace tsl::import_ {
namespace {

// Front-matter keys that become no property line: their values live elsewhere in the note.
constexpr std::array<std::string_view, 9> kRecognisedKeys = {"title",   "tags",     "tag",        "created", "date",
                                                             "created_at", "updated", "modified", "updated_at"};
// "completed?" and "due" are read for the to-do line. In the other formats these six keys are not
// special and become property lines.
constexpr std::array<std::string_view, 6> kJoplinRecognisedKeys = {"id",       "latitude",   "longitude",
                                                                   "altitude", "completed?", "due"};

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  // Folds A to Z only, so the bytes of multi-byte characters are compared unchanged and the locale
  // has no say.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

bool is_recognised_key(std::string_view key, ImportFormat format) {
  auto matches = [&](std::string_view known) { return ascii_equal_ignoring_case(key, known); };
  return std::ranges::any_of(kRecognisedKeys, matches) ||
         (format == ImportFormat::Joplin && std::ranges::any_of(kJoplinRecognisedKeys, matches));
}

// The first value of a front-matter key, when it has a non-empty one.
std::optional<std::string_view> first_value(const FrontMatter& front_matter, std::string_view key) {
  // A list whose first value is empty counts as having none, even if a later one is set. The view
  // returned points into `front_matter`, which must outlive it.
  const std::vector<std::string>* values = front_matter_lookup(front_matter, key);
  if (values == nullptr || values->empty() || values->front().empty()) return std::nullopt;
  return values->front();
}

// The converted note, built line by line.
class Lines {
 public:
  void push(std::string_view line) {
    // An empty line that the text brings itself takes the place of the one owed after an image
    // block: a block on a line of its own, between empty lines, comes back just so, and empty
    // lines do not grow from one import to the next.
    if (blank_owed_ && !line.empty()) push_line("");
    // The debt is settled either way: by the empty line just added, or by `line` itself when that
    // is empty.
    blank_owed_ = false;
    push_line(line);
  }
  // An empty line before the next non-empty one.
  void owe_blank() { blank_owed_ = true; }
  // Counts lines, not bytes: after a single empty line the text is still "" but this is false.
  bool empty() const { return count_ == 0; }
  bool last_is_empty() const { return !blank_owed_ && text_.size() == last_start_; }
  // The last call on the object, since the counters are not reset with the text.
  std::string take() { return std::move(text_); }

 private:
  void push_line(std::string_view line) {
    // The separator goes before each line but the first, so the text never gains a newline at its
    // end. Testing the count instead of the text keeps a leading empty line: "" and then "a" give
    // "\na".
    if (count_ > 0) text_ += '\n';
    last_start_ = text_.size();
    text_ += line;
    ++count_;
  }

  std::string text_;
  std::size_t last_start_ = 0;
  std::size_t count_ = 0;
  bool blank_owed_ = false;
};

// A code fence opened by `open` closes on a marker line that begins with it.
void track_fence(std::string_view line, std::string_view marker, std::optional<std::string>& open) {
  // With "```" open, "````" and "```cpp" both close it, while "~~~" does not; with "````" open,
  // "```" does not either. Callers pass marker lines only.
  if (!open) {
    open.emplace(marker);
  } else if (trim_white_space_start(line).starts_with(*open)) {
    open.reset();
  }
}

// Text between "%%" marks left out, fences respected; a line that only held comment goes whole.
std::string drop_comments(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  bool inside = false;
  std::optional<std::string> fence;
  for (std::size_t pos = 0; pos < body.size();) {
    const std::size_t lf = body.find('\n', pos);
    const std::string_view line = body.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
    // Empty for a last line without a newline, so the output does not gain one.
    const std::string_view end = lf == std::string_view::npos ? std::string_view() : std::string_view("\n");
    pos = lf == std::string_view::npos ? body.size() : lf + 1;
    const auto marker = find_fence_marker(line);
    if (marker) track_fence(line, *marker, fence);
    // `marker` covers the opening and closing lines, `fence` those between them, so a "%%" in code
    // is never taken for a mark. If a comment is already open, fenced lines are left out with it
    // and cannot end it.
    if (marker || fence) {
      if (!inside) {
        out += line;
        out += end;
      }
      continue;
    }
    if (!inside && line.find("%%") == std::string_view::npos) {
      out += line;
      out += end;
      continue;
    }
    std::string kept;
    // Each "%%" flips `inside`, and only stretches outside are kept: "a %%b%% c" gives "a ",
    // nothing, then " c". The flag outlives the line, so a comment can span lines, and one that is
    // never closed runs to the end of the body.
    for (std::size_t start = 0;;) {
      const std::size_t mark = line.find("%%", start);
      if (!inside) kept += line.substr(start, mark == std::string_view::npos ? mark : mark - start);
      if (mark == std::string_view::npos) break;
      inside = !inside;
      start = mark + 2;
    }
    // Empty lines of the text itself were copied above, so paragraph breaks outside comments
    // survive this test.
    if (!is_blank(kept)) {
      out += kept;
      out += end;
    }
  }
  return out;
}

// A task box of the obsidian profile: its other states as status chips on an open box. None for
// a line that stays as it is.
std::optional<std::string> convert_task_state(std::string_view line, NoteRewriteState& state) {
  // The indent is put back in front of the new line, so that nested items keep their depth.
  const std::string_view rest = trim_white_space_start(line);
  const std::string_view indent = line.substr(0, line.size() - rest.size());
  if (rest.empty() || std::string_view("-*+").find(rest.front()) == std::string_view::npos) return std::nullopt;
  std::size_t pos = 1;
  while (pos < rest.size() && rest[pos] == ' ') ++pos;
  // At least one space must stand between bullet and box: "-[/] a" is left alone.
  if (pos == 1 || pos >= rest.size() || rest[pos] != '[') return std::nullopt;
  std::size_t after_glyph = pos + 1;
  if (after_glyph >= rest.size()) return std::nullopt;
  // Reads one code point and moves `after_glyph` past it, so a symbol of several bytes is
  // accepted, while "[]" and "[ab]" fail the bracket test that follows.
  const char32_t glyph = next_scalar(rest, after_glyph);
  if (after_glyph >= rest.size() || rest[after_glyph] != ']') return std::nullopt;
  std::string_view text = rest.substr(after_glyph + 1);
  // Tells a box from a link: in "- [a](b.md)" a "(" follows the bracket, so the line is left for
  // the link rewriting.
  if (!text.empty() && !text.starts_with(' ')) return std::nullopt;
  if (!text.empty()) text.remove_prefix(1);
  const char bullet = rest.front();
  std::string_view status;
  switch (glyph) {
    case ' ':
    case 'x':
    case 'X':
      // Open and done boxes need no chip, so the line is kept exactly as written.
      return std::nullopt;
    case '/':
      status = "in-progress";
      break;
    case '-':
      status = "cancelled";
      break;
    case '>':
      status = "deferred";
      break;
    // An unknown state still becomes an open box, without a chip; the issue keeps the symbol,
    // which the converted line no longer shows.
    default: {
      std::string shown;
      append_utf8(glyph, shown);
      state.issues.push_back(
          ImportIssue{std::string(issue_kind::kUnknownTaskState), state.note_path, fmt::format("[{}]", shown)});
      return fmt::format("{}{} [ ] {}", indent, bullet, text);
    }
  }
  // "  - [/] Call" becomes "  - [ ] Call !status[in-progress]". Several spaces after the bullet
  // shrink to one.
  return fmt::format("{}{} [ ] {} !status[{}]", indent, bullet, text, status);
}

// The line with code spans copied as they are and every stretch between them rewritten, into `out`.
void rewrite_outside_code(std::string_view line, NoteRewriteState& state, const TransformContext& context,
                          std::string& out) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t tick = line.find('`', pos);
    // The stretch before the next backtick, or the rest of the line; empty when the line begins
    // with code. In "a `[[b]]` [[c]]" only "a " and " [[c]]" are passed on.
    rewrite_links(state, context, line.substr(pos, tick == std::string_view::npos ? tick : tick - pos), out);
    if (tick == std::string_view::npos) return;
    std::size_t run = tick;
    while (run < line.size() && line[run] == '`') ++run;
    // The closing run is looked for with as many backticks as the opening one, so a span opened by
    // two can hold a single one.
    const std::string_view ticks = line.substr(tick, run - tick);
    const std::size_t close = line.find(ticks, run);
    // Without a closing run the backticks are plain text, so a stray one does not shield the links
    // after it.
    if (close == std::string_view::npos) {
      out += ticks;
      rewrite_links(state, context, line.substr(run), out);
      return;
    }
    out += line.substr(tick, close + ticks.size() - tick);
    pos = close + ticks.size();
  }
}

void add_front_matter_lines(const TransformContext& context, std::string_view title, const FrontMatter& front_matter,
                            Lines& out) {
  if (context.format == ImportFormat::Joplin) {
    // A non-empty "completed?" is what makes the note a to-do. Any value other than "yes", in
    // whatever case, gives an open box.
    if (auto completed = first_value(front_matter, "completed?")) {
      std::string todo = fmt::format("- [{}] {}", ascii_equal_ignoring_case(*completed, "yes") ? 'x' : ' ', title);
      if (auto due = first_value(front_matter, "due")) {
        if (auto date = parse_date_value(*due)) {
          // Midnight stands for a date without a time: "2024-05-01T00:00:00Z" is cut to
          // "2024-05-01", whereas "2024-05-01T09:30:00Z" is cut to "2024-05-01T09:30".
          const bool midnight = date->ends_with("T00:00:00Z");
          todo += fmt::format(" !deadline[{}]", date->substr(0, midnight ? 10 : 16));
        }
      }
      out.push(todo);
      out.push("");
    }
  }
  bool any = false;
  for (const FrontMatterEntry& entry : front_matter.entries) {
    if (is_recognised_key(entry.key, context.format)) continue;
    std::string joined;
    // Empty values are skipped before joining, so "a", "" and "b" give "a, b", and a key with
    // nothing else gets no line.
    for (const std::string& value : entry.values) {
      if (value.empty()) continue;
      if (!joined.empty()) joined += ", ";
      joined += value;
    }
    if (joined.empty()) continue;
    out.push(fmt::format("**{}:** {}", entry.key, joined));
    any = true;
  }
  if (any) out.push("");
}

// One body line outside a fence: task state, links, then its images after it. `rewritten` is
// scratch space, kept between lines for its capacity.
void add_body_line(std::string_view line, NoteRewriteState& state, const TransformContext& context, Lines& out,
                   std::string& rewritten) {
  std::optional<std::string> task;
  // Runs before the links are rewritten, so that links in the text of a converted task are handled
  // too.
  if (context.format == ImportFormat::Obsidian) task = convert_task_state(line, state);
  rewritten.clear();
  rewrite_outside_code(task ? std::string_view(*task) : line, state, context, rewritten);
  // Without images the line keeps its trailing spaces, which Markdown can read as a line break.
  if (state.image_blocks.empty()) {
    out.push(rewritten);
    return;
  }
  // A line that held only images leaves no empty line behind. With text, as in "See " and one
  // image, the result is "See", an empty line and the block.
  if (!is_blank(rewritten)) out.push(trim_white_space_end(rewritten));
  for (const std::string& block : state.image_blocks) {
    if (!out.empty() && !out.last_is_empty()) out.push("");
    out.push(block);
    out.owe_blank();
  }
  // Without this the next line would put out the same blocks again.
  state.image_blocks.clear();
}

}  // namespace

std::optional<std::string_view> find_fence_marker(std::string_view line) {
  const std::string_view rest = trim_white_space_start(line);
  for (char fence : {'`', '~'}) {
    std::size_t run = 0;
    while (run < rest.size() && rest[run] == fence) ++run;
    // Only the run is returned, as a view into `line`: "  ```cpp" gives "```", and "~~~~" gives
    // all four tildes.
    if (run >= 3) return rest.substr(0, run);
  }
  return std::nullopt;
}

TransformedNote transform_note(const TransformContext& context, std::string_view title, const ScannedNote* note) {
  if (note == nullptr) return {};
  NoteRewriteState state;
  state.note_path = note->path;
  // "a/b/c.md" gives the folder "a/b"; a note at the top level leaves it empty.
  if (const std::size_t slash = note->path.rfind('/'); slash != std::string::npos) {
    state.note_folder = note->path.substr(0, slash);
  }
  // Without any "%%" the removal would give the body back unchanged.
  const bool drop = context.format == ImportFormat::Obsidian && context.options.drop_comments &&
                    note->body.find("%%") != std::string::npos;
  // Owns the text that `body` and its lines point into, so it has to live until the loop is done.
  const std::string without_comments = drop ? drop_comments(note->body) : std::string();
  const std::string_view body = drop ? std::string_view(without_comments) : std::string_view(note->body);

  Lines out;
  if (note->front_matter) add_front_matter_lines(context, title, *note->front_matter, out);
  std::optional<std::string> fence;
  std::string rewritten;
  // Runs at least once: an empty body, or one that ends in a newline, yields a last empty line,
  // which the trimming below removes.
  for (std::size_t pos = 0;;) {
    const std::size_t lf = body.find('\n', pos);
    const std::string_view line = body.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
    if (auto marker = find_fence_marker(line)) {
      track_fence(line, *marker, fence);
      out.push(line);
    } else if (fence) {
      out.push(line);
    } else {
      add_body_line(line, state, context, out, rewritten);
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }

  const std::vector<std::string> front_tags =
      note->front_matter ? front_matter_tags(*note->front_matter) : std::vector<std::string>();
  for (const std::string& tag : front_tags) {
    // Tags already in the state come first, and a front-matter tag joins them only if it is new.
    // The chips below still show all front-matter tags.
    if (std::ranges::find(state.tags, tag) == state.tags.end()) state.tags.push_back(tag);
  }
  std::string text = out.take();
  if (!front_tags.empty()) {
    std::string chips;
    for (const std::string& tag : front_tags) {
      if (!chips.empty()) chips += ' ';
      chips += fmt::format("#tag[{}]", tag);
    }
    const std::string_view trimmed = trim_white_space_end(text);
    // `trimmed` points into `text`, so the new string is built in full before it replaces the old
    // one. "Hi" with the tags a and b gives "Hi", an empty line and "#tag[a] #tag[b]".
    text = trimmed.empty() ? std::move(chips) : fmt::format("{}\n\n{}", trimmed, chips);
  }
  // The text ends in exactly one newline, or is wholly empty if there was nothing but white space.
  text.resize(trim_white_space_end(text).size());
  if (!text.empty()) text += '\n';
  return TransformedNote{std::move(text), std::move(state.attachments), std::move(state.tags), std::move(state.issues)};
}

std::vector<TransformedNote> transform_source_note(const std::vector<ScanNode>& nodes, const TransformContext& context) {
  std::vector<TransformedNote> notes;
  notes.reserve(nodes.size());
  for (const ScanNode& node : nodes) {
    // A folder without a folder note passes null and gets an empty note, so position i in the
    // result still belongs to node i.
    notes.push_back(transform_note(context, node.title, node.note ? &context.batch.notes[*node.note] : nullptr));
  }
  return notes;
}

}  // namespace tsl::import_

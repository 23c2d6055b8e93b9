#pragma once
// The decisions of the command bridge that depend on texts alone: which page may call, how an
// answer travels back to it, and which calls the shell keeps for itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/command.h"

namespace tsl::shell {

// The application's own page: the asset scheme on the host "localhost". Builds with
// TSL_DEV_SERVER also accept the development server's origin. Any other page gets no answer.
bool page_may_invoke(std::string_view page_uri);

// Calls named "plugin:…" belong to the shell and never reach the dispatcher.
bool is_plugin_call(std::string_view name);

// The text the page's bridge script reads: {"ok":true,"value":<answer>} or
// {"ok":false,"error":"<text>"}.
std::string reply_envelope(const dispatch::Answer& answer);

// An answer this long or longer is handed to the page before its reply, which then names it:
// {"ok":true,"held":<id>}. A resolved secret is far shorter, so it keeps to the envelope, which
// is zeroed as soon as the page has it.
inline constexpr std::size_t kShortestHeldAnswer = 64 * 1024;
std::string held_reply_envelope(std::uint64_t id);

// A long answer cut into parts the page takes one by one. An array is cut between its elements
// once a part holds `part_bytes` or more: each part is the elements between two cuts, without
// the brackets, which the page parses as an array of its own while the next part is on its
// way. Any other value is one part, the whole text.
struct AnswerParts {
  bool array = false;
  std::vector<std::string_view> parts;
};
AnswerParts answer_parts(std::string_view json, std::size_t part_bytes);

// Whether a UTF-8 text holds a character beyond Latin-1, which the page's engine keeps two bytes
// wide: a lead byte of 0xC4 or more starts one.
bool holds_wide_text(std::string_view utf8);

}  // namespace tsl::shell

#pragma once
// The decisions of the command bridge that depend on texts alone: which page may call, how an
// answer travels back to it, and which calls the shell keeps for itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace tsl::shell

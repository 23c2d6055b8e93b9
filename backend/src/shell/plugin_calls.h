#pragma once
// The arguments of the shell's own "plugin:" calls as the page sends them, and the one call that
// needs nothing of GTK. A call's argument errors read like the dispatcher's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dispatch/args.h"

namespace tsl::shell {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// {options: {title?, defaultPath?, filters?, multiple?, directory?}}; every member may be left out.
struct DialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::optional<std::vector<DialogFilter>> filters;
  std::optional<bool> multiple;
  std::optional<bool> directory;
};

// A title, default path, filter name or extension holding a NUL is refused: "The title holds a
// NUL character" and so on.
Result<DialogOptions> read_dialog_options(const dispatch::Invoke& invoke);

// "plugin:window|set_title" {value}: the title, refused when it holds a NUL.
Result<std::string> window_title(const dispatch::Invoke& invoke);

// "plugin:path|basename" {path, ext?}: the last part of the path, trailing slashes ignored, with
// `ext` taken off its end when the name is longer than it.
Result<std::string> path_basename(const dispatch::Invoke& invoke);

}  // namespace tsl::shell

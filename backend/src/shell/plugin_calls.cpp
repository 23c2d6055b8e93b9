/*
 * Turns the arguments of the page's shell calls into checked C++ values, or into a failure the
 * caller can send back as it is. Each reader parses the call, takes out its members and returns at
 * the first one that fails. Texts meant for GTK are then searched for a NUL, while the base name
 * is worked out by string handling alone.
 */
#include "shell/plugin_calls.h"

#include "base/text.h"
#include "json/record.h"

namespace tsl::shell {

// The pointer is a mere tag that picks the overload and is not read. The record is built at the
// first call and shared afterwards.
const json::Record& json_record(const DialogFilter*) {
  static const json::Record record("struct DialogFilter", json::required("name", &DialogFilter::name),
                                   json::required("extensions", &DialogFilter::extensions));
  return record;
}

const json::Record& json_record(const DialogOptions*) {
  static const json::Record record(
      "struct DialogOptions", json::optional("title", &DialogOptions::title),
      json::optional("defaultPath", &DialogOptions::default_path), json::optional("filters", &DialogOptions::filters),
      json::optional("multiple", &DialogOptions::multiple), json::optional("directory", &DialogOptions::directory));
  return record;
}

namespace {

// GTK takes each of these texts as a C string, so a NUL would cut it short.
Result<void> refuse_nul_in(const DialogOptions& options) {
  if (options.title) {
    if (auto clean = refuse_nul(*options.title, "title"); !clean) return clean;
  }
  if (options.default_path) {
    if (auto clean = refuse_nul(*options.default_path, "default path"); !clean) return clean;
  }
  for (const DialogFilter& filter : options.filters.value_or(std::vector<DialogFilter>{})) {
    if (auto clean = refuse_nul(filter.name, "filter name"); !clean) return clean;
    for (const std::string& extension : filter.extensions) {
      if (auto clean = refuse_nul(extension, "file extension"); !clean) return clean;
    }
  }
  return {};
}

}  // namespace

Result<DialogOptions> read_dialog_options(const dispatch::Invoke& invoke) {
  auto args = dispatch::Args::parse(invoke);
  if (!args) return args.failure();
  auto options = args->optional<DialogOptions>("options");
  if (!options) return options.failure();
  // A call without options is no error: it reads as a set with every member absent, and the
  // defaults are chosen later.
  DialogOptions read = options->value_or(DialogOptions{});
  if (auto clean = refuse_nul_in(read); !clean) return clean.failure();
  return read;
}

Result<std::string> window_title(const dispatch::Invoke& invoke) {
  auto args = dispatch::Args::parse(invoke);
  if (!args) return args.failure();
  auto title = args->required<std::string>("value");
  if (!title) return title.failure();
  if (auto clean = refuse_nul(*title, "title"); !clean) return clean.failure();
  return title;
}

Result<std::string> path_basename(const dispatch::Invoke& invoke) {
  auto args = dispatch::Args::parse(invoke);
  if (!args) return args.failure();
  auto path = args->required<std::string>("path");
  if (!path) return path.failure();
  auto ext = args->optional<std::string>("ext");
  if (!ext) return ext.failure();

  // A view into `path`, narrowed from both ends without copying: "/notes/a.md//" becomes
  // "/notes/a.md", then "a.md". The result is copied out before `path` goes.
  std::string_view name = *path;
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos && name.size() > 1) {
    name.remove_prefix(slash + 1);
  }
  // Also reached by longer paths: "notes/.." is cut to ".." and refused.
  if (name.empty() || name == "/" || name == "." || name == "..") {
    return fail("Could not get the file name of the path {}", *path);
  }
  // `ext` is matched literally, dot included: "a.md" gives "a" for ".md" but "a." for "md". A file
  // named just ".md" keeps its name.
  if (*ext && name.size() > (*ext)->size() && name.ends_with(**ext)) name.remove_suffix((*ext)->size());
  return std::string(name);
}

}  // namespace tsl::shell

#include "shell/plugin_calls.h"

#include "json/record.h"

namespace tsl::shell {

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

Result<DialogOptions> read_dialog_options(const dispatch::Invoke& invoke) {
  auto args = dispatch::Args::parse(invoke);
  if (!args) return args.failure();
  auto options = args->optional<DialogOptions>("options");
  if (!options) return options.failure();
  return options->value_or(DialogOptions{});
}

Result<std::string> path_basename(const dispatch::Invoke& invoke) {
  auto args = dispatch::Args::parse(invoke);
  if (!args) return args.failure();
  auto path = args->required<std::string>("path");
  if (!path) return path.failure();
  auto ext = args->optional<std::string>("ext");
  if (!ext) return ext.failure();

  std::string_view name = *path;
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos && name.size() > 1) {
    name.remove_prefix(slash + 1);
  }
  if (name.empty() || name == "/" || name == "." || name == "..") {
    return fail("Could not get the file name of the path {}", *path);
  }
  if (*ext && name.size() > (*ext)->size() && name.ends_with(**ext)) name.remove_suffix((*ext)->size());
  return std::string(name);
}

}  // namespace tsl::shell

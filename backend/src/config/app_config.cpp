#include "config/app_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "base/bytes.h"
#include "base/fd.h"
#include "base/private_file.h"
#include "base/log.h"
#include "base/unicode.h"
#include "json/record.h"

namespace tsl::config {

namespace {

constexpr std::string_view kLogTarget = "tessaline_lib::db";

// Every read and write of a configuration file in this process, so that no two writers share a
// temporary file, no change is lost between a load and its save, and no reader sets aside a file
// that a writer just put in place.
std::mutex config_mutex;

// The path with its extension "json" replaced by another, as the config's siblings are named.
std::filesystem::path sibling(const std::filesystem::path& config_path, std::string_view extension) {
  std::filesystem::path out = config_path;
  out.replace_extension(extension);
  return out;
}

// A name no other writer uses: this process's id and a count. A write that fails removes its file.
std::filesystem::path temporary_path(const std::filesystem::path& config_path) {
  static std::atomic<std::uint64_t> counter{0};
  std::filesystem::path out = sibling(config_path, "json.tmp");
  out += fmt::format("-{}-{}", ::getpid(), counter.fetch_add(1));
  return out;
}

Result<AppConfig> load_locked(const std::filesystem::path& config_path) {
  std::error_code error;
  auto text = read_whole_file(config_path, error);
  if (!text) {
    if (error == std::errc::no_such_file_or_directory) return AppConfig{};
    return fail(error.message());
  }
  if (!is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  auto config = app_config_from_json(*text);
  if (config) return config;
  const std::filesystem::path aside = sibling(config_path, "json.corrupt");
  log::error(kLogTarget, "config.json does not parse ({}); keeping it as {} and starting with defaults",
             config.error(), lossy_utf8(aside.string()));
  std::error_code ignored;
  std::filesystem::rename(config_path, aside, ignored);
  return AppConfig{};
}

Result<void> save_locked(const std::filesystem::path& config_path, const AppConfig& config) {
  const std::string bytes = app_config_text(config);
  if (auto failed = replace_private_file(config_path, temporary_path(config_path), bytes_of(bytes))) {
    return fail(failed->error.message());
  }
  return {};
}

}  // namespace

const json::Record& json_record(const AppConfig*) {
  static const json::Record record("struct AppConfig", json::optional("db_path", &AppConfig::db_path),
                                   json::defaulted("daily_backups", &AppConfig::daily_backups));
  return record;
}

Result<AppConfig> app_config_from_json(std::string_view text) { return json::parse<AppConfig>(text); }

std::string app_config_text(const AppConfig& config) {
  std::string out = "{\n  \"db_path\": ";
  if (config.db_path) {
    json::append_string(*config.db_path, out);
  } else {
    out += "null";
  }
  out += ",\n  \"daily_backups\": ";
  out += config.daily_backups ? "true" : "false";
  out += "\n}";
  return out;
}

Result<AppConfig> load_app_config(const std::filesystem::path& config_path) {
  std::lock_guard held(config_mutex);
  return load_locked(config_path);
}

Result<void> save_app_config(const std::filesystem::path& config_path, const AppConfig& config) {
  std::lock_guard held(config_mutex);
  return save_locked(config_path, config);
}

Result<void> update_app_config(const std::filesystem::path& config_path,
                               const std::function<void(AppConfig&)>& change) {
  std::lock_guard held(config_mutex);
  auto config = load_locked(config_path);
  if (!config) return config.failure();
  change(*config);
  return save_locked(config_path, *config);
}

}  // namespace tsl::config

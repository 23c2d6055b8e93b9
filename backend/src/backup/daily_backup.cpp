#include "backup/daily_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/clock.h"
#include "base/fd.h"
#include "base/files.h"
#include "base/log.h"
#include "base/private_file.h"
#include "base/text.h"
#include "base/unicode.h"
#include "config/app_config.h"
#include "db/connection.h"

namespace tsl::backup {

namespace {

constexpr std::string_view kLogTarget = "tessaline_lib::backup";

// One run at a time in this process: a second run must not delete the first one's temporary file
// while it is written, nor see a half-written file renamed into place as today's copy.
std::mutex backup_mutex;

bool file_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The copy reaches the disk before its name says it is today's backup.
Result<void> flush_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno_text(errno));
  if (::fsync(fd.get()) != 0) return fail(errno_text(errno));
  return {};
}

// The vault file as stored, compacted into `temp` through a read-only connection of its own.
Result<void> copy_vault(const std::filesystem::path& vault_path, const std::filesystem::path& temp) {
  auto source = db::open_connection(vault_path, db::kBusyTimeout, db::OpenMode::kReadOnly);
  if (!source) return source.failure();
  // An empty file of this user's alone for the copy to fill: SQLite would create it with the
  // process's default mode.
  if (auto made = create_private_file(temp); !made) return made.failure();
  auto vacuum = source->prepare("VACUUM INTO ?1");
  if (!vacuum) return fail("could not copy the vault: {}", vacuum.error());
  if (auto bound = vacuum->bind_text(1, lossy_utf8(temp.string())); !bound) {
    return fail("could not copy the vault: {}", bound.error());
  }
  if (auto ran = vacuum->run(); !ran) return fail("could not copy the vault: {}", ran.error());
  return flush_file(temp);
}

Result<std::optional<std::filesystem::path>> make_locked(const std::filesystem::path& vault_path,
                                                         std::string_view utc_now) {
  const std::filesystem::path folder = backup_folder(vault_path);
  if (auto made = config::create_private_folders(folder); !made) return made.failure();
  const std::string stem = backup_stem(vault_path);
  std::string date;
  dashes_to_underscores(utc_now, 10, date);
  const std::filesystem::path target = folder / fmt::format("{}_{}.vault", stem, date);
  if (file_exists(target)) return std::optional<std::filesystem::path>();

  std::filesystem::path temp = target;
  temp.replace_extension("vault.tmp");
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);  // left by an earlier attempt that failed
  if (auto copied = copy_vault(vault_path, temp); !copied) {
    std::filesystem::remove(temp, ignored);
    return copied.failure();
  }
  std::error_code renamed;
  std::filesystem::rename(temp, target, renamed);
  if (renamed) return fail(remove_file_and_describe_error(temp, renamed));
  if (auto pruned = prune_backups(folder, stem); !pruned) return pruned.failure();
  return std::optional(target);
}

}  // namespace

Result<std::optional<std::filesystem::path>> make_daily_backup(const std::filesystem::path& vault_path,
                                                               std::string_view utc_now) {
  std::lock_guard held(backup_mutex);
  return make_locked(vault_path, utc_now);
}

void daily_backup_thread(const std::filesystem::path& vault_path) {
  auto written = make_daily_backup(vault_path, now_utc());
  if (!written) {
    log::warn(kLogTarget, "daily backup failed (non-fatal): {}", written.error());
  } else if (*written) {
    log::info(kLogTarget, "daily backup written: {}", lossy_utf8((*written)->string()));
  }
}

void spawn_daily_backup(const std::filesystem::path& config_path, const std::filesystem::path& vault_path) {
  auto config = config::load_app_config(config_path);
  if (!config || !config->daily_backups) return;
  try {
    std::thread(daily_backup_thread, vault_path).detach();
  } catch (const std::system_error& error) {
    // No thread, no copy today; the next trigger tries again.
    log::warn(kLogTarget, "daily backup failed (non-fatal): {}", error.what());
  }
}

}  // namespace tsl::backup

#pragma once
// One compacted copy of the current vault file per UTC day, in the folder "backups" beside it,
// the newest five of each vault kept. A copy is made on a thread of its own through a read-only
// connection and holds no application lock.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::backup {

inline constexpr std::size_t kBackupsKept = 5;

// "backups" in the vault file's folder ("." when the path names none).
std::filesystem::path backup_folder(const std::filesystem::path& vault_path);
// The vault file's name without its extension, as text; "vault" when the path names no file.
std::string backup_stem(const std::filesystem::path& vault_path);
// Exactly the stem, "_", YYYY_MM_DD and ".vault", byte for byte.
bool is_backup_file_name(std::string_view name, std::string_view stem);

// Writes today's copy (`utc_now` is a time text YYYY-MM-DDTHH:MM:SSZ) and prunes; answers the
// path written, or none when today's copy exists already.
Result<std::optional<std::filesystem::path>> make_daily_backup(const std::filesystem::path& vault_path,
                                                               std::string_view utc_now);
// Deletes all but the newest five backups of the stem in the folder; no other file is touched.
Result<void> prune_backups(const std::filesystem::path& folder, std::string_view stem);

// Makes today's copy now and logs the outcome: the body of the backup thread.
void daily_backup_thread(const std::filesystem::path& vault_path);
// Starts the backup thread, which nobody waits for, when the configuration has backups on.
void spawn_daily_backup(const std::filesystem::path& config_path, const std::filesystem::path& vault_path);

}  // namespace tsl::backup

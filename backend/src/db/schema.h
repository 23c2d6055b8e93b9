#pragma once
// The vault file's tables and indexes, and the checks made before they are created.
#include <chrono>
#include <filesystem>

#include "base/result.h"
#include "db/connection.h"

namespace tsl::db {

// What an opened file holds, told without writing to it.
enum class FileContents {
  Empty,    // no table at all: a new file, or one SQLite has never written
  Vault,    // has the `vault` table
  Foreign,  // some other application's database: it must be left exactly as it is
};

// Reads the file's catalogue. A file that is not an SQLite database fails with SQLite's text.
Result<FileContents> inspect_file_contents(Connection& connection);

// Creates whatever table or index of the schema is missing and leaves existing ones unchanged;
// each statement commits by itself and the first failure stops the script.
Result<void> run_schema_script(Connection& connection);

// Opens the vault file (creating it when missing) and runs the schema script.
Result<Connection> create_schema(const std::filesystem::path& path,
                                 std::chrono::milliseconds busy_timeout = kBusyTimeout);

}  // namespace tsl::db

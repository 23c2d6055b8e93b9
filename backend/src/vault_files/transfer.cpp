/*
 * Saves the vault under a new path, exports it as Base64 text and imports such text as a new file.
 * Save and import end in switch_database, which is handed the path to open; export leaves the
 * current database in place. They share the vault slot, the database path, the passphrase and the
 * sync flag in AppState, read under their own locks. Before touching the vault file, save and
 * export check for an empty slot during a sync, and import asks refuse_while_syncing. One size
 * limit covers what is exported and what is imported.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/fd.h"
#include "base/private_file.h"
#include "base/secure.h"
#include "config/app_config.h"
#include "config/data_dir.h"
#include "vault_files/files.h"
#include "vault_files/held_slot.h"
#include "vault_files/paths.h"

namespace tsl::vault_files {

namespace {

constexpr std::uint64_t kMiB = 1'048'576;

// A folder of our own under the system's temporary folder, removed with its contents.
class PrivateTempDir {
 public:
  static Result<PrivateTempDir> make() {
    // mkdtemp writes the final name over the six X's in place, so the pattern must be a writable
    // string and holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-export-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail(errno_text(errno));
    return PrivateTempDir(pattern);
  }
  // The moved-from object is left with an empty path, which its destructor takes as nothing to
  // remove; otherwise the folder would vanish while the new owner still uses it.
  PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateTempDir& operator=(PrivateTempDir&&) = delete;
  ~PrivateTempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// The size is tested before a byte is read, so an oversized file never reaches memory.
Result<SecureBytes> read_limited(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno_text(errno));
  struct stat st {};
  // The size comes from the open descriptor, so it belongs to the file being read even if the path
  // is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return fail(errno_text(errno));
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (auto allowed = check_vault_size(size); !allowed) return allowed.failure();
  SecureBytes bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  // One read may return fewer bytes than asked, so the loop goes on from done. A signal repeats
  // the call, and an early end of file leaves the buffer to be cut to what arrived.
  while (done < bytes.size()) {
    ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.truncate(done);
  return bytes;
}

// What Base64 text of this length decodes to, when it is well-formed; lets an oversized import
// be refused before it is decoded.
std::uint64_t decoded_size(std::string_view text) {
  // A length that is not a multiple of 4 gives 0, which passes the size check and leaves the
  // verdict to base64_decode.
  if (text.size() % 4 != 0) return 0;
  // Four characters carry three bytes, less one for each closing '='. "TWE=" gives 3 - 1 = 2 and
  // "TQ==" gives 3 - 2 = 1.
  std::uint64_t size = text.size() / 4 * 3;
  if (!text.empty() && text.back() == '=') --size;
  if (text.size() > 1 && text[text.size() - 2] == '=') --size;
  return size;
}

Result<void> write_new_file(const std::filesystem::path& path, const SecureBytes& bytes) {
  auto made = create_private_file(path);
  if (!made) return made.failure();
  const UniqueFd& fd = *made;
  if (std::error_code wrote = write_all(fd.get(), bytes.view())) return fail(wrote.message());
  // The bytes are forced to disk before success is reported, since the caller opens the file as
  // the database next.
  if (::fsync(fd.get()) != 0) return fail(errno_text(errno));
  return {};
}

// Tries "Name.vault", then "Name (2).vault" up to "Name (999).vault", and after that puts the time
// in milliseconds in the name.
std::filesystem::path pick_import_name(const std::filesystem::path& folder, const std::string& stem) {
  std::filesystem::path first = folder / fmt::format("{}.{}", stem, "vault");
  if (!path_exists(first)) return first;
  for (int n = 2; n <= 999; ++n) {
    std::filesystem::path numbered = folder / fmt::format("{} ({}).{}", stem, n, "vault");
    if (!path_exists(numbered)) return numbered;
  }
  return folder / fmt::format("{}-{}.{}", stem, unix_millis(), "vault");
}

Result<void> copy_vault_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Must come before the copy: SQLite could take a journal left beside the old target as belonging
  // to the new file.
  remove_leftover_journals(to);
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return fail(error.message());
  // The copy takes the mode of a file it replaces; it is this user's alone.
  return make_file_private(to);
}

}  // namespace

// A size equal to the limit passes. The message divides in whole MiB, so fractions are dropped.
Result<void> check_vault_size(std::uint64_t size) {
  if (size <= kVaultBytesLimit) return {};
  return fail("Vault file is too large ({} MiB); the limit is {} MiB", size / kMiB, kVaultBytesLimit / kMiB);
}

// Closes the vault, copies its file and opens the copy. The locks on the path, passphrase and slot
// end with their blocks, before the copy and the switch.
Result<std::string> save_database_as(AppState& state, const std::filesystem::path& new_path) {
  auto serialized = serialize_file_commands();
  std::filesystem::path old_path;
  std::optional<SecureString> passphrase;
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    // Copying a file onto itself would empty it, whatever the spelling.
    if (same_path(new_path, **db_path) || same_file(new_path, **db_path)) return path_text(**db_path);
    auto stored = lock_passphrase(state);
    if (!stored) return stored.failure();
    passphrase = **stored;
    old_path = **db_path;
  }
  OptionalText passphrase_text;
  // This is a view into passphrase, which therefore has to outlive both switch_database calls
  // below.
  if (passphrase) passphrase_text = passphrase->view();
  {
    auto slot = lock_named(state.vault);
    if (!slot) return slot.failure();
    // A sync holding the vault is still writing to the file.
    if (!(*slot)->has_value()) {
      if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
        return fail(no_database_message(state));
      }
    }
    (*slot)->reset();
  }
  auto copied = copy_vault_file(old_path, new_path);
  Result<std::string> answer =
      copied ? switch_database(state, new_path, passphrase_text) : Result<std::string>(copied.failure());
  if (answer) return answer;
  // If the copy or the switch failed, the old database is opened again. The result of that is
  // dropped so the caller gets the first error.
  static_cast<void>(switch_database(state, old_path, passphrase_text));
  return answer;
}

Result<std::string> export_vault_bytes(AppState& state) {
  std::filesystem::path path;
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    path = **db_path;
  }
  // Held through the read: no command writes to the vault while it is copied.
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  // Declared outside the branch so the folder lasts until read_limited is done; it is removed on
  // return.
  std::optional<PrivateTempDir> temp;
  std::filesystem::path source = path;
  if ((*slot)->has_value()) {
    // SQLite's own copy is consistent even while a journal is in use; the file may not be.
    auto made = PrivateTempDir::make();
    if (!made) return made.failure();
    temp.emplace(std::move(*made));
    source = temp->path() / "export.vault";
    // VACUUM INTO refuses a target that already has content, which a fresh folder rules out.
    // Binding the path spares quoting it.
    auto vacuum = (**slot)->connection().prepare("VACUUM INTO ?1");
    if (!vacuum) return vacuum.failure();
    if (auto bound = vacuum->bind_text(1, source.native()); !bound) return bound.failure();
    if (auto ran = vacuum->run(); !ran) return ran.failure();
  } else if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
    return fail(no_database_message(state));
  }
  // With an empty slot and no sync, this reads the vault file itself. The limit applies to the
  // bytes exported, so a vacuumed copy may pass where the larger original would not.
  auto bytes = read_limited(source);
  if (!bytes) return bytes.failure();
  return base64_encode(bytes->view());
}

Result<std::string> import_vault_bytes(AppState& state, std::string_view bytes_base64, OptionalText suggested_name) {
  auto serialized = serialize_file_commands();
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing.failure();
  if (auto allowed = check_vault_size(decoded_size(bytes_base64)); !allowed) return allowed.failure();
  auto bytes = base64_decode(bytes_base64);
  if (!bytes) return bytes.failure();
  // The first check used an estimate, which is 0 for odd lengths; this one tests the real size.
  if (auto allowed = check_vault_size(bytes->size()); !allowed) return allowed.failure();
  auto data_dir = config::app_data_dir();
  if (!data_dir) return data_dir.failure();
  std::filesystem::path folder = *data_dir / "imports";
  if (auto made = config::create_private_folders(folder); !made) return made.failure();
  std::filesystem::path target = pick_import_name(folder, vault_file_stem(suggested_name.value_or("Imported vault")));
  if (auto written = write_new_file(target, *bytes); !written) return written.failure();
  return switch_database(state, target, std::nullopt);
}

}  // namespace tsl::vault_files

/*
 * Reads, searches and rewrites the file that holds this device's secret for each vault. A change
 * takes the lock, reads all entries, finds the vault's own, edits the list and writes the whole
 * list back, as remove_device_key does. The read, find and write functions do not lock by
 * themselves, so a caller that changes the file must hold the lock across all three. Entries of
 * other vaults have to be carried through unchanged, since each write replaces the entire file.
 */
#include "sync_store/device_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/fd.h"
#include "base/private_file.h"
#include "base/ids.h"
#include "crypto/crypto.h"

namespace tsl::sync_store {

namespace {

constexpr const char* kFileName = "device.keys";
constexpr const char* kTempExtension = ".keys.tmp";

// The errno of the step that just failed.
std::error_code last_error() { return {errno, std::system_category()}; }

// The whole file into a buffer that wipes itself: plain entries hold secret keys. The error is
// the file system's text.
Result<SecureBytes> read_all(const UniqueFd& fd) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(last_error().message());
  // Allocated once at full size, so secrets are never moved to a larger buffer. An empty file
  // gives zero bytes and later fails to parse, unlike a missing one.
  SecureBytes bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_error().message());
    if (n == 0) break;  // shrunk since fstat
    done += static_cast<std::size_t>(n);
  }
  // Keeps only what was read: if fstat said 500 bytes and the file ended after 480, the 20 unread
  // ones are cut off.
  bytes.truncate(done);
  return bytes;
}

}  // namespace

// One mutex for the whole process, created on the first call. It is not recursive: a thread that
// already holds the lock must not ask for it again.
std::unique_lock<std::mutex> lock_device_keys_file() {
  static std::mutex file;
  return std::unique_lock(file);
}

std::filesystem::path device_keys_file(const std::filesystem::path& config_path) {
  const std::filesystem::path folder = config_path.parent_path();
  // "/data/app.json" gives "/data/device.keys"; a bare "app.json" has no parent and gives
  // "./device.keys".
  return (folder.empty() ? std::filesystem::path(".") : folder) / kFileName;
}

Result<Entries> read_device_keys_file(const std::filesystem::path& keys_file) {
  UniqueFd fd(::open(keys_file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved at once, as a later call could overwrite errno.
    const std::error_code error = last_error();
    if (error == std::errc::no_such_file_or_directory) return Entries{};
    return fail("failed to read device keys: {}", error.message());
  }
  Result<SecureBytes> bytes = read_all(fd);
  if (!bytes) return fail("failed to read device keys: {}", bytes.error());
  Result<Entries> entries = device_keys_from_json(bytes->view());
  if (!entries) {
    // Reported as an error and not as an empty list: a caller that added its entry to an empty
    // list and wrote it back would erase the keys of every other vault.
    return fail("the device keys file is unreadable ({}) — sync cannot tell which device this is",
                entries.error());
  }
  return entries;
}

Result<void> write_device_keys_file(const std::filesystem::path& keys_file,
                                    const Entries& entries) {
  std::filesystem::path temp = keys_file;
  // Only the last extension is replaced, so "device.keys" becomes "device.keys.tmp" in the same
  // folder, where a rename stays within one file system.
  temp.replace_extension(kTempExtension);
  const SecureBytes bytes = encode_device_keys(entries);
  if (auto failed = replace_private_file(keys_file, temp, bytes.view())) {
    if (failed->step == ReplaceFailure::Step::Write) {
      return fail("failed to write device keys: {}", failed->error.message());
    }
    return fail("failed to move device keys into place: {}", failed->error.message());
  }
  return {};
}

std::optional<std::size_t> find_device_key_entry(const vault::Vault& vault, const Entries& entries) {
  if (!vault.encrypted()) {
    const std::string id = item_id_hex(vault.vault_id());
    for (std::size_t i = 0; i < entries.entries.size(); ++i) {
      const auto* plain = std::get_if<PlainEntry>(&entries.entries[i]);
      if (plain && plain->vault == id) return i;
    }
    return std::nullopt;
  }
  const crypto::SealingKeys keys = vault.sealing_keys();
  // With no key at hand no entry can be tried, so nullopt here does not prove that the file has
  // none for this vault.
  if (keys.key == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < entries.entries.size(); ++i) {
    const auto* sealed = std::get_if<SealedEntry>(&entries.entries[i]);
    if (!sealed) continue;
    // Only whether it opens matters; the opened contents are wiped as this scope ends.
    const Result<SecureBytes> opened =
        crypto::open_item(sealed->sealed, sealed->nonce, *keys.key, keys.vault_id.bytes, crypto::kDeviceKeyEntryId,
                          std::nullopt, crypto::SealDomain::DeviceKeyEntry);
    // A sealed entry names no vault, so trial opening is the only test; one sealed with another
    // vault's key fails and the search goes on.
    if (opened) return i;
  }
  return std::nullopt;
}

Result<void> remove_device_key(const vault::Vault& vault, const std::filesystem::path& keys_file) {
  const auto held = lock_device_keys_file();
  Result<Entries> entries = read_device_keys_file(keys_file);
  if (!entries) return entries.failure();
  const std::optional<std::size_t> index = find_device_key_entry(vault, *entries);
  if (!index) return {};
  // The index counts positions in this very list, so nothing may be added or removed between the
  // search and the erase.
  entries->entries.erase(entries->entries.begin() + static_cast<std::ptrdiff_t>(*index));
  return write_device_keys_file(keys_file, *entries);
}

}  // namespace tsl::sync_store

/*
 * Builds the diagnostics answer: product and build, the vault's state, the log folder, and then
 * the log tail. The vault's state becomes plain text first, so its locks are not held while log
 * files are read. A failed lock or an unresolved folder ends the call with that failure, while
 * unreadable log files merely leave their lines out.
 */
#include <string>

#include "base/app_identity.h"
#include "base/unicode.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/log_tail.h"
#include "json/record.h"
#include "vault/vault.h"

namespace tsl::diagnostics {

namespace {

// Counted over the log files together, not for each one.
constexpr std::size_t kReportLogLines = 200;

// The system and processor family the program was built for.
#if defined(__linux__)
constexpr std::string_view kBuildSystem = "linux";
#elif defined(__APPLE__)
constexpr std::string_view kBuildSystem = "macos";
#elif defined(__FreeBSD__)
constexpr std::string_view kBuildSystem = "freebsd";
#else
constexpr std::string_view kBuildSystem = "unknown";
#endif

#if defined(__x86_64__)
constexpr std::string_view kBuildArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kBuildArch = "aarch64";
#elif defined(__i386__)
// This names the build's target, not the machine: a 32-bit x86 build on a 64-bit system still
// reports "x86".
constexpr std::string_view kBuildArch = "x86";
#elif defined(__arm__)
constexpr std::string_view kBuildArch = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
// __riscv is defined for 32-bit targets too, so the register width is tested as well; those end up
// as "unknown".
constexpr std::string_view kBuildArch = "riscv64";
#else
constexpr std::string_view kBuildArch = "unknown";
#endif

// "open, format {}, encrypted|plaintext", or "not open (locked: {})" read while "vault" is held.
Result<std::string> vault_line(AppState& state) {
  auto vault = lock_named(state.vault);
  if (!vault) return vault.failure();
  // The first * opens the Result, the second reaches the guarded optional. It is bound by
  // reference, and the condition tests whether a vault is present.
  if (const std::optional<vault::Vault>& open = **vault) {
    return fmt::format("open, format {}, {}", open->header().format_version,
                       open->encrypted() ? "encrypted" : "plaintext");
  }
  // The vault's lock is still held here, so code that needs both must also take the vault first or
  // risk a deadlock.
  auto locked = lock_named(state.lock_state, "locked flag");
  if (!locked) return locked.failure();
  return fmt::format("not open (locked: {})", **locked);
}

}  // namespace

// The pointer only selects the overload and is never read. The record is built on the first call
// and then shared.
const json::Record& json_record(const Diagnostics*) {
  static const json::Record record("struct Diagnostics", json::required("version", &Diagnostics::version),
                                   json::required("report", &Diagnostics::report));
  return record;
}

Result<Diagnostics> get_diagnostics(AppState& state) {
  auto vault = vault_line(state);
  if (!vault) return vault.failure();
  auto folder = log_folder();
  if (!folder) return folder.failure();
  // A path's bytes need not be UTF-8, but the report travels as JSON text, hence the lossy
  // conversion.
  std::string report = fmt::format(
      "{} {}\nSystem: {} {}\nVault: {}\nVault format this build reads: {}\nLog folder: {}\n\n"
      "--- last log lines ---\n",
      kProductName, kAppVersion, kBuildSystem, kBuildArch, *vault, vault::kFormatVersion,
      lossy_utf8(folder->native()));
  report += last_log_lines(*folder, kReportLogLines);
  return Diagnostics{std::string(kAppVersion), std::move(report)};
}

}  // namespace tsl::diagnostics

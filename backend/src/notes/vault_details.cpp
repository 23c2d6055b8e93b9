/*
 * Composes the first note of a vault and stores it. The text is a line with date and host name
 * followed by four fixed Markdown paragraphs. Seeding creates an empty root note, turns the hex id
 * answered for it back into an ItemId, and writes title and text under that id; the first step
 * that fails ends it with that step's failure.
 */
#include "notes/vault_details.h"

#include <unistd.h>

#include <array>
#include <climits>

#include <fmt/format.h>

#include "base/ids.h"
#include "base/unicode.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"

namespace tsl::notes {

namespace {

constexpr std::string_view kTitle = "Vault Details";
constexpr std::string_view kUnknownHost = "this device";

constexpr std::string_view kPlaintext =
    "**This vault is currently plaintext (\"Simple\" mode).** Anyone with the file can read it \u2014 no "
    "passphrase protects it yet. Encrypting is one click away, in this toolbar's database menu. Even "
    "encrypted, some things about a vault stay visible without the passphrase \u2014 sizes, counts, timing. "
    "See Help \u2192 **What your vault file reveals** for exactly what that is and isn't.";
constexpr std::string_view kDevices =
    "**Want this vault on more than one device?** Don't just copy the file around \u2014 pairing keeps them "
    "in sync instead of forking two copies. Open Sync from the toolbar to pair a device.";
constexpr std::string_view kPlatforms =
    "**Desktop and mobile handle files differently.** See Help \u2192 **Database switcher** for what "
    "Open/Save As/Encrypt actually do on each platform \u2014 they're not quite the same operation "
    "everywhere.";
constexpr std::string_view kOrdinary =
    "This is an ordinary note \u2014 edit it, delete it, whatever you like. Nothing else depends on it.";

std::string host_name() {
  // The array is zero-filled and gethostname gets one byte less than its size, so the last byte
  // stays zero and the text ends even where a long name is cut without a terminator.
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return std::string(kUnknownHost);
  const std::string text(name.data());
  if (!is_valid_utf8(text)) return std::string(kUnknownHost);
  return text;
}

}  // namespace

std::string vault_details_text(std::string_view date, std::string_view host) {
  // The paragraphs go in as arguments, not as part of the format string, so a brace in them would
  // not be taken for a placeholder.
  return fmt::format("Created {}, on {}.\n\n{}\n\n{}\n\n{}\n\n{}", date, host, kPlaintext, kDevices, kPlatforms,
                     kOrdinary);
}

Result<void> seed_vault_details_note(vault::Vault& vault, std::string_view date) {
  auto created = create_note_item(vault, kTitle, std::nullopt, true);
  if (!created) return created.failure();
  auto id = parse_item_id(*created);
  if (!id) return id.failure();
  return write_note_text(vault, *id, kTitle, vault_details_text(date, host_name()));
}

}  // namespace tsl::notes

/*
 * Builds the returned buffer from the loaded body first and wipes that body after, an order that
 * must stay.
 */
#include "sync/exchange/note_text.h"

namespace tsl::sync {

Result<SecureString> load_note_text(vault::Vault& vault, const ItemId& note) {
  auto loaded = vault::load_note_body(vault, note);
  if (!loaded) return loaded.failure();
  if (!*loaded) return SecureString();
  SecureString text(**loaded);
  wipe(**loaded);
  return text;
}

}  // namespace tsl::sync

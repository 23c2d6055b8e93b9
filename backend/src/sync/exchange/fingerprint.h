#pragma once
// Digests that two devices compute alike from data both hold: the fingerprint of one version of a
// note's title and text, the fingerprint of everything a note shows, and the id of the conflict
// snapshot both devices derive from the two versions of one conflict.
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::sync {

// SHA-256 over the title, one zero byte and the text, as 64 lower-case hex digits.
std::string version_fingerprint(std::string_view title, std::string_view content);

// The first 16 bytes of SHA-256 over "tsl-conflict-v1", the note's id bytes, then the winning and
// the losing version's fingerprints as hex text.
ItemId conflict_snapshot_id(const ItemId& note, std::string_view winner_fingerprint,
                                   std::string_view loser_fingerprint);

// SHA-256 over a note's title, text, parent, sort number, colours and tags, each with its
// separator; not its times, blob list or automatic-checkpoint switch, which differ between
// devices that agree on the note. 64 lower-case hex digits.
std::string note_fingerprint(const vault::NoteMeta& meta, std::string_view text);

// The fingerprint of the stored note; none when no item has the id.
Result<std::optional<std::string>> stored_note_fingerprint(vault::Vault& vault, const ItemId& note);

}  // namespace tsl::sync

#pragma once
// Merge bases: before a note changes, each paired device that has no base for it yet gets the
// note's title and text as they stand. The row is both that device's merge base and the mark that
// the note has a change the device has not received.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "vault/vault.h"

namespace tsl::sync_store {

// A note's title and text before a change (both empty for a note that is new or brought back).
struct NoteBase {
  ItemId note;
  std::string_view title;
  std::string_view content;
};

// Writes a base for every paired device without one for the note, each row on its own; rows
// already there are left as they are. Answers how many were written, or the first error (rows
// written before it stay). `except` is left out: the device a received note came from, which
// holds the note as it now stands here, so its base would be removed again at once.
Result<std::uint64_t> record_sync_bases(vault::Vault& vault, const ItemId& note, std::string_view title,
                                        std::string_view content, const std::optional<PeerId>& except = std::nullopt);

// Every paired device but `except`, each record opened so that one that cannot be read stops a
// change before any base is written: the list record_sync_bases writes to, for a batch of changes
// that lists the devices once.
Result<std::vector<PeerId>> paired_peers_except(vault::Vault& vault, const std::optional<PeerId>& except);

// The same rule for devices listed before by paired_peers_except.
Result<std::uint64_t> record_sync_bases_for(vault::Vault& vault, std::span<const PeerId> peers, const NoteBase& base);

}  // namespace tsl::sync_store

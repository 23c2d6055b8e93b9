#pragma once
// The other device's Offer and Want, checked before this device acts on them: an offer names
// each note once, by a valid id, and never an item this vault holds as a tag or template; a want
// asks for each note once, and only for notes this device offered; a fetch for each image once. What either names is all the
// exchange then sends, so it is what bounds the run. Each fault is a text naming the note.
#include <span>
#include <string>

#include "base/result.h"
#include "sync/exchange/offers.h"
#include "vault/vault.h"

namespace tsl::sync {

Result<void> check_offer(vault::Vault& vault, std::span<const OfferedNote> offered);
Result<void> check_want(std::span<const std::string> wanted, std::span<const std::string> offered);
// A fetch asks for each image once.
Result<void> check_fetch(std::span<const std::string> images);

}  // namespace tsl::sync

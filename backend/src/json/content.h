#pragma once
// A JSON value buffered as it stands: object members keep their order and their repeats. A tagged
// union's members wait in one until the tag is known, and are then read from it as the variant.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/wiping_allocator.h"

namespace tsl::json {

// Its lists zero the storage they outgrow: what they held may be plaintext.
struct Content {
  using Seq = std::vector<Content, WipingAllocator<Content>>;
  using Map = std::vector<std::pair<std::string, Content>, WipingAllocator<std::pair<std::string, Content>>>;
  using Data = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string,
                            Seq, Map>;

  Data data = nullptr;
};

// Zeroes every text of the value, member names included, over its whole capacity and leaves it
// empty: arguments may carry passphrases and secrets.
void wipe_content(Content& content);

}  // namespace tsl::json

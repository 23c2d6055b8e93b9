#pragma once
// A value already written as compact JSON: a command answers its text as it is, neither parsed
// again nor copied.
#include <string>

namespace tsl::json {

struct Encoded {
  std::string text;
};

}  // namespace tsl::json

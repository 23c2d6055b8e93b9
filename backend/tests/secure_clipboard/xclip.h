#pragma once
// Another program at the clipboard: xclip reading a target of the CLIPBOARD selection, or
// copying a text of its own the way a user's copy elsewhere would.
#include <stdio.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tsl::testing {

struct XclipRead {
  bool ok = false;  // false: no owner, or the owner does not offer the target
  std::string data;
};

inline XclipRead xclip_read(std::string_view target) {
  const std::string command = "xclip -selection clipboard -o -t '" + std::string(target) + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "could not run xclip";
    return {};
  }
  XclipRead read;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) read.data.append(buffer, got);
  const int status = pclose(pipe);
  read.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return read;
}

// The targets the clipboard's owner offers, one per line of xclip's answer.
inline std::vector<std::string> xclip_targets() {
  std::vector<std::string> targets;
  std::istringstream lines(xclip_read("TARGETS").data);
  for (std::string line; std::getline(lines, line);) targets.push_back(line);
  return targets;
}

// xclip takes the selection before its parent returns, then serves it in the background until
// the display ends.
inline void xclip_copy(std::string_view text) {
  FILE* pipe = popen("xclip -selection clipboard -i >/dev/null 2>&1", "w");
  if (pipe == nullptr) {
    ADD_FAILURE() << "could not run xclip";
    return;
  }
  fwrite(text.data(), 1, text.size(), pipe);
  if (pclose(pipe) != 0) ADD_FAILURE() << "xclip could not copy";
}

}  // namespace tsl::testing

#pragma once
// Another program at the clipboard: xclip reading a target of the CLIPBOARD (or PRIMARY) selection, or
// copying a text of its own the way a user's copy elsewhere would.
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tsl::testing {

struct XclipRead {
  bool ok = false;  // false: no owner, or the owner does not offer the target
  std::string data;
};

inline XclipRead xclip_read(std::string_view target, std::string_view selection = "clipboard") {
  const std::string command =
      "xclip -selection " + std::string(selection) + " -o -t '" + std::string(target) + "' 2>/dev/null";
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

// xclip's parent returns as soon as its background child is forked, before that child has taken
// the selection; until it has, this process may still own the clipboard. So the copy is done only
// once the owner is another program serving this text: one whose targets lack the password
// manager hint, which only this process's secret offer carries.
inline void xclip_copy(std::string_view text) {
  FILE* pipe = popen("xclip -selection clipboard -i >/dev/null 2>&1", "w");
  if (pipe == nullptr) {
    ADD_FAILURE() << "could not run xclip";
    return;
  }
  fwrite(text.data(), 1, text.size(), pipe);
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << "xclip could not copy";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto targets = xclip_targets();
    const bool secret_offer =
        std::find(targets.begin(), targets.end(), "x-kde-passwordManagerHint") != targets.end();
    const XclipRead read = xclip_read("UTF8_STRING");
    if (!secret_offer && read.ok && read.data == text) return;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "xclip never took the clipboard over";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tsl::testing

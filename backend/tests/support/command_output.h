#pragma once
// Runs a shell command of an independent program (a Python peer, a converter) and gives back
// what it printed on its standard output, or a failure naming its exit status and that output.
// Its standard error goes to the test's own.
#include <cstdio>
#include <string>

#include "base/result.h"

namespace tsl::testing {

inline Result<std::string> command_output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return fail("popen failed");
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = pclose(pipe);
  if (status != 0) return fail("`{}` exited with {}: {}", command, status, out);
  return out;
}

}  // namespace tsl::testing

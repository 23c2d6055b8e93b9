/*
 * Swaps the global log sink for one that appends to a vector, and puts the earlier sink back on
 * destruction.
 */
#pragma once
// Collects "LEVEL|target|message" of every record while it lives.
#include <string>
#include <vector>

#include "base/log.h"

namespace tsl::diagnostics::testing {

inline std::string_view level_name(log::Level level) {
  switch (level) {
    case log::Level::Error: return "ERROR";
    case log::Level::Warn: return "WARN";
    case log::Level::Info: return "INFO";
    case log::Level::Debug: return "DEBUG";
  }
  return "?";
}

class CapturedLog {
 public:
  CapturedLog() {
    // The sink keeps a pointer to this object, so copying is deleted below.
    previous_ = log::set_sink([this](const log::Record& r) {
      lines.push_back(fmt::format("{}|{}|{}", level_name(r.level), r.target, r.message));
    });
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  // Captures that overlap must end in reverse order, or an ended one's sink would be put back.
  ~CapturedLog() { log::set_sink(std::move(previous_)); }

  std::vector<std::string> lines;

 private:
  log::Sink previous_;
};

}  // namespace tsl::diagnostics::testing

#pragma once
// What the application finds when it starts: its folders and configuration, the vault used last
// (or the default one) opened, waiting for its passphrase or failed, and the one state every
// command shares. The shell calls this once, before its window exists, and registers the answer.
#include <filesystem>
#include <memory>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::app {

// Over the data folder of this run: the one "--data-dir" names, else the per-user one. An error
// (no data folder, an unreadable configuration file) stops the start.
Result<std::unique_ptr<AppState>> prepare_app_state();
// The same over the given data folder, created when missing.
Result<std::unique_ptr<AppState>> prepare_app_state(const std::filesystem::path& data_dir);

}  // namespace tsl::app

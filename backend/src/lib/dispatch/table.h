#pragma once
// The rows of the command table that the backend has bodies for.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "keepasshttp/transport.h"
#include "lib/dispatch/command.h"
#include "lib/shared/file_dialog.h"
#include "lib/shared/result.h"
#include "spelling/spelling.h"

namespace tsl::dispatch {

// What only the application shell can provide. A service left unset makes the rows that need
// it answer an error text; nothing else changes.
struct Platform {
  OpenFilePicker pick_open_file;  // dictionaries, appearance import
  SaveFilePicker pick_save_file;  // appearance export
  // Opens the main window's developer tools, or closes them when open; "main window not found".
  std::function<Result<void>()> toggle_devtools;
  // Adds a file that one of the shell's dialogs chose to the page's file-access scope.
  std::function<Result<void>(const std::filesystem::path&)> allow_fs_path;
};

// What a row answers when the shell gave it no file dialog.
inline constexpr std::string_view kNoFileDialog = "No file dialog is available";
// Where the main window, or the shell that makes it, is gone.
inline constexpr std::string_view kNoMainWindow = "main window not found";
// `allow_fs_path` for a file that none of this run's dialogs returned.
inline constexpr std::string_view kNotChosenInDialog = "That file was not chosen in a file dialog";

std::vector<Command> command_table(const Platform& platform = {});

// The rows by group, as command_table joins them.
void add_note_rows(std::vector<Command>& table);
void add_history_rows(std::vector<Command>& table);
void add_spelling_rows(std::vector<Command>& table, const Platform& platform);
void add_vault_file_rows(std::vector<Command>& table);
void add_shell_rows(std::vector<Command>& table, const Platform& platform);
// `keepass` is where the KeePassHTTP plug-in listens; tests point it at a stand-in.
void add_secret_rows(std::vector<Command>& table, const keepasshttp::Endpoint& keepass = {});

}  // namespace tsl::dispatch

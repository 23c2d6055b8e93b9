#pragma once
// What only the application shell can provide to the command rows, and the texts a row answers
// when the shell gave it nothing.
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/file_dialog.h"
#include "base/result.h"

namespace tsl::dispatch {

// A service left unset makes the rows that need it answer an error text; nothing else changes.
struct Platform {
  OpenFilePicker pick_open_file;  // dictionaries, appearance import
  SaveFilePicker pick_save_file;  // appearance export
  FolderPicker pick_import_folder;  // import source
  FolderPicker pick_export_folder;  // Markdown export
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

}  // namespace tsl::dispatch

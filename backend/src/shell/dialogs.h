#pragma once
// The native open and save dialogs, shown over the window without blocking its loop: each
// answers through its callback when the user closes it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "base/file_dialog.h"
#include "base/result.h"

namespace tsl::shell {

struct DialogRequest {
  bool save = false;
  std::string title;
  std::optional<std::string> default_path;  // a folder, a file, or for saving only a file name
  std::vector<FileFilter> filters;
  bool multiple = false;   // open only
  bool directory = false;  // open only: folders instead of files
};

// The chosen paths; none when the dialog was closed without a choice.
using DialogDone = std::function<void(Result<std::vector<std::filesystem::path>>)>;

// On the GTK thread only.
class FileDialogs {
 public:
  FileDialogs();
  ~FileDialogs();
  FileDialogs(const FileDialogs&) = delete;
  FileDialogs& operator=(const FileDialogs&) = delete;

  void show(GtkWindow* parent, const DialogRequest& request, DialogDone done);
  // Every dialog still open answers as closed without a choice.
  void close_all();

 private:
  struct Open;
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);

  std::map<GtkNativeDialog*, std::unique_ptr<Open>> open_;
};

}  // namespace tsl::shell

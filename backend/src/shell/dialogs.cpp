/*
 * Shows GTK's native file choosers without blocking and hands each result to a callback. Showing a
 * dialog builds a chooser from the request, stores it with its callback in a map keyed by the
 * dialog pointer, and returns while the dialog is still open. The response signal later takes that
 * entry out and answers with the paths, an empty list or an error. Closing all dialogs, which the
 * destructor also does, answers the remaining entries with an empty list. The map entry owns the
 * chooser's reference, so it must last until the dialog is answered.
 */
#include "shell/dialogs.h"

#include <utility>

#include "shell/gobject_ptr.h"

namespace tsl::shell {

namespace fs = std::filesystem;

struct FileDialogs::Open {
  GObjectPtr<GtkFileChooserNative> dialog;
  DialogDone done;
};

namespace {

// "*.[jJ][sS][oO][nN]": GTK's patterns match letter case exactly, the user's files do not.
std::string pattern_for(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // Digits, punctuation and non-ASCII bytes have no second case here and stay as they are: "mp3"
    // becomes "*.[mM][pP]3".
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += {'[', lower, upper, ']'};
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

void start_at(GtkFileChooser* chooser, const DialogRequest& request) {
  if (!request.default_path || request.default_path->empty()) return;
  const fs::path path(*request.default_path);
  std::error_code error;
  // An existing folder is opened itself. Any other path is split: when saving, "/home/a/x.json"
  // opens "/home/a" with "x.json" filled in, while a bare "x.json" has no parent and only fills in
  // the name. A failed lookup counts as not a folder.
  if (fs::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  if (request.save) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (path.is_absolute()) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

Result<std::vector<fs::path>> chosen(GtkFileChooser* chooser) {
  std::vector<fs::path> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  // The paths above are copies, so the list and its strings can be freed here.
  g_slist_free_full(names, g_free);
  // A choice outside the local file system has no file name.
  if (paths.empty()) return fail("The chosen file is not on this computer");
  return paths;
}

}  // namespace

void FileDialogs::show(GtkWindow* parent, const DialogRequest& request, DialogDone done) {
  // Save wins when both save and directory are set.
  GtkFileChooserAction action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  GObjectPtr<GtkFileChooserNative> dialog(
      gtk_file_chooser_native_new(request.title.c_str(), parent, action, nullptr, nullptr));
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (request.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  } else {
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  }
  add_filters(chooser, request.filters);
  start_at(chooser, request);

  auto* native = GTK_NATIVE_DIALOG(dialog.get());
  gtk_native_dialog_set_modal(native, TRUE);
  g_signal_connect(native, "response", G_CALLBACK(on_response), this);
  // The entry is stored before the dialog is shown, so a response always finds it. The key was
  // taken before the move empties the holder.
  open_.emplace(native, std::make_unique<Open>(Open{std::move(dialog), std::move(done)}));
  gtk_native_dialog_show(native);
}

void FileDialogs::on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
  auto& open = static_cast<FileDialogs*>(self)->open_;
  auto found = open.find(dialog);
  if (found == open.end()) return;
  // The entry leaves the map before its callback runs, so the callback may show another dialog or
  // close all without this one being answered twice.
  std::unique_ptr<Open> done = std::move(found->second);
  open.erase(found);
  g_signal_handlers_disconnect_by_data(dialog, self);
  if (response == GTK_RESPONSE_ACCEPT) {
    done->done(chosen(GTK_FILE_CHOOSER(dialog)));
  } else {
    done->done(std::vector<fs::path>{});
  }
  // The dialog is still emitting this signal; its last reference goes once the loop is idle.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return gboolean{G_SOURCE_REMOVE}; },
                  done->dialog.release(), g_object_unref);
}

FileDialogs::FileDialogs() = default;
FileDialogs::~FileDialogs() { close_all(); }

void FileDialogs::close_all() {
  // Callbacks may call show, which inserts into open_; looping over a separate map keeps that from
  // disturbing the iteration.
  auto open = std::move(open_);
  open_.clear();
  for (auto& [dialog, entry] : open) {
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_native_dialog_destroy(dialog);
    entry->done(std::vector<fs::path>{});
  }
}

}  // namespace tsl::shell

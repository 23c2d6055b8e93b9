/*
 * Answers the page's plug-in calls by comparing the full call name and sending JSON text, or a
 * failure, through `respond`. Writing the clipboard, taking a base name and setting the title are
 * answered before the handler returns. Dialogs and clipboard reads move `respond` into a callback
 * and are answered from there. Calls with nothing to report answer with the JSON text "null".
 */
#include "shell/plugins.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/platform.h"
#include "json/record.h"
#include "shell/plugin_calls.h"

namespace tsl::shell {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOpen = "plugin:dialog|open";
constexpr std::string_view kSave = "plugin:dialog|save";
constexpr std::string_view kWriteText = "plugin:clipboard-manager|write_text";
constexpr std::string_view kReadText = "plugin:clipboard-manager|read_text";
constexpr std::string_view kBasename = "plugin:path|basename";
constexpr std::string_view kSetTitle = "plugin:window|set_title";

Result<std::string> required_text(const dispatch::Invoke& invoke, std::string_view key) {
  auto args = dispatch::Args::parse(invoke);
  if (!args) return args.failure();
  return args->required<std::string>(key);
}

// The page reads paths as JSON text, which must be UTF-8.
Result<std::vector<std::string>> path_texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> texts;
  for (const fs::path& path : paths) {
    // One bad name fails the whole choice, so the page does not get a list with files silently
    // left out.
    if (!g_utf8_validate(path.c_str(), -1, nullptr)) return fail("The chosen file's name is not valid UTF-8");
    texts.push_back(path.string());
  }
  return texts;
}

// Arguments are read before anything is shown, so a bad call fails without a dialog. The callback
// keeps a reference to `scope`, which must therefore outlive the open dialog.
void show_dialog(const dispatch::Invoke& invoke, dispatch::Respond respond, GtkWindow* window, FileDialogs& dialogs,
                 FileScope& scope) {
  auto options = read_dialog_options(invoke);
  if (!options) return respond(options.failure());
  const bool save = invoke.name == kSave;
  // A save dialog yields one file, so `multiple` and `directory` are forced to false for it
  // whatever the page sent.
  DialogRequest request{
      .save = save,
      .title = options->title.value_or(save ? "Save File" : "Open File"),
      .default_path = options->default_path,
      .filters = {},
      .multiple = !save && options->multiple.value_or(false),
      .directory = !save && options->directory.value_or(false),
  };
  for (const DialogFilter& filter : options->filters.value_or(std::vector<DialogFilter>{})) {
    request.filters.push_back({filter.name, filter.extensions});
  }
  // Copied out because the callback may run after `request` is gone.
  const bool multiple = request.multiple;
  dialogs.show(window, request, [respond = std::move(respond), &scope, multiple](auto chosen) {
    if (!chosen) return respond(chosen.failure());
    // Recorded before the answer leaves, so the page does not learn of a path that the scope has
    // yet to be told about.
    for (const fs::path& path : *chosen) scope.remember_chosen(path);
    auto texts = path_texts(*chosen);
    if (!texts) return respond(texts.failure());
    // Nothing chosen answers null even when several files were allowed, not an empty array. It
    // also keeps `front()` below from an empty list.
    if (texts->empty()) return respond(std::string("null"));
    // The shape follows the request, not the count: one file chosen with `multiple` set still
    // arrives as an array of one.
    if (multiple) return respond(json::encode(*texts));
    respond(json::encode(texts->front()));
  });
}

// Carries `respond` through GTK's untyped data pointer.
struct ReadText {
  dispatch::Respond respond;
};

// Takes back the ownership released when the text was requested, so the request is freed on
// return. GTK passes null when it got no text, which the page sees as an empty string.
void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<ReadText> read(static_cast<ReadText*>(data));
  read->respond(json::encode(std::string(text == nullptr ? "" : text)));
}

}  // namespace

void handle_plugin_call(const dispatch::Invoke& invoke, dispatch::Respond respond, GtkWindow* window,
                        FileDialogs& dialogs, FileScope& scope) {
  const std::string_view name = invoke.name;
  if (name == kOpen || name == kSave) return show_dialog(invoke, std::move(respond), window, dialogs, scope);
  if (name == kWriteText) {
    auto text = required_text(invoke, "text");
    if (!text) return respond(text.failure());
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text->data(), static_cast<gint>(text->size()));
    return respond(std::string("null"));
  }
  if (name == kReadText) {
    // Asked without waiting: the owner of the clipboard may be slow to hand its text over.
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_text,
                               std::make_unique<ReadText>(ReadText{std::move(respond)}).release());
    return;
  }
  if (name == kBasename) {
    auto file_name = path_basename(invoke);
    if (!file_name) return respond(file_name.failure());
    return respond(json::encode(*file_name));
  }
  if (name == kSetTitle) {
    auto title = window_title(invoke);
    if (!title) return respond(title.failure());
    // Tested after the arguments, so a malformed title is reported as such even when the window
    // has gone.
    if (window == nullptr) return respond(fail(std::string(dispatch::kNoMainWindow)));
    gtk_window_set_title(window, title->c_str());
    return respond(std::string("null"));
  }
  respond(fail(dispatch::command_not_found(name)));
}

}  // namespace tsl::shell

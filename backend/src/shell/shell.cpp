#include "shell/shell.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/log.h"
#include "config/data_dir.h"
#include "secure_clipboard/clipboard_loop.h"
#include "shell/asset_scheme.h"
#include "shell/bridge.h"
#include "shell/bridge_rules.h"
#include "shell/dialogs.h"
#include "shell/file_scope.h"
#include "shell/folder_memory.h"
#include "shell/gobject_ptr.h"
#include "shell/gtk_calls.h"
#include "shell/navigation.h"
#include "shell/network_process.h"
#include "shell/page_flush.h"
#include "shell/permissions.h"
#include "shell/plugins.h"

namespace tsl::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tessaline_lib::shell";

// "0.15.1" as the three numbers a WebDriver session reports; a part that is no number is 0.
std::vector<guint64> version_numbers(std::string_view version) {
  std::vector<guint64> numbers;
  while (numbers.size() < 3) {
    const std::size_t dot = std::min(version.find('.'), version.size());
    guint64 number = 0;
    std::from_chars(version.data(), version.data() + dot, number);
    numbers.push_back(number);
    version.remove_prefix(std::min(dot + 1, version.size()));
  }
  return numbers;
}

}  // namespace

// The main thread holds GTK's context from the window's creation to its end, also while no loop
// turns, so that work other threads hand to the GTK thread always waits for this one instead of
// running on theirs.
class ContextOwner {
 public:
  ContextOwner() : owned_(g_main_context_acquire(nullptr) == TRUE) {}
  ~ContextOwner() {
    if (owned_) g_main_context_release(nullptr);
  }
  ContextOwner(const ContextOwner&) = delete;
  ContextOwner& operator=(const ContextOwner&) = delete;
  bool owned() const { return owned_; }

 private:
  bool owned_;
};

struct Shell::Impl {
  Impl(const AppContext& context, const ShellOptions& options) : context(context), options(options) {}

  ContextOwner owner;  // first in, last out
  const AppContext& context;
  const ShellOptions options;
  GObjectPtr<WebKitWebsiteDataManager> data;
  GObjectPtr<WebKitWebContext> web;
  GtkWidget* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  std::unique_ptr<Bridge> bridge;
  FileDialogs dialogs;
  FileScope scope;
  FolderMemory folders{g_get_home_dir()};
  GtkCalls calls;
  dispatch::Dispatcher* dispatcher = nullptr;  // while the loop runs
  bool closing = false;  // the page is writing what it holds before the window goes

  void build();
  void answer(dispatch::Invoke invoke, dispatch::Respond respond);
  Result<void> toggle_devtools();
  // From a command thread: shows the dialog and waits for the user's choice.
  Result<std::optional<fs::path>> pick(DialogRequest request);
  // A folder for the flow, starting where that flow last chose one.
  Result<std::optional<fs::path>> pick_folder(std::string_view flow);

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer);
  static void on_close(WebKitWebView*, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
};

void Shell::Impl::build() {
  const fs::path storage = options.data_dir / "webview";
  data.reset(webkit_website_data_manager_new("base-data-directory", storage.c_str(), "base-cache-directory",
                                             (storage / "cache").c_str(), nullptr));
  // Everything the page asks of the network goes to the discard port and fails there.
#ifdef TSL_DEV_SERVER
  const char* const direct[] = {"localhost", nullptr};
#else
  const char* const* direct = nullptr;
#endif
  WebKitNetworkProxySettings* proxy =
      webkit_network_proxy_settings_new(std::string(context.main_window.proxy_url).c_str(), direct);
  webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);

  web.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  // The application checks spelling itself.
  webkit_web_context_set_spell_checking_enabled(web.get(), FALSE);
  register_asset_scheme(web.get(), context);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(web.get(), TRUE);
    g_signal_connect(web.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
  // A script's window.open must reach the guard to be refused and logged, not die unseen in the
  // pop-up blocker.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  // The pairing panel reads a QR code from the camera; the permission handler decides who may.
  webkit_settings_set_enable_media_stream(settings.get(), TRUE);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.get(), "settings", settings.get(),
                                      "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "close", G_CALLBACK(on_close), this);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), std::string(context.main_window.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), context.main_window.width, context.main_window.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

  bridge = std::make_unique<Bridge>(view, [this](dispatch::Invoke invoke, dispatch::Respond respond) {
    answer(std::move(invoke), std::move(respond));
  });
  if (options.without_custom_css) {
    WebKitUserScript* script =
        webkit_user_script_new("window.__tslWithoutCustomCss = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
  }
}

void Shell::Impl::answer(dispatch::Invoke invoke, dispatch::Respond respond) {
  if (is_plugin_call(invoke.name)) {
    handle_plugin_call(invoke, std::move(respond), window == nullptr ? nullptr : GTK_WINDOW(window), dialogs, scope);
    return;
  }
  if (dispatcher == nullptr) return respond(fail("The application is closing"));
  dispatcher->invoke(std::move(invoke), std::move(respond));
}

Result<void> Shell::Impl::toggle_devtools() {
  if (view == nullptr) return fail(std::string(dispatch::kNoMainWindow));
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  // The inspector itself is asked: the context menu opens it too, without this command.
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return {};
}

Result<std::optional<fs::path>> Shell::Impl::pick(DialogRequest request) {
  using Chosen = Result<std::vector<fs::path>>;
  auto answer = calls.wait_for<Chosen>([this, request](GtkCalls::Finish<Chosen> finish) {
    if (window == nullptr) return finish(std::vector<fs::path>{});
    dialogs.show(GTK_WINDOW(window), request, [this, finish](Chosen chosen) {
      if (chosen) {
        for (const fs::path& path : *chosen) scope.remember_chosen(path);
      }
      finish(std::move(chosen));
    });
  });
  // A window closed while its dialog was open counts as a dialog closed without a choice.
  if (!answer) return std::optional<fs::path>();
  if (!*answer) return answer->failure();
  if ((*answer)->empty()) return std::optional<fs::path>();
  return std::optional<fs::path>((*answer)->front());
}

Result<std::optional<fs::path>> Shell::Impl::pick_folder(std::string_view flow) {
  auto chosen = pick(DialogRequest{.save = false,
                                   .title = "",
                                   .default_path = folders.start_for(flow).string(),
                                   .filters = {},
                                   .multiple = false,
                                   .directory = true});
  if (chosen && *chosen) folders.remember(flow, **chosen);
  return chosen;
}

gboolean Shell::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view url = uri == nullptr ? "" : uri;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    refuse_new_window(url);
  } else if (navigation_guard(url)) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* Shell::Impl::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  refuse_new_window(uri == nullptr ? "" : uri);
  return nullptr;
}

// Only the camera and the clipboard's read, for the application's own page; every other request
// (microphone, location, notifications, the screen, …) is refused.
gboolean Shell::Impl::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const std::string_view page = uri == nullptr ? "" : uri;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) && may_read_clipboard(page)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (may_use_camera(page, webkit_user_media_permission_is_for_video_device(media) != FALSE,
                       webkit_user_media_permission_is_for_audio_device(media) != FALSE)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

// The view asks to be closed (a WebDriver session ending, say): the window goes with it.
void Shell::Impl::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<Impl*>(data);
  if (self->window != nullptr) gtk_widget_destroy(self->window);
}

// The window manager's close (its button, WM_DELETE_WINDOW): the page first writes the open note,
// so that words typed just before are not lost; further requests meanwhile change nothing.
gboolean Shell::Impl::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<Impl*>(data);
  if (self->closing || self->view == nullptr) return self->closing;
  self->closing = true;
  flush_page(self->view, kPageFlushLimit, [self] {
    if (self->window != nullptr) gtk_widget_destroy(self->window);
  });
  return TRUE;
}

void Shell::Impl::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Impl*>(data);
  self->bridge.reset();
  self->window = nullptr;
  self->view = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void Shell::Impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(self->context.product_name).c_str());
  const auto version = version_numbers(self->context.version);
  webkit_application_info_set_version(info, version[0], version[1], version[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

// The session drives the window's own view; no second view is ever made.
WebKitWebView* Shell::Impl::on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Impl*>(data)->view;
}

Result<std::unique_ptr<Shell>> Shell::create(const AppContext& context, const ShellOptions& options) {
  if (auto made = config::create_private_folders(options.data_dir / "webview"); !made) return made.failure();
  auto impl = std::make_unique<Impl>(context, options);
  if (!impl->owner.owned()) return fail("GTK is already in use by another thread");
  impl->build();
  return std::unique_ptr<Shell>(new Shell(std::move(impl)));
}

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Shell::~Shell() {
  impl_->dialogs.close_all();
  impl_->calls.stop();
  if (impl_->window != nullptr) gtk_widget_destroy(impl_->window);
  // Answers posted by the dispatcher's last calls are dropped here, on the GTK thread. The turns
  // are bounded: without a window, nothing should keep the loop busy, but a timer could.
  constexpr int kLastTurns = 1000;
  for (int turn = 0; turn < kLastTurns && g_main_context_pending(nullptr); ++turn) {
    g_main_context_iteration(nullptr, FALSE);
  }
  // Letting go of the engine closes its network process's connection, upon which that process
  // writes what the page stored and ends; this process must not end before it.
  NetworkProcesses network = NetworkProcesses::find();
  impl_->web.reset();
  impl_->data.reset();
  if (!network.wait_for_end(kNetworkProcessEndLimit)) {
    log::warn(kTarget, "The web engine did not end in time; what the page stored last may be lost");
  }
}

dispatch::Platform Shell::platform() {
  Impl* impl = impl_.get();
  return dispatch::Platform{
      .pick_open_file = [impl](const FileFilter& filter) {
        return impl->pick(DialogRequest{.save = false,
                                        .title = "Open File",
                                        .default_path = std::nullopt,
                                        .filters = {filter},
                                        .multiple = false,
                                        .directory = false});
      },
      .pick_save_file = [impl](const FileFilter& filter, std::string_view suggested_name) {
        return impl->pick(DialogRequest{.save = true,
                                        .title = "Save File",
                                        .default_path = std::string(suggested_name),
                                        .filters = {filter},
                                        .multiple = false,
                                        .directory = false});
      },
      .pick_import_folder = [impl]() { return impl->pick_folder("import"); },
      .pick_export_folder = [impl]() { return impl->pick_folder("export"); },
      .toggle_devtools = [impl]() -> Result<void> {
        auto toggled = impl->calls.wait_for<Result<void>>(
            [impl](GtkCalls::Finish<Result<void>> finish) { finish(impl->toggle_devtools()); });
        if (!toggled) return fail(std::string(dispatch::kNoMainWindow));
        return *toggled;
      },
      .allow_fs_path = [impl](const fs::path& path) { return impl->scope.allow(path); },
  };
}

EventSink Shell::event_sink() { return impl_->bridge->event_sink(); }

void Shell::run(dispatch::Dispatcher& dispatcher) {
  impl_->dispatcher = &dispatcher;
  if (impl_->window != nullptr) {
    gtk_widget_show_all(impl_->window);
    webkit_web_view_load_uri(impl_->view, std::string(impl_->context.main_window.content_address).c_str());
    gtk_main();
  }
  impl_->dispatcher = nullptr;
  // Commands waiting for a dialog, the developer tools or the clipboard are released before the
  // dispatcher stops, so that it can finish every call it accepted.
  impl_->dialogs.close_all();
  impl_->calls.stop();
  secure_clipboard::stop_gtk_thread();
}

}  // namespace tsl::shell

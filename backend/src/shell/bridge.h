#pragma once
// The page's road to the backend: a script that runs before any script of the page defines
// `window.__tsl` with invoke(name, args), listen(event, handler) and beforeClose(handler) (run and
// awaited before the window goes), and the message handler that
// takes each invoke. Only the application's own page is answered; every call is answered once.
#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "dispatch/args.h"
#include "dispatch/dispatcher.h"
#include "shell/gobject_ptr.h"
#include "state/event_sink.h"

namespace tsl::shell {

// Called on the GTK thread for each accepted call; `respond` may run on any thread, once.
using CallHandler = std::function<void(dispatch::Invoke, dispatch::Respond)>;

class Bridge {
 public:
  // Installs the script and the handler into the view's content manager before its page loads.
  // Both stay referenced until the bridge goes, also when the window is destroyed first.
  Bridge(WebKitWebView* view, CallHandler handler);
  // Answers still on their way are dropped.
  ~Bridge();
  // Events from any thread to the page's listeners of their name, on the GTK thread; an event
  // that arrives once the bridge is gone is dropped.
  EventSink event_sink() const;
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);

  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> content_;
  CallHandler handler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The page the events go to; only the GTK thread reads it or lets it go.
  struct Page {
    WebKitWebView* view;
  };
  std::shared_ptr<Page> page_ = std::make_shared<Page>(Page{view_.get()});
  gulong signal_ = 0;
};

}  // namespace tsl::shell

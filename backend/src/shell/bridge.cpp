#include "shell/bridge.h"

#include <malloc.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "base/secure.h"
#include "base/unicode.h"
#include "shell/bridge_rules.h"
#include "shell/gtk_calls.h"
#include "shell/navigation.h"

namespace tsl::shell {

namespace {

constexpr std::string_view kTarget = "tessaline_lib::shell";
constexpr char kChannel[] = "tsl";

// The page sends the arguments as JSON text, so the backend reads them with its own strict
// reader; the answer comes back as the text of an envelope, so an error keeps its exact text.
constexpr char kBridgeScript[] = R"js((() => {
  "use strict";
  const channel = window.webkit.messageHandlers.tsl;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  // The parts of long answers, handed over by the shell before their reply names them: an
  // array's parts parsed as they come, any other value's one text parsed when asked for.
  const held = new Map();
  const beforeClose = new Set();
  const bridge = {
    async invoke(name, args = {}) {
      const reply = JSON.parse(await post({ name: String(name), args: JSON.stringify(args ?? {}) }));
      if (!reply.ok) throw new Error(reply.error);
      if (!("held" in reply)) return reply.value;
      const entry = held.get(reply.held);
      held.delete(reply.held);
      return entry.array ? entry.parts.flat() : JSON.parse(entry.parts[0]);
    },
    listen(event, handler) {
      const key = String(event);
      if (!listeners.has(key)) listeners.set(key, new Set());
      // A wrapper of its own, so that listening twice with one handler needs two unlistens.
      const entry = (payload) => handler(payload);
      listeners.get(key).add(entry);
      return () => {
        listeners.get(key)?.delete(entry);
      };
    },
    beforeClose(handler) {
      const entry = async () => handler();
      beforeClose.add(entry);
      return () => {
        beforeClose.delete(entry);
      };
    },
  };
  Object.defineProperty(window, "__tsl", { value: Object.freeze(bridge) });
  // The shell awaits this before the window goes; a handler that fails keeps none of the others
  // from running.
  Object.defineProperty(window, "__tslBeforeClose", {
    value: async () => {
      await Promise.allSettled([...beforeClose].map((entry) => entry()));
    },
  });
  // The backend's events arrive here as JSON text, so nothing of a payload is ever read as
  // script. One listener that throws does not keep the event from the others.
  const deliver = (event, payload) => {
    const entries = listeners.get(String(event));
    if (!entries || entries.size === 0) return;
    const value = JSON.parse(payload);
    for (const entry of [...entries]) {
      try {
        entry(value);
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, "__tslDeliver", { value: deliver });
  // The engine keeps each text in a block of its allocator's next size: a text of 2 KB takes
  // 3 KB (measured: 100,000 notes of 2 KB held 306 MB of text as parsed, 198 MB as below). So
  // the long texts of an array's part are cut from one text that holds them all, which costs
  // their length. In a part the shell marks wide, the texts beyond Latin-1 go into one of their
  // own, so that they never widen the others to two bytes a character; the values are the same
  // whichever way they are cut.
  const longText = 256;
  const beyondLatin1 = /[^\x00-\xff]/;
  const cutFromOne = (places) => {
    const whole = places.map(([element, key]) => element[key]).join("");
    let at = 0;
    for (const [element, key] of places) {
      const end = at + element[key].length;
      element[key] = whole.slice(at, end);
      at = end;
    }
  };
  const compact = (elements, wide) => {
    const places = [];
    for (const element of elements) {
      if (element === null || typeof element !== "object") continue;
      for (const key of Object.keys(element)) {
        const value = element[key];
        if (typeof value === "string" && value.length >= longText) places.push([element, key]);
      }
    }
    if (!wide) return cutFromOne(places);
    const narrow = [], widened = [];
    for (const place of places) (beyondLatin1.test(place[0][place[1]]) ? widened : narrow).push(place);
    cutFromOne(narrow);
    cutFromOne(widened);
  };
  Object.defineProperty(window, "__tslHold", {
    value: (id, text, array, wide) => {
      if (!held.has(id)) held.set(id, { array: array === 1, parts: [] });
      const entry = held.get(id);
      if (!entry.array) {
        entry.parts.push(text);
        return;
      }
      const elements = JSON.parse(text);
      compact(elements, wide === 1);
      entry.parts.push(elements);
    },
  });
})();)js";

// The reply of one message, held until its answer arrives. WebKit's objects are touched on the
// GTK thread only, whichever thread drops the last reference.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view, std::shared_ptr<bool> alive)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
        alive_(std::move(alive)) {}
  ~PendingReply() {
    post_to_gtk([reply = reply_, context = context_, view = view_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
      g_object_unref(view);
    });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // On the GTK thread.
  void send(const std::string& envelope) const {
    if (!*alive_) return;
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

  // On the GTK thread. A long answer's text goes to the page as the argument of a call, which
  // hands its bytes over as they are: no script string is made of them on this side, and the
  // page parses them once. The reply that names it follows once the page holds it.
  static void send_held(std::shared_ptr<PendingReply> self, std::string text);

 private:
  static void on_held(GObject* view, GAsyncResult* result, gpointer pending);

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  WebKitWebView* view_;
  std::shared_ptr<bool> alive_;
};

// Numbers the long answers of this process; only the GTK thread counts.
std::uint64_t next_held = 0;

// A long array goes over in parts of about this size, each the argument of a call of its own:
// while the page parses one part, the next is already under way. Measured at 100,000 notes,
// parts of 2 MiB start the window sooner than parts of 512 KiB or of 8 MiB.
constexpr std::size_t kHeldPartBytes = std::size_t{2} << 20;

// A long answer the page is being handed, until the page holds every part of it.
struct Held {
  std::shared_ptr<PendingReply> pending;
  std::uint64_t id;
  std::size_t parts_left;
  std::size_t bytes;
  std::string failure;  // the first call's failure, if any
};

// After an answer this long (the whole vault at start) the allocator is asked to give back what
// the answer and its parts' copies left free; shorter ones leave too little to be worth the walk.
constexpr std::size_t kGiveBackAfterBytes = std::size_t{16} << 20;

constexpr char kHoldCall[] = "window.__tslHold(id, text, array, wide);";

// One part as the argument GLib reads: its own copy, in brackets when it holds elements of an
// array, ended by a zero and wiped once the call no longer needs it.
GVariant* part_argument(std::string_view part, bool array) {
  auto owned = std::make_unique<std::string>();
  owned->reserve(part.size() + 2);
  if (array) owned->push_back('[');
  owned->append(part);
  if (array) owned->push_back(']');
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->c_str(), owned->size() + 1,
      [](gpointer data) {
        std::unique_ptr<std::string> text(static_cast<std::string*>(data));
        wipe(*text);
      },
      owned.get());
  owned.release();
  GVariant* argument = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return argument;
}

void PendingReply::send_held(std::shared_ptr<PendingReply> self, std::string text) {
  if (!*self->alive_) return wipe(text);
  // GLib takes the text as valid UTF-8 without looking: a text that is not never reaches it.
  if (!is_valid_utf8(text)) {
    wipe(text);
    log::warn(kTarget, "Dropped an answer: it is not valid UTF-8");
    return self->send(reply_envelope(fail("The answer is not valid UTF-8")));
  }
  const AnswerParts cut = answer_parts(text, kHeldPartBytes);
  WebKitWebView* view = self->view_;
  auto* held = std::make_unique<Held>(Held{std::move(self), ++next_held, cut.parts.size(), text.size(), {}}).release();
  for (std::string_view part : cut.parts) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "id", g_variant_new_double(static_cast<double>(held->id)));
    g_variant_builder_add(&arguments, "{sv}", "text", part_argument(part, cut.array));
    // The call takes numbers, texts and dictionaries only: each flag goes as 1 or 0.
    g_variant_builder_add(&arguments, "{sv}", "array", g_variant_new_double(cut.array ? 1 : 0));
    g_variant_builder_add(&arguments, "{sv}", "wide", g_variant_new_double(holds_wide_text(part) ? 1 : 0));
    webkit_web_view_call_async_javascript_function(view, kHoldCall, -1, g_variant_builder_end(&arguments), nullptr,
                                                   nullptr, nullptr, on_held, held);
  }
  wipe(text);
}

void PendingReply::on_held(GObject* view, GAsyncResult* result, gpointer data) {
  auto* held = static_cast<Held*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) {
    if (held->failure.empty()) held->failure = fmt::format("The page did not take the answer: {}", error->message);
    g_error_free(error);
  }
  if (--held->parts_left > 0) return;
  const std::unique_ptr<Held> done(held);
  done->pending->send(done->failure.empty() ? held_reply_envelope(done->id)
                                            : reply_envelope(dispatch::Answer(fail(done->failure))));
  if (done->bytes >= kGiveBackAfterBytes) malloc_trim(0);
}

// Answers exactly once, from any thread; a second answer is ignored. An answer may carry a
// resolved secret: our copies are zeroed once the page has it.
dispatch::Respond respond_to(std::shared_ptr<PendingReply> pending) {
  auto once = std::make_shared<std::once_flag>();
  return [pending = std::move(pending), once](dispatch::Answer answer) {
    std::call_once(*once, [&] {
      if (answer && answer->size() >= kShortestHeldAnswer) {
        post_to_gtk([pending, text = std::move(*answer)]() mutable { PendingReply::send_held(pending, std::move(text)); });
        return;
      }
      std::string envelope = reply_envelope(answer);
      if (answer) wipe(*answer);
      post_to_gtk([pending, envelope = std::move(envelope)]() mutable {
        pending->send(envelope);
        wipe(envelope);
      });
    });
  };
}

// The event and its JSON text go to the page as arguments of the call, never as script text.
constexpr char kDeliverCall[] = "window.__tslDeliver(event, payload);";

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload) {
  if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) ||
      !g_utf8_validate(payload.data(), static_cast<gssize>(payload.size()), nullptr)) {
    log::warn(kTarget, "Dropped the event {}: it is not valid UTF-8", event);
    return;
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  webkit_web_view_call_async_javascript_function(view, kDeliverCall, -1, g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

std::optional<std::string> text_property(JSCValue* object, const char* name) {
  JSCValue* property = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(property)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(property);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.emplace(data == nullptr ? "" : std::string(data, size));
    g_bytes_unref(bytes);
  }
  g_object_unref(property);
  return text;
}

}  // namespace

Bridge::Bridge(WebKitWebView* view, CallHandler handler)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      handler_(std::move(handler)) {
  signal_ = g_signal_connect(content_.get(), "script-message-with-reply-received::tsl", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kChannel, nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  webkit_user_script_unref(script);
}

EventSink Bridge::event_sink() const {
  std::weak_ptr<Page> page = page_;
  return [page](std::string_view event, std::string payload) {
    post_to_gtk([page, event = std::string(event), payload = std::move(payload)] {
      // A window closed since the event was sent drops it.
      if (auto open = page.lock()) deliver_event(open->view, event, payload);
    });
  };
}

Bridge::~Bridge() {
  *alive_ = false;
  g_signal_handler_disconnect(content_.get(), signal_);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  auto respond = respond_to(
      std::make_shared<PendingReply>(reply, jsc_value_get_context(message), self->view_.get(), self->alive_));

  const char* page = webkit_web_view_get_uri(self->view_.get());
  const std::string_view page_uri = page == nullptr ? "" : page;
  if (!page_may_invoke(page_uri)) {
    log::warn(kTarget, "Refused a call from a page outside the app: {}", origin_text(page_uri));
    respond(fail("This page may not call the application"));
    return TRUE;
  }
  std::optional<std::string> name;
  std::optional<std::string> args;
  if (jsc_value_is_object(message)) {
    name = text_property(message, "name");
    args = text_property(message, "args");
  }
  if (!name || !args) {
    respond(fail("A call needs a command name and its arguments as JSON text"));
    return TRUE;
  }
  self->handler_(dispatch::Invoke{std::move(*name), std::move(*args)}, std::move(respond));
  return TRUE;
}

}  // namespace tsl::shell

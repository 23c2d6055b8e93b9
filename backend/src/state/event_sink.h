#pragma once
// Events from the backend to the page ("sync://activity", "sync://paired"). Start-up stores the
// sink that the window provides; until then, and in tests without a window, events go nowhere.
#include <functional>
#include <string>
#include <string_view>

namespace tsl {

struct AppState;

// Called from any thread; the one that reaches a window hands each event to the GTK thread.
// `payload` is the event's JSON text.
using EventSink = std::function<void(std::string_view event, std::string payload)>;

// Stores the sink, replacing the one before; dropped when the slot's lock is marked failed.
void set_event_sink(AppState& state, EventSink sink);
// Sends one event through the stored sink, which runs outside the slot's lock.
void emit_event(AppState& state, std::string_view event, std::string payload);

}  // namespace tsl

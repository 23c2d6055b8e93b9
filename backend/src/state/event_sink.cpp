// The event sink slot: taken only long enough to copy the sink, so an event never waits on another.
#include "state/event_sink.h"

#include "state/app_state.h"

namespace tsl {

void set_event_sink(AppState& state, EventSink sink) {
  if (auto slot = state.event_sink.lock_unless_failed()) **slot = std::move(sink);
}

void emit_event(AppState& state, std::string_view event, std::string payload) {
  EventSink sink;
  if (auto slot = state.event_sink.lock_unless_failed()) sink = **slot;
  if (sink) sink(event, std::move(payload));
}

}  // namespace tsl

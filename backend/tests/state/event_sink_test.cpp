/*
 * Sends events through the state's single sink slot. Setting a sink replaces the one before it,
 * and an event sent while the slot is empty is lost, not kept for later.
 */
#include "state/event_sink.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/app_state.h"

namespace tsl {
namespace {

TEST(EventSink, EventsGoToTheLatestSinkAndNowhereBeforeOne) {
  AppState state("/data/tessaline.vault", "/data/config.json");
  emit_event(state, "sync://paired", R"({"paired":"lost"})");  // no sink yet: dropped

  std::vector<std::string> first, second;
  set_event_sink(state, [&](std::string_view event, std::string payload) {
    first.push_back(std::string(event) + " " + payload);
  });
  emit_event(state, "sync://activity", R"({"kind":"listening","port":null})");
  set_event_sink(state, [&](std::string_view event, std::string payload) {
    second.push_back(std::string(event) + " " + payload);
    // A sink may itself emit: the slot's lock is not held while it runs.
    if (payload != "{}") emit_event(state, event, "{}");
  });
  emit_event(state, "sync://paired", R"({"paired":"Laptop"})");

  EXPECT_EQ(first, std::vector<std::string>{R"(sync://activity {"kind":"listening","port":null})"});
  // The outer event is recorded before the nested one is sent, hence this order.
  EXPECT_EQ(second, (std::vector<std::string>{R"(sync://paired {"paired":"Laptop"})", "sync://paired {}"}));
}

}  // namespace
}  // namespace tsl

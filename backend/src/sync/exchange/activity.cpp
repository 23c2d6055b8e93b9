// The sync activities' results and their JSON forms.
#include "sync/exchange/activity.h"

#include "base/hex.h"
#include "json/writer.h"

namespace tsl::sync {

namespace {

// Anything other than Outgoing reads as "incoming", so a third direction would be written so too
// until it gets a case here.
std::string_view direction_text(SyncDirection direction) {
  return direction == SyncDirection::Outgoing ? "outgoing" : "incoming";
}

// An absent text is written as null, so the key written before the call still gets its value. A
// text that is present but empty counts as a text and goes to string().
void optional_string(json::Writer& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

// The one form of a device's result: the finished activity's array and both public result writers
// come through here, so a key added here appears in all of them.
void write_result(json::Writer& out, const PeerSyncResult& result) {
  out.begin_object();
  out.key("peer");
  out.string(result.peer);
  out.key("name");
  out.string(result.name);
  out.key("error");
  optional_string(out, result.error);
  // Each pair deduces to the same type, a char pointer with a 64-bit count, which the braced list
  // needs. A count of another width would have to be converted first.
  for (auto [name, count] : {std::pair{"received", result.counts.received}, std::pair{"merged", result.counts.merged},
                             std::pair{"conflicted", result.counts.conflicted},
                             std::pair{"deleted", result.counts.deleted}, std::pair{"sent", result.counts.sent}}) {
    out.key(name);
    out.number(count);
  }
  out.end_object();
}

// The write_activity overloads write members only, into an object that write_activity_json has
// already opened and will close.
void write_activity(json::Writer& out, const activity::Listening& listening) {
  out.key("kind");
  out.string("listening");
  out.key("port");
  // Port 0 is still a port and is written as 0; only an empty optional gives null.
  if (listening.port) {
    out.number(std::uint64_t{*listening.port});
  } else {
    out.null();
  }
}

void write_activity(json::Writer& out, const activity::Started& started) {
  out.key("kind");
  out.string("started");
  out.key("direction");
  out.string(direction_text(started.direction));
  out.key("peer");
  out.string(started.peer);
}

void write_activity(json::Writer& out, const activity::Progress& progress) {
  out.key("kind");
  out.string("progress");
  out.key("direction");
  out.string(direction_text(progress.direction));
  out.key("peer");
  out.string(progress.peer);
  out.key("phase");
  // Every phase but Notes is written as "images".
  out.string(progress.progress.phase == TransferPhase::Notes ? "notes" : "images");
  for (auto [name, count] : {std::pair{"received", progress.progress.received},
                             std::pair{"toReceive", progress.progress.to_receive},
                             std::pair{"sent", progress.progress.sent}, std::pair{"toSend", progress.progress.to_send}}) {
    out.key(name);
    out.number(count);
  }
}

void write_activity(json::Writer& out, const activity::Finished& finished) {
  out.key("kind");
  out.string("finished");
  out.key("direction");
  out.string(direction_text(finished.direction));
  out.key("results");
  out.begin_array();
  // With no results the loop writes nothing and the array stays empty, but the key is still there.
  for (const PeerSyncResult& result : finished.results) write_result(out, result);
  out.end_array();
  out.key("changed");
  out.boolean(finished.changed);
  out.key("error");
  optional_string(out, finished.error);
  out.key("finishedAt");
  out.string(finished.finished_at);
}

}  // namespace

PeerSyncResult peer_result_ok(const PeerId& peer, std::string name, const ReconcileCounts& counts) {
  return PeerSyncResult{hex_string(peer.bytes), std::move(name), std::nullopt, counts};
}

// The counts start from zero here, so whatever the run had counted before it failed is not
// reported.
PeerSyncResult peer_result_failed(const PeerId& peer, std::string name, std::string error) {
  return PeerSyncResult{hex_string(peer.bytes), std::move(name), std::move(error), ReconcileCounts{}};
}

void write_activity_json(json::Writer& out, const SyncActivity& activity) {
  out.begin_object();
  // The visit picks the overload by the type the variant holds. An alternative without one does
  // not compile, and a new overload must be declared above this function, as the argument types'
  // own namespaces do not lead the lookup here.
  std::visit([&](const auto& variant) { write_activity(out, variant); }, activity);
  out.end_object();
}

void write_peer_result_json(json::Writer& out, const PeerSyncResult& result) { write_result(out, result); }

std::string activity_json(const SyncActivity& activity) {
  std::string text;
  json::Writer out(text);
  write_activity_json(out, activity);
  return text;
}

std::string peer_result_json(const PeerSyncResult& result) {
  std::string text;
  json::Writer out(text);
  write_result(out, result);
  return text;
}

}  // namespace tsl::sync

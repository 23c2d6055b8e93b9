// Every way the page changes a vault reaches the paired device: each writer runs through the real
// command table on one device, then that device's sync status shows what waits, its next run over
// 127.0.0.1 says what it sent, and the other device ends holding what it holds.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "dispatch/dispatcher.h"
#include "support/dispatch_harness.h"
#include "sync/app_devices.h"
#include "sync/holdings.h"

namespace tsl::sync {
namespace {

namespace fs = std::filesystem;
using dispatch::Dispatcher;
using dispatch::testing::call;
using testing::holdings;
using testing::Holdings;

// The first capture of `pattern` in an answer, or the whole answer when it has none (so that a
// failure shows what came instead).
std::string first_match(const std::string& answer, const std::string& pattern) {
  std::smatch found;
  if (std::regex_search(answer, found, std::regex(pattern))) return found[1];
  ADD_FAILURE() << "no " << pattern << " in " << answer;
  return answer;
}

// An id as a JSON string, the id captured.
constexpr const char* kQuotedId = R"re("([0-9a-f]{32})")re";

// Every id of a JSON array member `name` in the answer.
std::vector<std::string> ids_in(const std::string& answer, std::string_view name) {
  const std::string list = first_match(answer, fmt::format(R"("{}":\[([^\]]*)\])", name));
  std::vector<std::string> ids;
  const std::regex id(R"(([0-9a-f]{32}))");
  for (auto at = std::sregex_iterator(list.begin(), list.end(), id); at != std::sregex_iterator(); ++at) {
    ids.push_back((*at)[1]);
  }
  return ids;
}

// A command on one device that must succeed; answers its JSON.
class Commands {
 public:
  Commands(AppState& state, dispatch::Platform platform) : dispatcher_(state, app::command_table(std::move(platform))) {}

  std::string operator()(std::string_view name, const std::string& args = "{}") {
    const std::string answer = call(dispatcher_, name, args);
    EXPECT_TRUE(answer.starts_with("ok:")) << name << " " << args << " answered " << answer;
    return answer.substr(std::min<std::size_t>(answer.size(), 3));
  }

  // The note's id from create_note's answer, "…".
  std::string create_note(std::string_view title, std::optional<std::string> parent = std::nullopt) {
    const std::string parent_arg = parent ? fmt::format(R"(,"parentId":"{}")", *parent) : "";
    return first_match((*this)("create_note", fmt::format(R"({{"title":"{}"{}}})", title, parent_arg)), kQuotedId);
  }
  void update_note(const std::string& id, std::string_view title, std::string_view content) {
    (*this)("update_note", fmt::format(R"({{"id":"{}","title":"{}","content":"{}"}})", id, title, content));
  }

 private:
  Dispatcher dispatcher_;
};

// Two listening devices of one vault, each with its command table; the laptop's folder holds a
// small tree of Markdown files to import.
class Writers : public testing::ListeningPair {
 public:
  Writers() {
    fs::create_directories(dir_ / "Notes" / "Trip");
    std::ofstream(dir_ / "Notes" / "Trip" / "Day one.md") << "# Day one\nWalked to the lake. #travel\n";
    std::ofstream(dir_ / "Notes" / "Packing.md") << "- [ ] boots\n";
  }
  void TestBody() override {}

 private:
  dispatch::Platform with_import_folder() {
    dispatch::Platform platform;
    platform.pick_import_folder = [this]() -> Result<std::optional<fs::path>> { return std::optional(dir_ / "Notes"); };
    return platform;
  }

 public:
  Commands laptop{laptop_.state(), with_import_folder()};
  Commands desktop{desktop_.state(), {}};
  // What a case made before the first sync and changes after it: a note, a tag, an import's answer.
  std::string note;

  std::string import_notes() {
    laptop("import_pick_source", R"({"format":"plain"})");
    return laptop("import_commit", R"({"plan":{"defaultTarget":{"kind":"root"},"createImportRoot":"Imported"}})");
  }
  // The laptop's only result of a run it starts.
  std::string sync_from_laptop() { return laptop("sync_reconcile"); }
  std::string laptop_status() { return laptop("sync_status"); }
  Holdings held_by_desktop() {
    return desktop_.on_vault([](vault::Vault& vault) { return holdings(vault); });
  }
  Holdings held_by_laptop() {
    return laptop_.on_vault([](vault::Vault& vault) { return holdings(vault); });
  }
  // Member by member, so that a failure names what differs; each vault is read under its own lock.
  void expect_alike() {
    const Holdings mine = held_by_laptop();
    const Holdings theirs = held_by_desktop();
    EXPECT_EQ(mine.notes, theirs.notes);
    EXPECT_EQ(mine.snapshots, theirs.snapshots);
    EXPECT_EQ(mine.blobs, theirs.blobs);
    EXPECT_EQ(mine.tombstones, theirs.tombstones);
    EXPECT_TRUE(mine.catalogue == theirs.catalogue);
  }
};

// The paired devices of a sync_status answer, what a failure shows of it.
std::string peers_in(const std::string& status) { return first_match(status, R"re(("peers":\[[^\]]*\]))re"); }

std::uint64_t count_in(const std::string& answer, std::string_view name) {
  return std::stoull(first_match(answer, fmt::format(R"("{}":(\d+))", name)));
}

// One way of changing the vault: `prepare` runs before the devices first agree, `write` after it.
// Whether the laptop's status then shows the change as waiting: notes changed (and deletions) are
// counted; tags and templates travel with every run whole, and are not.
struct Writer {
  std::string_view name;
  std::function<void(Writers&)> prepare;
  std::function<void(Writers&)> write;
  bool counted_as_pending;
};

// The image a paste stores: a 1x1 PNG.
constexpr std::string_view kPixel =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

const std::vector<Writer>& writers() {
  static const std::vector<Writer> table = {
      {"import", nullptr, [](Writers& w) { w.import_notes(); }, true},
      {"remove import",
       [](Writers& w) { w.note = w.import_notes(); },
       [](Writers& w) {
         // As the import dialog removes one: each branch head's subtree, then the report note.
         std::vector<std::string> heads = ids_in(w.note, "branchHeadIds");
         heads.push_back(first_match(w.note, R"re("reportNoteId":"([0-9a-f]{32})")re"));
         for (const auto& id : heads) w.laptop("delete_note_subtree", fmt::format(R"({{"id":"{}"}})", id));
       },
       true},
      {"restore deleted note",
       [](Writers& w) {
         w.note = w.laptop.create_note("Recipes");
         w.laptop.update_note(w.note, "Recipes", "flour, water, salt");
         w.laptop("delete_note", fmt::format(R"({{"id":"{}"}})", w.note));
       },
       [](Writers& w) {
         const std::string history = first_match(w.laptop("get_deleted_note_histories"), R"re("history_id":"([0-9a-f]{32})")re");
         w.laptop("recover_deleted_note", fmt::format(R"({{"historyId":"{}"}})", history));
       },
       true},
      {"restore history version",
       [](Writers& w) {
         w.note = w.laptop.create_note("Plan");
         w.laptop.update_note(w.note, "Plan", "first draft");
         w.laptop("create_note_snapshot", fmt::format(R"({{"noteId":"{}"}})", w.note));
         w.laptop.update_note(w.note, "Plan", "second draft");
       },
       [](Writers& w) {
         // As the history panel restores one: a checkpoint of the text now, then the old text saved.
         const std::string snapshots = w.laptop("get_note_snapshots", fmt::format(R"({{"historyId":"{}"}})", w.note));
         const std::string old_text = first_match(snapshots, R"re("content":"(first draft)")re");
         w.laptop("create_note_snapshot", fmt::format(R"({{"noteId":"{}"}})", w.note));
         w.laptop.update_note(w.note, "Plan", old_text);
       },
       true},
      {"maintenance repair",
       [](Writers& w) {
         w.note = w.laptop.create_note("Escaped");
         w.laptop.update_note(w.note, "Escaped", R"(a \\[ \\] task)");
       },
       // The maintenance panel rewrites each note it repairs through the ordinary save.
       [](Writers& w) { w.laptop.update_note(w.note, "Escaped", "a [ ] task"); },
       true},
      {"syntax conversion",
       [](Writers& w) {
         w.note = w.laptop.create_note("Old syntax");
         w.laptop.update_note(w.note, "Old syntax", "due 2024-05-01");
       },
       [](Writers& w) { w.laptop.update_note(w.note, "Old syntax", "@due(2024-05-01)"); },
       true},
      {"insert examples",
       nullptr,
       [](Writers& w) {
         // As the help panel does: a root note, then each example under it with its code.
         const std::string root = w.laptop.create_note("Examples");
         const std::string child = w.laptop.create_note("Checklist", root);
         w.laptop.update_note(child, "Checklist", "- [ ] first\\n- [x] second\\n");
       },
       true},
      {"tag created", nullptr, [](Writers& w) { w.laptop("create_tag", R"({"name":"travel","color":"#f38ba8"})"); }, false},
      {"tag changed",
       [](Writers& w) { w.note = first_match(w.laptop("create_tag", R"({"name":"work","color":"#f38ba8"})"), kQuotedId); },
       [](Writers& w) { w.laptop("update_tag", fmt::format(R"({{"id":"{}","name":"job","color":"#a6e3a1"}})", w.note)); },
       false},
      {"tag deleted",
       [](Writers& w) { w.note = first_match(w.laptop("create_tag", R"({"name":"old","color":"#f38ba8"})"), kQuotedId); },
       [](Writers& w) { w.laptop("delete_tag", fmt::format(R"({{"id":"{}"}})", w.note)); },
       true},
      {"template created",
       nullptr,
       [](Writers& w) { w.laptop("create_template", R"({"name":"Meeting","fields":["when","who"]})"); },
       false},
      {"template changed",
       [](Writers& w) {
         w.note = first_match(w.laptop("create_template", R"({"name":"Visit","fields":["where"]})"), kQuotedId);
       },
       [](Writers& w) {
         w.laptop("update_template", fmt::format(R"({{"id":"{}","name":"Visit","fields":["where","when"]}})", w.note));
       },
       false},
      {"template deleted",
       [](Writers& w) {
         w.note = first_match(w.laptop("create_template", R"({"name":"Gone","fields":[]})"), kQuotedId);
       },
       [](Writers& w) { w.laptop("delete_template", fmt::format(R"({{"id":"{}"}})", w.note)); },
       true},
      {"image paste",
       [](Writers& w) { w.note = w.laptop.create_note("Photos"); },
       [](Writers& w) {
         // As the editor pastes one: the image stored first, then the note saved with its link.
         const std::string blob = first_match(
             w.laptop("save_image_blob", fmt::format(R"({{"noteId":"{}","bytesBase64":"{}","mime":"image/png"}})", w.note, kPixel)),
             R"(([0-9a-f]{32}))");
         w.laptop.update_note(w.note, "Photos", fmt::format("![](tsl-blob:{})", blob));
       },
       true},
  };
  return table;
}

TEST(SyncWriters, EachWriterIsOfferedByTheNextRunAndHeldByTheOtherDevice) {
  for (const Writer& writer : writers()) {
    SCOPED_TRACE(writer.name);
    Writers w;
    if (writer.prepare) writer.prepare(w);
    w.sync_from_laptop();
    w.expect_alike();
    const std::string settled = w.laptop_status();
    EXPECT_EQ(count_in(settled, "pendingChanges") + count_in(settled, "pendingDeletions"), 0u) << peers_in(settled);
    const Holdings before = w.held_by_desktop();

    writer.write(w);
    const std::string waiting = w.laptop_status();
    const std::uint64_t pending = count_in(waiting, "pendingChanges") + count_in(waiting, "pendingDeletions");
    EXPECT_EQ(pending > 0, writer.counted_as_pending) << peers_in(waiting);

    const std::string run = w.sync_from_laptop();
    EXPECT_NE(run.find(R"("error":null)"), std::string::npos) << run;
    if (writer.counted_as_pending) {
      EXPECT_GT(count_in(run, "sent"), 0u) << run;
    }
    EXPECT_FALSE(w.held_by_desktop() == before) << "the desktop holds nothing new";
    w.expect_alike();
    const std::string after = w.laptop_status();
    EXPECT_EQ(count_in(after, "pendingChanges") + count_in(after, "pendingDeletions"), 0u) << peers_in(after);
  }
}

}  // namespace
}  // namespace tsl::sync

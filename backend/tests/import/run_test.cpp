/*
 * Runs whole imports against a vault file and reads back what was stored. A source is scanned into
 * a batch, and run_import then gets the open vault, the source, the batch, the plan and a progress
 * callback. The source is needed a second time because image bytes are read during the run, not
 * kept from the scan. Afterwards the tests list notes, blobs and tags and compare them with the
 * returned ImportResult, the written report and the recorded progress. Refused and failed runs are
 * checked for leaving nothing behind.
 */
#include "import/run.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "notes/fixture.h"
#include "support/temp_dir.h"

#include "blobs/blobs.h"
#include "import/links.h"
#include "notes/tags.h"
#include "vault/codecs.h"

namespace tsl::import_ {
namespace {

namespace fs = std::filesystem;
using testing::make_fixture;
using testing::MemorySource;

// A note as read back from the vault, with its id in hex, the form that parents and mentions use.
struct StoredNote {
  std::string id;
  vault::NoteMeta meta;
  std::string text;
};

// Each test starts with a newly installed vault from the notes fixture. The helpers reopen it for
// each question, so they show what was stored and not what the run held in memory.
class RunTest : public notes::testing::NotesTest {
 protected:
  void SetUp() override { install(); }

  // Scans and imports in one go. Tests that must change the files between the two steps call
  // scan_source and run_import themselves.
  Result<ImportResult> run(const ImportSource& source, ImportFormat format, const ImportPlan& plan) {
    auto batch = scan_source(source);
    EXPECT_TRUE(batch) << batch.error();
    if (!batch) return batch.failure();
    // The result is made inside the callback and carried out through the optional; the dereference
    // below relies on with_vault having called it.
    std::optional<Result<ImportResult>> result;
    // Keeps the steps of an earlier run in the same test out of this one's list.
    progress_.clear();
    with_vault([&](vault::Vault& vault) {
      result.emplace(run_import(vault, source, *batch, format, plan,
                                [this](const ImportProgress& value) { progress_.push_back(value); }));
    });
    return std::move(*result);
  }

  std::vector<StoredNote> all_notes() {
    std::vector<StoredNote> notes;
    with_vault([&](vault::Vault& vault) {
      auto listed = vault::list_notes(vault, ItemKind::Note);
      // ASSERT only leaves the lambda. The test goes on with the notes gathered so far and is
      // already marked as failed.
      ASSERT_TRUE(listed) << listed.error();
      for (auto& [id, meta] : *listed) {
        auto body = vault::load_note_body(vault, id);
        ASSERT_TRUE(body) << body.error();
        // A note without a stored body gets empty text.
        notes.push_back(StoredNote{item_id_hex(id), std::move(meta), body->value_or("")});
      }
    });
    return notes;
  }

  // By title: the one note of a title, or the one of a title under the parent of that id.
  std::map<std::string, StoredNote> notes_by_title() {
    std::map<std::string, StoredNote> notes;
    // emplace keeps the first note of a title and drops the rest, so the map can be smaller than
    // the vault. Count notes with all_notes, and look up a repeated title with note_under.
    for (StoredNote& note : all_notes()) notes.emplace(note.meta.title, std::move(note));
    return notes;
  }
  StoredNote note_under(std::string_view title, const std::string& parent) {
    for (StoredNote& note : all_notes()) {
      if (note.meta.title == title && note.meta.parent == parent) return note;
    }
    ADD_FAILURE() << "no note " << title << " under " << parent;
    return {};
  }

  // The meta type picks the list function at compile time, and the kind has to match it: BlobMeta
  // with ItemKind::Blob, TagMeta with ItemKind::Tag.
  template <class Meta>
  vault::ItemList<Meta> listed(ItemKind kind) {
    vault::ItemList<Meta> items;
    with_vault([&](vault::Vault& vault) {
      if constexpr (std::is_same_v<Meta, vault::BlobMeta>) {
        auto got = vault::list_blobs(vault, kind);
        ASSERT_TRUE(got) << got.error();
        items = std::move(*got);
      } else {
        auto got = vault::list_tags(vault, kind);
        ASSERT_TRUE(got) << got.error();
        items = std::move(*got);
      }
    });
    return items;
  }

  std::string blob_of_mime(std::string_view mime) {
    for (const auto& [id, meta] : listed<vault::BlobMeta>(ItemKind::Blob)) {
      if (meta.mime == mime) return item_id_hex(id);
    }
    // A text that can't be an id, so that a comparison built on it fails with a readable message.
    return "(no blob)";
  }

  std::vector<ImportProgress> progress_;
};

// The smallest plan that gives a place to each note; without a default target, notes that no
// override reaches make the run fail.
ImportPlan at_root() {
  ImportPlan plan;
  plan.default_target = RootTarget{};
  return plan;
}

// The whole vault fixture goes into a sealed vault.
class SealedRunTest : public RunTest {
 protected:
  void SetUp() override { install("secret"); }
};

TEST_F(SealedRunTest, ImportsTheObsidianVaultUnderAnImportRoot) {
  tsl::testing::TempDir folder;
  make_fixture(folder / "Research Vault", "obsidian");
  // No default target is set: the import root takes its place for the notes without an override.
  ImportPlan plan;
  // The spaces are trimmed, and the root is titled "Imported".
  plan.create_import_root = "  Imported  ";
  plan.when_local = "05.01.2024 14:30";
  // The same key given twice is one exclusion, so `skipped` is 1.
  plan.excluded = {3, 3};                            // Daily/2024-01-05.md
  plan.overrides = {{10, RootTarget{}}};             // My Note.md
  auto result = run(FolderSource(folder / "Research Vault"), ImportFormat::Obsidian, plan);
  ASSERT_TRUE(result) << result.error();

  // Counts the full list, since the map by title would hide one of the notes called Meeting.
  ASSERT_EQ(all_notes().size(), 14u);  // the root, twelve notes, the report
  auto notes = notes_by_title();
  const StoredNote& root = notes.at("Imported");
  const std::string report_title = "Report: import of Research Vault \u00b7 05.01.2024 14:30";
  EXPECT_EQ(result->report_note_id, notes.at(report_title).id);
  EXPECT_EQ(result->primary_note_id, root.id);
  // Heads are the new notes whose parent is not part of the import. Notes under the import root
  // are therefore not listed, but My Note is, because its override moved it out.
  EXPECT_EQ(result->branch_head_ids, (std::vector<std::string>{root.id, notes.at("My Note").id}));
  // The root and twelve notes. The report is not among them and has its own id in the result.
  EXPECT_EQ(result->created_ids.size(), 13u);
  EXPECT_EQ(result->created_ids.front(), root.id);
  EXPECT_EQ(result->notes, 12u);
  // Counts uses, not files: Welcome home shows the PNG and the SVG, and Other shows the PNG again.
  EXPECT_EQ(result->images, 3u);
  EXPECT_EQ(result->skipped, 1u);
  EXPECT_EQ(result->warnings, 4u);

  // Placement and order: heads under the root in node order, My Note and the report at the top.
  auto parent_and_sort = [&](std::string_view title) {
    const vault::NoteMeta& meta = notes.at(std::string(title)).meta;
    // "top" stands for a missing parent.
    return std::pair(meta.parent.value_or("top"), meta.sort);
  };
  EXPECT_EQ(parent_and_sort("Imported"), (std::pair<std::string, std::int64_t>("top", 0)));
  EXPECT_EQ(parent_and_sort("My Note"), (std::pair<std::string, std::int64_t>("top", 1)));
  EXPECT_EQ(parent_and_sort(report_title), (std::pair<std::string, std::int64_t>("top", 2)));
  EXPECT_EQ(parent_and_sort("Areas"), (std::pair<std::string, std::int64_t>(root.id, 0)));
  EXPECT_EQ(parent_and_sort("All projects"), (std::pair<std::string, std::int64_t>(root.id, 3)));
  // My Note went elsewhere and leaves no gap under the root: Areas, Daily, Dir, All projects,
  // Other and Welcome home are numbered 0 to 5.
  EXPECT_EQ(parent_and_sort("Welcome home"), (std::pair<std::string, std::int64_t>(root.id, 5)));
  // The excluded 2024-01-05 leaves no gap either.
  EXPECT_EQ(parent_and_sort("2024-01-06"), (std::pair<std::string, std::int64_t>(notes.at("Daily").id, 0)));
  EXPECT_FALSE(notes.contains("2024-01-05"));
  EXPECT_EQ(notes.at("Alpha").meta.created, "2023-12-01T08:00:00Z");
  EXPECT_EQ(notes.at("Alpha").meta.updated, "2024-01-02T09:15:30Z");
  EXPECT_TRUE(notes.at("Alpha").meta.auto_checkpoint);

  // One picture in two notes is one blob; the note ids are the scan's, so mentions name notes.
  ASSERT_EQ(listed<vault::BlobMeta>(ItemKind::Blob).size(), 2u);
  const std::string png = blob_of_mime("image/png");
  const std::string svg = blob_of_mime("image/svg+xml");
  // Builds a mention as the importer should write it: the target's id, then the text shown to the
  // reader.
  auto rel = [&](std::string_view title, std::string_view shown) {
    return fmt::format("@rel[id={}|title={}]", notes.at(std::string(title)).id, shown);
  };
  const StoredNote& welcome = notes.at("Welcome home");
  EXPECT_EQ(welcome.meta.created, "2024-01-05T14:30:00Z");
  // A note lists its blobs in ascending order of id. The ids are not known in advance, so min and
  // max put them in that order.
  EXPECT_EQ(welcome.meta.blobs, (std::vector<std::string>{std::min(png, svg), std::max(png, svg)}));
  // Covers the rewriting in one text. Resolved links become mentions, with a heading following the
  // mention as plain text. Links that match no note or several stay as written, and so does a link
  // inside a code span. An embedded picture gets a paragraph of its own, and a task state without
  // a mapping becomes an unchecked box.
  EXPECT_EQ(welcome.text,
            "**aliases:** Home, Start\n"
            "**status:** active\n"
            "\n"
            "# Welcome\n"
            "\n"
            "Links: " + rel("Other", "the other note") + ", " + rel("Other", "Other") + " \u203a Section, " +
                rel("Other", "Other") + ", " + rel("Note", "Note") + ".\n"
            "Embed: " + rel("Other", "Other") + " and\n"
            "\n"
            "![1.00,center](tsl-blob:" + png + ")\n"
            "\n"
            "Text  visible. #tag[project/alpha] and (#tag[work])\n"
            "- [ ] In progress task !status[in-progress]\n"
            "- [ ] Cancelled task !status[cancelled]\n"
            "- [ ] Deferred task !status[deferred]\n"
            "- [ ] Important task\n"
            "- [x] Done\n"
            "See " + rel("My Note", "x") + " and " + rel("My Note", "y") + ".\n"
            "Ambiguous: [[Meeting]]\n"
            "Missing: [[Nowhere]]\n"
            "\n"
            "![1.00,center](tsl-blob:" + svg + " \"Diagram\")\n"
            "\n"
            "![[report.pdf]]\n"
            "`[[Other]]` stays.\n"
            "\n"
            "#tag[start] #tag[inbox]\n");
  EXPECT_EQ(notes.at("Other").meta.blobs, std::vector<std::string>{png});
  EXPECT_NE(notes.at("Other").text.find("](tsl-blob:" + png + ")"), std::string::npos);
  // This mention must name the Meeting under All projects, which a title alone can't tell, hence
  // note_under. In Welcome.md a link to Meeting stays unresolved because several notes match.
  EXPECT_EQ(notes.at("Alpha").text,
            "**priority:** high\n\nAlpha  plan. See " + rel("Welcome home", "Welcome") + " \u203a Welcome and " +
                fmt::format("@rel[id={}|title=Meeting]", note_under("Meeting", notes.at("All projects").id).id) +
                ".\n");

  std::vector<std::string> tags;
  for (const auto& [id, meta] : listed<vault::TagMeta>(ItemKind::Tag)) {
    tags.push_back(meta.name);
    EXPECT_EQ(meta.color, "#cdd6f4");
  }
  // Sorted so that the test doesn't depend on the order of the listing.
  std::ranges::sort(tags);
  EXPECT_EQ(tags, (std::vector<std::string>{"inbox", "project/alpha", "start", "work"}));

  // The 209 bytes are per use, so the PNG is in there twice. The table names the branches below
  // the import root one by one, while the result's heads name only the root for them.
  EXPECT_EQ(notes.at(report_title).text,
            "# Import report\n"
            "\n"
            "- **Source:** `" + (folder / "Research Vault").string() + "` (Obsidian profile)\n"
            "- **When:** 05.01.2024 14:30\n"
            "- **Imported:** 12 notes, 3 images (209 B), 4 tags (4 new)\n"
            "- **Skipped by choice:** 1\n"
            "\n"
            "## Destinations\n"
            "\n"
            "| Branch | Placed under |\n"
            "|---|---|\n"
            "| Areas | Imported |\n"
            "| Daily | Imported |\n"
            "| Dir | Imported |\n"
            "| All projects | Imported |\n"
            "| My Note | Root level |\n"
            "| Other | Imported |\n"
            "| Welcome home | Imported |\n"
            "\n"
            "## Skipped by choice\n"
            "\n"
            "- `Daily/2024-01-05.md`\n"
            "\n"
            "## Warnings\n"
            "\n"
            "### Task states without a mapping (made unchecked) (1)\n"
            "\n"
            "- `Welcome.md`: [!]\n"
            "\n"
            "### Links matching several notes (kept as written) (1)\n"
            "\n"
            "- `Welcome.md`: [[Meeting]]\n"
            "\n"
            "### Links that did not resolve (kept as written) (1)\n"
            "\n"
            "- `Welcome.md`: [[Nowhere]]\n"
            "\n"
            "### Attachments not imported (linked by path) (1)\n"
            "\n"
            "- `Welcome.md`: ![[report.pdf]]\n"
            "\n"
            "_Source name: Research Vault_\n");
}

TEST_F(RunTest, ExcludedFoldersPassTheirChildrenOnOrSendThemToTheirOverride) {
  // The sort of 7 makes the next free place at the top level 8.
  put_note(notes::testing::id_of(0x01), notes::testing::note_meta("Inbox", std::nullopt, 7));
  const std::string inbox = notes::testing::hex(0x01);
  // Keys: 0 A/, 1 A/B/, 2 A/B/c, 3 A/d, 4 E/, 5 E/f, 6 E/g, 7 h
  MemorySource source({{"A/B/c.md", "c"}, {"A/d.md", "d"}, {"E/f.md", "f"}, {"E/g.md", "g"}, {"h.md", "h"}});
  ImportPlan plan = at_root();
  // Both excluded keys are folders, but only E/ has an override. B/ therefore hands c to its own
  // parent, while E/ sends f to the Inbox.
  plan.excluded = {1, 4};
  plan.overrides = {{4, NoteTarget{inbox}}, {6, RootTarget{}}, {6, NoteTarget{inbox}}, {3, RootTarget{}}};
  auto result = run(source, ImportFormat::Plain, plan);
  ASSERT_TRUE(result) << result.error();
  auto notes = notes_by_title();
  auto parent = [&](std::string_view title) { return notes.at(std::string(title)).meta.parent.value_or("top"); };
  EXPECT_EQ(parent("c"), notes.at("A").id);  // past the excluded B to the kept A
  EXPECT_EQ(parent("d"), "top");             // its own override takes it out of A
  EXPECT_EQ(parent("f"), inbox);             // the excluded E's override
  EXPECT_EQ(parent("g"), inbox);             // the later of two overrides
  EXPECT_EQ(parent("A"), "top");
  EXPECT_FALSE(notes.contains("B") || notes.contains("E"));
  // Top-level notes follow on from the highest sort there, A with 8 and d with 9, while f is the
  // first child of the Inbox and starts at 0.
  EXPECT_EQ(notes.at("A").meta.sort, 8);  // above the vault's Inbox
  EXPECT_EQ(notes.at("d").meta.sort, 9);
  EXPECT_EQ(notes.at("f").meta.sort, 0);
  // In the order of the nodes. f and g are heads although they have a parent, because the Inbox
  // was there before the import; c is none, as A came with it.
  EXPECT_EQ(result->branch_head_ids,
            (std::vector<std::string>{notes.at("A").id, notes.at("d").id, notes.at("f").id, notes.at("g").id,
                                      notes.at("h").id}));
  // Without an import root or a default note, the first head is the primary note.
  EXPECT_EQ(result->primary_note_id, notes.at("A").id);
  EXPECT_EQ(result->skipped, 0u);  // excluded folders without a note are not counted
}

TEST_F(RunTest, ADefaultNoteIsThePrimaryNote) {
  put_note(notes::testing::id_of(0x01), notes::testing::note_meta("Inbox"));
  ImportPlan plan;
  plan.default_target = NoteTarget{notes::testing::hex(0x01)};
  auto result = run(MemorySource(std::vector<MemorySource::File>{{"a.md", "a"}}), ImportFormat::Plain, plan);
  ASSERT_TRUE(result) << result.error();
  // The user's chosen note wins over the newly made "a".
  EXPECT_EQ(result->primary_note_id, notes::testing::hex(0x01));
  EXPECT_EQ(notes_by_title().at("a").meta.parent, notes::testing::hex(0x01));
}

TEST_F(RunTest, PlansThatCannotBePlacedChangeNothing) {
  put_note(notes::testing::id_of(0x01), notes::testing::note_meta("Inbox"));
  MemorySource source({{"a.md", "a"}, {"Dir/b.md", "b"}});
  const std::string missing = notes::testing::hex(0x09);
  ImportPlan bare;
  EXPECT_EQ(run(source, ImportFormat::Plain, bare).error(),
            "2 notes have no destination \u2014 choose a default target or assign one per branch");
  ImportPlan half;
  // Key 0 is Dir/, and its target covers b.md below it as well. Only a.md is left over, so the
  // count falls from 2 to 1.
  half.overrides = {{0, RootTarget{}}};
  EXPECT_EQ(run(source, ImportFormat::Plain, half).error(),
            "1 notes have no destination \u2014 choose a default target or assign one per branch");
  ImportPlan gone = at_root();
  // No node has the key 99, but the target is checked all the same, so a stale override stops the
  // run even with a good default.
  gone.overrides = {{99, NoteTarget{missing}}};
  EXPECT_EQ(run(source, ImportFormat::Plain, gone).error(), "Destination note " + missing + " no longer exists");
  ImportPlan gone_default;
  gone_default.default_target = NoteTarget{missing};
  EXPECT_EQ(run(source, ImportFormat::Plain, gone_default).error(),
            "Destination note " + missing + " no longer exists");
  // Only the Inbox is left after four refused runs.
  EXPECT_EQ(notes_by_title().size(), 1u);
}

TEST_F(RunTest, AFailedTransactionLeavesTheVaultFileAsItWas) {
  put_note(notes::testing::id_of(0x01), notes::testing::note_meta("Inbox"));
  // Tags are written after the notes and images: refusing them must take those back as well.
  with_vault([](vault::Vault& vault) {
    // ABORT makes the insert of a tag fail with the text "no tags", which the test finds again in
    // the run's error.
    auto made = vault.connection().exec(
        "CREATE TRIGGER refuse_tags BEFORE INSERT ON items WHEN NEW.kind = 4 BEGIN SELECT RAISE(ABORT, 'no tags'); END");
    ASSERT_TRUE(made) << made.error();
  });
  // Taken after the trigger was made, so the trigger belongs to the state that must come back.
  const auto before = tsl::testing::file_bytes(dir_ / "notes.vault");
  // The note needs both an image and a tag: the image and note are already written when the tag
  // fails, so there is something to take back.
  auto result = run(MemorySource({{"a.md", "#t ![[p.png]]"}, {"p.png", "png"}}), ImportFormat::Obsidian, at_root());
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("no tags"), std::string::npos) << result.error();
  EXPECT_EQ(tsl::testing::file_bytes(dir_ / "notes.vault"), before);
  // A journal left beside the file would mean that the transaction was never brought to an end.
  EXPECT_FALSE(fs::exists(dir_ / "notes.vault-journal"));
  EXPECT_EQ(notes_by_title().size(), 1u);
}

TEST_F(RunTest, ImagesAreReadAgainAtCommitTime) {
  tsl::testing::TempDir folder;
  const fs::path root = folder / "Pictures";
  // The arguments are the sizes in bytes of p01.png to p05.png; the last one is exactly at the
  // limit for a single image.
  make_fixture(root, "images", std::vector<std::string>{"10", "20", "30", "40", std::to_string(kMaxImageBytes)});
  // Scanned here and not through run(), because the files have to change before the import.
  auto batch = scan_source(FolderSource(root));
  ASSERT_TRUE(batch) << batch.error();
  // After the scan: one image grows past the limit, one goes, one becomes a link out of the folder.
  fs::resize_file(root / "images/p02.png", kMaxImageBytes + 1);
  fs::remove(root / "images/p03.png");
  fs::remove(root / "images/p04.png");
  // The link leads to p01.png, which is readable by its own name; reading it as p04.png must still
  // be refused.
  fs::create_symlink(root / "images/p01.png", root / "images/p04.png");
  // One image the vault already holds is linked and counted, not stored again.
  std::string held;
  with_vault([&](vault::Vault& vault) {
    // The limit of 100 bytes is ample for p01.png with its 10.
    auto bytes = FolderSource(root).read_file("images/p01.png", 100);
    ASSERT_TRUE(bytes);
    auto stored = blobs::store_blob(vault, bytes->view(), "image/png");
    ASSERT_TRUE(stored) << stored.error();
    held = *stored;
  });
  std::optional<Result<ImportResult>> result;
  with_vault([&](vault::Vault& vault) {
    result.emplace(run_import(vault, FolderSource(root), *batch, ImportFormat::Plain, at_root(),
                              [](const ImportProgress&) {}));
  });
  ASSERT_TRUE(*result) << result->error();
  // p01.png, already in the vault, and p05.png, exactly at the limit. The other three become one
  // warning each and don't fail the import.
  EXPECT_EQ((*result)->images, 2u);
  EXPECT_EQ((*result)->warnings, 3u);
  const auto blobs = listed<vault::BlobMeta>(ItemKind::Blob);
  // Two blobs, not three: the run linked the held copy of p01.png and added just p05.png.
  ASSERT_EQ(blobs.size(), 2u);
  for (const auto& [id, meta] : blobs) {
    if (item_id_hex(id) != held) {
      EXPECT_EQ(meta.bytes, static_cast<std::int64_t>(kMaxImageBytes));
    }
  }
  const std::string text = notes_by_title().at("Gallery").text;
  EXPECT_NE(text.find("](tsl-blob:" + held + " \"p01.png\")"), std::string::npos) << text;
  // An image that could not be taken over keeps its path in the text.
  EXPECT_NE(text.find("](images/p02.png \"p02.png\")"), std::string::npos) << text;
  EXPECT_NE(text.find("](images/p03.png \"p03.png\")"), std::string::npos) << text;
  EXPECT_NE(text.find("](images/p04.png \"p04.png\")"), std::string::npos) << text;
  std::string report;
  for (const auto& [title, note] : notes_by_title()) {
    // The plan gave no local time, so the end of the title depends on the clock and only its start
    // can be matched.
    if (title.starts_with("Report: import of Pictures \u00b7 ")) report = note.text;
  }
  EXPECT_NE(report.find("### Images over the size limit (kept as written) (1)\n\n- `Gallery.md`: images/p02.png\n"),
            std::string::npos)
      << report;
  // The detail carries the reason from the read itself: the system's message for the file that is
  // gone, the source's own refusal for the link.
  EXPECT_NE(report.find("### Attachments not found (kept as written) (2)\n\n- `Gallery.md`: images/p03.png: Cannot read " +
                        (root / "images/p03.png").string() +
                        ": No such file or directory\n- `Gallery.md`: images/p04.png: Refusing to read outside the "
                        "chosen folder: images/p04.png\n"),
            std::string::npos)
      << report;
}

TEST_F(RunTest, ReportsProgressNoteByNoteAndImageByImage) {
  MemorySource source({{"a.md", "![[p.png]] ![[q.png]]"}, {"b.md", "![[p.png]]"}, {"p.png", "p"}, {"q.png", "q"}});
  auto result = run(source, ImportFormat::Obsidian, at_root());
  ASSERT_TRUE(result) << result.error();
  // Image steps come between the note steps, and their count runs on across notes: a.md takes 1
  // and 2, b.md takes 3. The last image is a repeat of p.png and is reported like the others, so
  // there are three steps for two blobs. The closing phases have nothing to count and report 0 of
  // 0.
  EXPECT_EQ(progress_, (std::vector<ImportProgress>{{"notes", 0, 2},
                                                    {"images", 1, 3},
                                                    {"images", 2, 3},
                                                    {"notes", 1, 2},
                                                    {"images", 3, 3},
                                                    {"notes", 2, 2},
                                                    {"report", 0, 0},
                                                    {"saving", 0, 0}}));
  EXPECT_EQ(result->images, 3u);
  EXPECT_EQ(listed<vault::BlobMeta>(ItemKind::Blob).size(), 2u);
}

TEST_F(RunTest, TooManyImageBytesFailBeforeAnythingIsRead) {
  tsl::testing::TempDir folder;
  // Sixteen images at the limit fill the 512 MiB exactly, and the extra byte goes over. The
  // preview only warns about this; the run refuses.
  std::vector<std::string> sizes(16, std::to_string(kMaxImageBytes));
  sizes.push_back("1");
  make_fixture(folder / "Big", "images", sizes);
  EXPECT_EQ(run(FolderSource(folder / "Big"), ImportFormat::Plain, at_root()).error(),
            "This import carries 512 MiB of images; the limit for one import is 512 MiB");
  // Not even the opening "notes" step was reported, so the refusal comes before the work starts.
  EXPECT_TRUE(progress_.empty());
  EXPECT_TRUE(notes_by_title().empty());
}

TEST_F(RunTest, EverythingExcludedStillWritesTheReport) {
  ImportPlan plan = at_root();
  // Keys 0 and 1 are a.md and b.md, the whole source.
  plan.excluded = {0, 1};
  plan.when_local = " \t ";
  auto result = run(MemorySource({{"a.md", "a"}, {"b.md", "b"}}), ImportFormat::Plain, plan);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->notes, 0u);
  // Both excluded nodes are notes, so both count as skipped, unlike a folder without a note.
  EXPECT_EQ(result->skipped, 2u);
  EXPECT_EQ(result->primary_note_id, std::nullopt);
  EXPECT_TRUE(result->created_ids.empty() && result->branch_head_ids.empty());
  const auto notes = notes_by_title();
  // The report is the only note in the vault, and it appears in neither created_ids nor the heads.
  ASSERT_EQ(notes.size(), 1u);
  const std::string& report = notes.begin()->second.text;
  EXPECT_NE(report.find("## Destinations\n\nNothing was imported.\n\n## Skipped by choice\n\n- `a.md`\n- `b.md`\n"),
            std::string::npos)
      << report;
  // A blank local time gives the UTC time.
  EXPECT_TRUE(notes.begin()->first.starts_with("Report: import of Notes \u00b7 20")) << notes.begin()->first;
  // Only the century and the closing Z are fixed, as the time itself comes from the clock.
  EXPECT_TRUE(notes.begin()->first.ends_with("Z")) << notes.begin()->first;
}

TEST_F(RunTest, TagsThatDifferByCaseAreNew) {
  with_vault([](vault::Vault& vault) {
    // "Work" matches #Work, so the import adds only "work"; ignoring case would have left one tag.
    auto made = notes::insert_new_tag(vault, "Work", "#000000");
    ASSERT_TRUE(made) << made.error();
  });
  auto result = run(MemorySource(std::vector<MemorySource::File>{{"a.md", "#work #Work"}}), ImportFormat::Obsidian,
                    at_root());
  ASSERT_TRUE(result) << result.error();
  std::vector<std::string> names;
  for (const auto& [id, meta] : listed<vault::TagMeta>(ItemKind::Tag)) names.push_back(meta.name);
  // Capitals sort before small letters here, which puts "Work" first.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Work", "work"}));
}

}  // namespace
}  // namespace tsl::import_

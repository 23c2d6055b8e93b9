// A vault exported as Markdown and imported again with the obsidian profile into a fresh vault:
// the tree, the titles, the tags and the image bytes come back, every link finds its note, each
// text comes back in the form that the export's and the import's conversions give it, and
// exporting the imported vault writes the same files byte for byte.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "import/fixture.h"
#include "notes/fixture.h"
#include "support/temp_dir.h"

#include "base/ids.h"
#include "export/export_markdown.h"
#include "import/session.h"
#include "notes/tree_operations.h"
#include "vault/codecs.h"

namespace tsl::export_ {
namespace {

namespace fs = std::filesystem;
using import_::import_commit;
using import_::import_pick_source;
using import_::ImportPlan;
using import_::ImportResult;
using import_::RootTarget;
using notes::testing::hex;
using notes::testing::id_of;
using notes::testing::note_meta;

struct Imported {
  std::string id;
  std::string path;  // the titles from the top down, joined by " / "
  std::string text;
};

class RoundTripTest : public import_::testing::ImagesTest {
 protected:
  RoundTripTest() : second_(dir_ / "second.vault", dir_ / "second.json") {}

  // The fresh vault shares the first one's addressing key, so that an image gets the same blob id
  // in both and the attachment files of the two exports have the same names.
  void SetUp() override {
    install();
    std::vector<std::uint8_t> addressing_key;
    with_vault([&](vault::Vault& vault) { addressing_key = vault.header().addressing_key; });
    auto made = vault::create_vault(dir_ / "fresh.vault", std::nullopt, std::nullopt, ByteView(addressing_key));
    ASSERT_TRUE(made) << made.error();
    *lock_named(second_.vault).value() = std::move(*made);
  }

  template <class Use>
  void with_second(Use use) {
    auto slot = lock_named(second_.vault);
    ASSERT_TRUE(slot && (*slot)->has_value());
    use(***slot);
  }

  // The imported notes by their title path, the import's report note left out.
  std::map<std::string, Imported> imported_notes() {
    std::map<std::string, vault::NoteMeta> metas;
    std::map<std::string, std::string> texts;
    with_second([&](vault::Vault& vault) {
      auto listed = vault::list_notes(vault, ItemKind::Note);
      ASSERT_TRUE(listed) << listed.error();
      for (auto& [id, meta] : *listed) {
        auto body = vault::load_note_body(vault, id);
        ASSERT_TRUE(body) << body.error();
        texts[item_id_hex(id)] = body->value_or("");
        metas[item_id_hex(id)] = std::move(meta);
      }
    });
    std::map<std::string, Imported> notes;
    for (const auto& [id, meta] : metas) {
      if (meta.title.starts_with("Report: import of ")) continue;
      std::string path = meta.title;
      for (auto parent = meta.parent; parent && metas.contains(*parent); parent = metas.at(*parent).parent) {
        path = metas.at(*parent).title + " / " + path;
      }
      notes[path] = Imported{id, path, texts.at(id)};
    }
    return notes;
  }

  // Blob id of the imported image of that type, and its bytes.
  std::pair<std::string, std::string> imported_blob(std::string_view mime) {
    std::pair<std::string, std::string> found;
    with_second([&](vault::Vault& vault) {
      auto listed = vault::list_blobs(vault, ItemKind::Blob);
      ASSERT_TRUE(listed) << listed.error();
      for (const auto& [id, meta] : *listed) {
        if (meta.mime != mime) continue;
        auto body = vault::load_item_body(vault, id);
        ASSERT_TRUE(body && *body) << "no bytes for " << item_id_hex(id);
        found = {item_id_hex(id), std::string(reinterpret_cast<const char*>((*body)->data()), (*body)->size())};
      }
    });
    return found;
  }

  std::vector<std::string> imported_tags() {
    std::vector<std::string> names;
    with_second([&](vault::Vault& vault) {
      auto listed = vault::list_tags(vault, ItemKind::Tag);
      ASSERT_TRUE(listed) << listed.error();
      for (const auto& [id, meta] : *listed) names.push_back(meta.name);
    });
    std::ranges::sort(names);
    return names;
  }

  // Imports `folder` with the obsidian profile at the top of the fresh vault.
  ImportResult import_folder(const fs::path& folder) {
    auto preview = import_pick_source(second_, "obsidian", [&]() -> Result<std::optional<fs::path>> {
      return std::optional(folder);
    });
    EXPECT_TRUE(preview) << preview.error();
    ImportPlan plan;
    plan.default_target = RootTarget{};
    auto result = import_commit(second_, plan);
    EXPECT_TRUE(result) << result.error();
    return result ? *result : ImportResult{};
  }

  AppState second_;
};

TEST_F(RoundTripTest, ExportThenImportKeepsTreeTitlesTagsImagesAndText) {
  const std::string png_bytes = "\x89PNG\r\n\x1a\n round trip png";
  const std::string jpg_bytes = "\xff\xd8\xff\xe0 round trip jpeg";
  const std::string png = store(png_bytes, "image/png");
  const std::string jpg = store(jpg_bytes, "image/jpeg");

  // Three levels: Projects / Plan / Deep, beside leaves at the first two levels.
  put_note(id_of(1), note_meta("Projects", std::nullopt, 0),
           "Overview #tag[Work]\n"
           "![1.00,center](tsl-blob:" + png + " \"Diagram\")\n"
           "See @rel[id=" + hex(2) + "|title=Old plan] and @rel[id=" + hex(0x70) + "|title=Gone].");
  put_note(id_of(2), note_meta("Plan", hex(1), 0),
           "Due !deadline[2024-05-01] costs +num[12] and =sum[3] +tnum[4] =tsum[5] =plan[6]\n"
           "See @ref[r1] and #ref[r2], later !when[2024-06-01]\n"
           "- [ ] Call !status[done]\n"
           "- [ ] Wait !status[deferred]\n"
           "  * [ ] Stop !status[cancelled]\n"
           "- [ ] Draft !status[in-progress] soon\n"
           "- [ ] Fail !status[failed]\n"
           "Note !status[done]");
  put_note(id_of(3), note_meta("Ideas: later", hex(1), 1), "Inbox note #tag[Home]");
  put_note(id_of(4), note_meta("Deep", hex(2), 0),
           "Photo ![](tsl-blob:" + jpg + ") here #tag[Home] #tag[Work]\n"
           "\n"
           "```\n"
           "code  two  spaces\n"
           "```");
  put_note(id_of(5), note_meta("Inbox", std::nullopt, 1), "");
  // A title that the front matter writes quoted, with escapes.
  put_note(id_of(6), note_meta("Two\nlines \"quoted\" a\\b", std::nullopt, 2), "Body");

  tsl::testing::TempDir out;
  auto summary = export_vault_markdown(state(), out.path());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->notes, 6u);
  EXPECT_EQ(summary->attachments, 2u);

  const ImportResult result = import_folder(out.path());
  EXPECT_EQ(result.notes, 6u);
  EXPECT_EQ(result.images, 2u);

  const auto notes = imported_notes();
  std::vector<std::string> paths;
  for (const auto& [path, note] : notes) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{"Inbox", "Projects", "Projects / Ideas: later", "Projects / Plan",
                                             "Projects / Plan / Deep",
                                             "Two\nlines \"quoted\" a\\b"}));
  EXPECT_EQ(imported_tags(), (std::vector<std::string>{"Home", "Work"}));
  const auto [new_png, got_png] = imported_blob("image/png");
  const auto [new_jpg, got_jpg] = imported_blob("image/jpeg");
  EXPECT_EQ(got_png, png_bytes);
  EXPECT_EQ(got_jpg, jpg_bytes);
  if (notes.size() != 6) return;

  // Tags come back as chips after the text, images as blocks of their own, and the relation to
  // a note that was not exported stays a wiki link.
  EXPECT_EQ(notes.at("Projects").text,
            "Overview\n"
            "\n"
            "![1.00,center](tsl-blob:" + new_png + " \"Diagram\")\n"
            "\n"
            "See @rel[id=" + notes.at("Projects / Plan").id + "|title=Plan] and [[Gone]].\n"
            "\n"
            "#tag[Work]\n");
  // Value markers keep only their bracketed value; a status becomes the task box and comes back
  // as a status marker, except done (a checked box) and failed (no glyph, so lost); a status off a
  // task line keeps its value only.
  EXPECT_EQ(notes.at("Projects / Plan").text,
            "Due [2024-05-01] costs [12] and [3] [4] [5] [6]\n"
            "See [r1] and [r2], later !when[2024-06-01]\n"
            "- [x] Call\n"
            "- [ ] Wait !status[deferred]\n"
            "  * [ ] Stop !status[cancelled]\n"
            "- [ ] Draft soon !status[in-progress]\n"
            "- [ ] Fail\n"
            "Note [done]\n");
  EXPECT_EQ(notes.at("Projects / Ideas: later").text, "Inbox note\n\n#tag[Home]\n");
  // The image leaves its line, whose two spaces stay; the code block is as it was.
  EXPECT_EQ(notes.at("Projects / Plan / Deep").text,
            "Photo  here\n"
            "\n"
            "![1.00,center](tsl-blob:" + new_jpg + ")\n"
            "\n"
            "```\n"
            "code  two  spaces\n"
            "```\n"
            "\n"
            "#tag[Home] #tag[Work]\n");
  EXPECT_EQ(notes.at("Inbox").text, "");
}


// Every file under `root` by its relative path, with its bytes.
std::map<std::string, std::string> files_of(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The ids of the notes each text mentions, in order.
std::vector<std::string> mentioned_ids(std::string_view text) {
  std::vector<std::string> ids;
  constexpr std::string_view kMention = "@rel[id=";
  for (std::size_t at = text.find(kMention); at != std::string_view::npos; at = text.find(kMention, at + 1)) {
    ids.emplace_back(text.substr(at + kMention.size(), 32));
  }
  return ids;
}

// A tree with names that a file system, a wiki link or an import would otherwise bend: a title
// with a leading dot over children, siblings differing only in case, one name in two folders,
// and titles holding ": ? * | # ]] \"" and a line feed; images, tags and folders three deep.
// Texts are in the form the import writes (image blocks between empty lines, tags anywhere),
// so the second export must equal the first.
TEST_F(RoundTripTest, ExportImportExportWritesTheSameFilesAndResolvesEveryLink) {
  const std::string png_bytes = "\x89PNG\r\n\x1a\n fixture png";
  const std::string jpg_bytes = "\xff\xd8\xff\xe0 fixture jpeg";
  const std::string png = store(png_bytes, "image/png");
  const std::string jpg = store(jpg_bytes, "image/jpeg");
  auto rel = [](int n) { return "@rel[id=" + hex(n) + "|title=stale]"; };

  struct FixtureNote {
    int id;
    std::string title;
    std::optional<int> parent;
    std::string text;
  };
  const std::vector<FixtureNote> fixture = {
      {1, "Projects", std::nullopt,
       "Overview #tag[Work]\n\n![1.00,center](tsl-blob:" + png + " \"Diagram\")\n\nSee " + rel(2) + " and " +
           rel(6) + "."},
      {2, "Plan", 1,
       "Due !deadline[2024-05-01] costs +num[12]\n- [ ] Call !status[done]\n- [ ] Wait !status[deferred]"},
      {3, "Deep", 2,
       "Photo below #tag[Home] #tag[road trip]\n\n![1.00,center](tsl-blob:" + jpg + ")\n\n```\ncode  two  spaces\n```"
       "\n\nBack to " + rel(15) + "."},
      {4, "Note", 1, "In projects"},
      {5, ".NET tips", std::nullopt, "Tips for " + rel(7)},
      {6, ".config", 5, "Dotted child of " + rel(5)},
      {7, "Note", 5, "In tips, next to " + rel(4)},
      {8, "Case", std::nullopt, "Upper"},
      {9, "case", std::nullopt, "Lower"},
      {10, "Index of cases", std::nullopt,
       "Both: " + rel(8) + " and " + rel(9) + ".\n\nOdd: " + rel(11) + ", " + rel(12) + ", " + rel(13) + ", " +
           rel(14) + ", " + rel(15) + ", " + rel(16) + ", " + rel(17) + "."},
      {11, "It's mine: the itinerary", std::nullopt, "Trip #tag[Home]"},
      {12, "What? *now*", std::nullopt, "Soon"},
      {13, "a|b", std::nullopt, "Bar"},
      {14, "C# notes", 18, "Sharp"},
      {15, "[[x]] y", 18, "Brackets, next to " + rel(14)},
      {16, "say \"hi\"", 18, "Quotes"},
      {17, "Two\nlines", std::nullopt, "Broken title"},
      {18, "Archive", std::nullopt, ""},
  };
  std::map<int, std::string> title_of;
  std::map<std::string, std::string> title_by_old_id;
  // The titles from the top down, joined by " / ", as imported_notes() names them.
  auto path_of = [&](const FixtureNote& note) {
    std::string path = note.title;
    for (auto parent = note.parent; parent; parent = fixture[static_cast<std::size_t>(*parent - 1)].parent) {
      path = title_of[*parent] + " / " + path;
    }
    return path;
  };
  for (const auto& note : fixture) {
    title_by_old_id[hex(note.id)] = note.title;
    const std::optional<std::string> parent = note.parent ? std::optional(hex(*note.parent)) : std::nullopt;
    put_note(id_of(note.id), note_meta(note.title, parent, note.id), note.text);
    title_of[note.id] = note.title;
  }

  tsl::testing::TempDir first;
  auto exported = export_vault_markdown(state(), first.path());
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(exported->notes, fixture.size());
  const auto first_files = files_of(first.path());
  EXPECT_TRUE(first_files.contains("-NET tips/-NET tips.md"));
  EXPECT_TRUE(first_files.contains("-NET tips/-config.md"));
  EXPECT_TRUE(first_files.contains("case (2).md"));
  EXPECT_NE(first_files.at("Index of cases.md").find("[[Case]] and [[case (2)|case]]"), std::string::npos);

  const ImportResult result = import_folder(first.path());
  EXPECT_EQ(result.notes, fixture.size());
  EXPECT_EQ(result.images, 2u);
  EXPECT_EQ(result.warnings, 0u) << "every link resolves, every image is found";

  // The same tree of titles.
  std::vector<std::string> want_paths;
  for (const auto& note : fixture) want_paths.push_back(path_of(note));
  std::ranges::sort(want_paths);
  const auto notes = imported_notes();
  std::vector<std::string> got_paths;
  std::map<std::string, std::string> title_by_new_id;
  for (const auto& [path, note] : notes) {
    got_paths.push_back(path);
    title_by_new_id[note.id] = path.substr(path.rfind(" / ") == std::string::npos ? 0 : path.rfind(" / ") + 3);
  }
  EXPECT_EQ(got_paths, want_paths);

  // Every relation names the note it named before.
  for (const auto& note : fixture) {
    const std::string path = path_of(note);
    SCOPED_TRACE(path);
    std::vector<std::string> want;
    for (const std::string& id : mentioned_ids(note.text)) {
      want.push_back(title_by_old_id.at(id));
    }
    std::vector<std::string> got;
    if (!notes.contains(path)) continue;
    for (const std::string& id : mentioned_ids(notes.at(path).text)) {
      got.push_back(title_by_new_id.contains(id) ? title_by_new_id.at(id) : "unknown " + id);
    }
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(imported_tags(), (std::vector<std::string>{"Home", "Work", "road trip"}));
  EXPECT_EQ(imported_blob("image/png"), std::pair(png, png_bytes));
  EXPECT_EQ(imported_blob("image/jpeg"), std::pair(jpg, jpg_bytes));
  if (notes.contains("Projects")) {
    EXPECT_EQ(notes.at("Projects").text,
              "Overview\n\n![1.00,center](tsl-blob:" + png + " \"Diagram\")\n\nSee @rel[id=" +
                  notes.at("Projects / Plan").id + "|title=Plan] and @rel[id=" + notes.at(".NET tips / .config").id +
                  "|title=.config].\n\n#tag[Work]\n");
  }

  // The import's report note aside, the second export is the first, byte for byte.
  with_second([&](vault::Vault& vault) {
    auto removed = notes::delete_note_item(vault, parse_item_id(result.report_note_id).value());
    ASSERT_TRUE(removed) << removed.error();
  });
  tsl::testing::TempDir second;
  auto again = export_vault_markdown(second_, second.path());
  ASSERT_TRUE(again) << again.error();
  const auto second_files = files_of(second.path());
  std::vector<std::string> first_names, second_names;
  for (const auto& [name, bytes] : first_files) first_names.push_back(name);
  for (const auto& [name, bytes] : second_files) second_names.push_back(name);
  ASSERT_EQ(second_names, first_names);
  for (const auto& [name, bytes] : first_files) EXPECT_EQ(second_files.at(name), bytes) << name;

  // An independent CommonMark reader sees no heading made of a broken title.
  if (std::system("cmark-gfm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmark-gfm is needed for this check";
  for (const auto& [name, bytes] : first_files) {
    if (!name.ends_with(".md")) continue;
    const std::string html = import_::testing::cmark_html_of_body(bytes, dir_ / "body.md");
    EXPECT_EQ(html.find("<h"), std::string::npos) << name << ": " << html;
  }
  EXPECT_NE(import_::testing::cmark_html_of_body(first_files.at("Index of cases.md"), dir_ / "body.md")
                .find("<a href=\"Archive/C%23%20notes.md\">C# notes</a>"),
            std::string::npos);
}

// Notes whose file names differ only in letter case, imported from a real folder: each link takes
// the note spelled as it is, and the export links each relation to the file of its own note.
TEST_F(RoundTripTest, CaseVariantFilesKeepTheirOwnLinksThroughImportAndExport) {
  tsl::testing::TempDir source;
  const std::map<std::string, std::string> written = {
      {"Case.md", "Upper"}, {"case.md", "Lower"}, {"Index.md", "[[Case]], [[case]] and [[CASE|any]]"}};
  for (const auto& [name, text] : written) std::ofstream(source.path() / name, std::ios::binary) << text;

  const ImportResult result = import_folder(source.path());
  EXPECT_EQ(result.notes, 3u);
  const auto notes = imported_notes();
  ASSERT_TRUE(notes.contains("Case") && notes.contains("case") && notes.contains("Index"));
  EXPECT_EQ(notes.at("Case").text, "Upper\n");
  EXPECT_EQ(notes.at("case").text, "Lower\n");
  // A spelling of neither falls back to the one met first, whichever that is.
  const std::vector<std::string> ids = mentioned_ids(notes.at("Index").text);
  ASSERT_EQ(ids.size(), 3u) << notes.at("Index").text;
  EXPECT_EQ(ids[0], notes.at("Case").id);
  EXPECT_EQ(ids[1], notes.at("case").id);
  EXPECT_TRUE(ids[2] == ids[0] || ids[2] == ids[1]);

  tsl::testing::TempDir out;
  auto exported = export_vault_markdown(second_, out.path());
  ASSERT_TRUE(exported) << exported.error();
  const auto files = files_of(out.path());
  ASSERT_TRUE(files.contains("Index.md"));
  const std::string& index = files.at("Index.md");
  std::vector<std::string> reached;
  for (std::size_t at = index.find("[["); at != std::string::npos; at = index.find("[[", at + 2)) {
    const std::size_t end = index.find("]]", at);
    ASSERT_NE(end, std::string::npos) << index;
    const std::string inner = index.substr(at + 2, end - at - 2);
    const std::string file = inner.substr(0, inner.find('|')) + ".md";
    ASSERT_TRUE(files.contains(file)) << file << " in " << index;
    const std::string& body = files.at(file);
    reached.push_back(body.find("Upper") != std::string::npos   ? "Upper"
                      : body.find("Lower") != std::string::npos ? "Lower"
                                                                : "neither: " + file);
  }
  ASSERT_EQ(reached.size(), 3u) << index;
  EXPECT_EQ(reached[0], "Upper");
  EXPECT_EQ(reached[1], "Lower");
  EXPECT_EQ(reached[2], ids[2] == ids[0] ? "Upper" : "Lower");
}

}  // namespace
}  // namespace tsl::export_

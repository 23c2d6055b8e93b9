// A vault exported as Markdown and imported again with the obsidian profile into a fresh vault:
// the tree, the titles, the tags and the image bytes come back, and each text comes back in the
// form that the export's and the import's conversions give it.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "notes/fixture.h"
#include "support/temp_dir.h"

#include "base/ids.h"
#include "import_export/export_markdown.h"
#include "import_export/import_export.h"
#include "vault/codecs.h"

namespace tsl::import_export {
namespace {

namespace fs = std::filesystem;
using notes::testing::hex;
using notes::testing::id_of;
using notes::testing::note_meta;

struct Imported {
  std::string id;
  std::string path;  // the titles from the top down, joined by " / "
  std::string text;
};

class RoundTripTest : public testing::ImagesTest {
 protected:
  RoundTripTest() : second_(dir_ / "second.vault", dir_ / "second.json") {}

  void SetUp() override {
    install();
    auto made = vault::create_vault(dir_ / "fresh.vault", std::nullopt, std::nullopt);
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

  auto preview = import_pick_source(second_, "obsidian", [&]() -> Result<std::optional<fs::path>> {
    return std::optional(out.path());
  });
  ASSERT_TRUE(preview) << preview.error();
  ImportPlan plan;
  plan.default_target = RootTarget{};
  auto result = import_commit(second_, plan);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->notes, 6u);
  EXPECT_EQ(result->images, 2u);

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
            "\n"
            "```\n"
            "code  two  spaces\n"
            "```\n"
            "\n"
            "#tag[Home] #tag[Work]\n");
  EXPECT_EQ(notes.at("Inbox").text, "");
}

}  // namespace
}  // namespace tsl::import_export

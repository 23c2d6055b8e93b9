/*
 * Exercises creating, updating, listing and deleting tags, with the checks on names and colours
 * that guard both writing calls. The TagsTest constructor installs an empty vault; tests change
 * tags through the commands on the shared state and then look at the list, the stored metadata or
 * the tombstones. Refusals are checked twice, by their exact text and by showing that the stored
 * tags stayed as they were. Templates and notes appear only where a tag operation must leave them
 * alone.
 */
#include "notes/tags.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "fixture.h"
#include "json/record.h"
#include "notes/field_checks.h"
#include "notes/templates.h"

namespace tsl::notes {
namespace {

using testing::hex;
using testing::id_of;
using testing::note_meta;
using testing::NotesTest;

class TagsTest : public NotesTest {
 protected:
  TagsTest() { install(); }

  // A failed creation is recorded and gives an empty id, so a test that goes on with it will fail
  // again further down. The default colour serves tests that do not care about it.
  std::string create(std::string_view name, std::string_view color = "#cdd6f4") {
    auto id = create_tag(state(), name, color);
    EXPECT_TRUE(id) << id.error();
    return id ? *id : std::string();
  }

  std::vector<std::string> names() {
    std::vector<std::string> names;
    // The result is held in a variable because the loop only refers to its value; looping over the
    // value of a temporary result would read a list already destroyed.
    const auto tags = get_tags(state());
    for (const Tag& tag : tags.value()) names.push_back(tag.name);
    return names;
  }

  // Reads the tag from the vault and not from the list, so fields the list leaves out, such as
  // version and update time, can be checked too.
  vault::TagMeta stored(std::string_view id) {
    vault::TagMeta meta;
    with_vault([&](vault::Vault& vault) {
      auto loaded = vault::load_tag_meta(vault, parse_item_id(id).value());
      ASSERT_TRUE(loaded && *loaded);
      meta = **loaded;
    });
    return meta;
  }

  std::vector<db::Tombstone> tombstones() {
    std::vector<db::Tombstone> all;
    with_vault([&](vault::Vault& vault) { all = vault.connection().tombstones_since(0).value(); });
    return all;
  }

  bool exists(const ItemId& id) {
    bool found = false;
    with_vault([&](vault::Vault& vault) { found = vault.connection().item_exists(id).value(); });
    return found;
  }
};

TEST(TagsNoVault, EveryBodyAnswersTheNoVaultText) {
  tsl::testing::TempDir dir;
  AppState state(dir / "v.vault", dir / "config.json");
  EXPECT_EQ(create_tag(state, "Work", "#fff").error(), testing::kNoVault);
  EXPECT_EQ(update_tag(state, hex(1), "Work", "#fff").error(), testing::kNoVault);
  EXPECT_EQ(delete_tag(state, hex(1)).error(), testing::kNoVault);
  EXPECT_EQ(get_tags(state).error(), testing::kNoVault);
}

TEST_F(TagsTest, ANewTagIsStoredAndListedWithItsCreationTime) {
  EXPECT_EQ(json::encode(get_tags(state()).value()), "[]");
  // Read before the creation, so it is a lower bound for the update time stored with the tag.
  const std::uint64_t before = now_unix_nanos();
  const std::string id = create("Work", "#cdd6f4");
  EXPECT_EQ(id, item_id_hex(parse_item_id(id).value()));  // 32 lower-case hex digits

  const vault::TagMeta meta = stored(id);
  EXPECT_EQ(meta.v, 1u);
  EXPECT_EQ(meta.color, "#cdd6f4");
  EXPECT_GE(meta.updated, before);
  ASSERT_EQ(meta.created.size(), 20u);
  // Both times come from one clock reading: the creation time is the update time cut to whole
  // seconds and written as a 20-character text such as 2024-05-01T10:00:00Z.
  EXPECT_EQ(meta.created, format_utc(static_cast<std::int64_t>(meta.updated / 1'000'000'000)));
  EXPECT_EQ(json::encode(get_tags(state()).value()),
            R"([{"id":")" + id + R"(","name":"Work","color":"#cdd6f4","created_at":")" + meta.created + R"("}])");
}

TEST_F(TagsTest, NamesAreUniqueByExactBytesAndListedInNameOrder) {
  create("work");
  create("Work");
  create(" Work");
  EXPECT_EQ(create_tag(state(), "Work", "#000").error(), "A tag named \"Work\" already exists");
  // Neither case nor a leading space is folded, so all three names may exist side by side. The
  // order is by byte value, space before capitals before small letters, the reverse of the order
  // of creation.
  EXPECT_EQ(names(), (std::vector<std::string>{" Work", "Work", "work"}));
}

TEST_F(TagsTest, AnUpdateRenamesAndRecoloursButKeepsVersionAndCreation) {
  // Version 7 and update time 5 are values a newly created tag would not get, so the checks below
  // can tell a kept field from one that was written anew.
  vault::TagMeta old{7, "Work", "#111", "2020-01-01T00:00:00Z", 5};
  put_raw(id_of(1), ItemKind::Tag, vault::encode_tag_meta(old), std::nullopt);

  ASSERT_TRUE(update_tag(state(), hex(1), "Work", "#222"));  // its own name passes
  ASSERT_TRUE(update_tag(state(), hex(1), "WORK", "#333"));  // so does a change of case
  const vault::TagMeta meta = stored(hex(1));
  EXPECT_EQ(meta.v, 7u);
  EXPECT_EQ(meta.name, "WORK");
  EXPECT_EQ(meta.color, "#333");
  EXPECT_EQ(meta.created, old.created);
  EXPECT_GT(meta.updated, old.updated);
  EXPECT_EQ(get_tags(state()).value(), (std::vector<Tag>{{hex(1), "WORK", "#333", old.created}}));
}

TEST_F(TagsTest, AnUpdateThatTakesAnotherTagsNameChangesNothing) {
  const std::string home = create("Home", "#111");
  const std::string work = create("Work", "#222");
  const vault::TagMeta before = stored(work);
  EXPECT_EQ(update_tag(state(), work, "Home", "#333").error(), "A tag named \"Home\" already exists");
  // Equality of the whole record shows that the new colour was not stored either, and that the
  // update time did not move.
  EXPECT_EQ(stored(work), before);
  EXPECT_EQ(update_tag(state(), hex(9), "Other", "#333").error(), "Tag not found");
  EXPECT_EQ(update_tag(state(), "abc", "Other", "#333").error(), "item id must be 32 hex characters, got 3");
}

TEST_F(TagsTest, RefusesANameOrColourThePageCannotShowAndStoresNothing) {
  struct Refused {
    std::string name;
    std::string color;
    std::string error;
  };
  const std::string long_name(kMaxNameChars + 1, 'n');
  // A colour must match as a whole: anything after a valid start, such as a semicolon or a further
  // function, is refused. Hex colours need a permitted number of digits, so five fail, and rgb
  // needs three components. The error quotes the colour as it was given.
  const Refused cases[] = {
      {"", "#cdd6f4", "Tag name cannot be empty"},
      {long_name, "#cdd6f4", "Tag name cannot exceed 256 characters"},
      {std::string(5'000'000, 'n'), "#cdd6f4", "Tag name cannot exceed 256 characters"},
      {"Work", "<img src=x onerror=alert(1)>", "\"<img src=x onerror=alert(1)>\" is not a colour"},
      {"Work", "#cdd6f4;background:url(x)", "\"#cdd6f4;background:url(x)\" is not a colour"},
      {"Work", "#ggg", "\"#ggg\" is not a colour"},
      {"Work", "#12345", "\"#12345\" is not a colour"},
      {"Work", "rgb(1, 2)", "\"rgb(1, 2)\" is not a colour"},
      {"Work", "rgb(1, 2, 3) url(x)", "\"rgb(1, 2, 3) url(x)\" is not a colour"},
      {"Work", "bluish", "\"bluish\" is not a colour"},
  };
  // Gives update_tag a real tag to work on, so its errors come from the name or colour and not
  // from an unknown id.
  const std::string kept = create("Kept", "#111");
  const vault::TagMeta before = stored(kept);
  for (const auto& c : cases) {
    // The name is cut to 20 characters because one case has five million, which would flood the
    // output of a failure.
    SCOPED_TRACE(c.name.substr(0, 20) + " " + c.color);
    EXPECT_EQ(create_tag(state(), c.name, c.color).error(), c.error);
    EXPECT_EQ(update_tag(state(), kept, c.name, c.color).error(), c.error);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(stored(kept), before);
}

TEST_F(TagsTest, TakesEveryColourFormThePageDraws) {
  // The last letter takes two bytes, so the name has exactly the permitted number of characters
  // but one byte more. It passes only if the limit counts characters.
  const std::string name_at_limit = std::string(kMaxNameChars - 1, 'n') + "é";
  create(name_at_limit, "#cdd6f4");
  // An empty colour is accepted, names and hex digits may be in either case, and rgb and hsl may
  // use commas or spaces. The stored text must equal the given one, with no conversion to a common
  // form.
  const std::string_view colours[] = {"", "#abc", "#ABCD", "#89b4fa", "#89b4fa80", "red", "RebeccaPurple",
                                      "transparent", "rgb(137, 180, 250)", "rgba(137,180,250,0.5)",
                                      "rgb(137 180 250 / 50%)", "hsl(210deg 80% 60%)", "hsla(210, 80%, 60%, .5)"};
  int n = 0;
  for (const std::string_view colour : colours) {
    SCOPED_TRACE(colour);
    // Names must be unique, so each colour gets a numbered tag.
    const std::string id = create("tag " + std::to_string(++n), colour);
    EXPECT_EQ(stored(id).color, colour);
  }
}

TEST_F(TagsTest, DeletionLeavesOneTombstoneOfKindFourAndNotesKeepTheId) {
  const std::string id = create("Work");
  auto note = note_meta("Note");
  note.tags = std::vector<std::string>{id};
  put_note(id_of(1), note);

  ASSERT_TRUE(delete_tag(state(), id));
  EXPECT_TRUE(get_tags(state()).value().empty());
  const auto all = tombstones();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].item, parse_item_id(id).value());
  EXPECT_EQ(all[0].kind, ItemKind::Tag);
  // Deleting a tag does not rewrite the notes that carry it; they keep an id that no longer leads
  // to a tag.
  EXPECT_EQ(stored_meta(id_of(1)).tags, note.tags);

  EXPECT_TRUE(delete_tag(state(), id));  // gone by now: nothing more happens
  EXPECT_EQ(tombstones().size(), 1u);
  EXPECT_EQ(delete_tag(state(), "xyz").error(), "item id must be 32 hex characters, got 3");
}

TEST_F(TagsTest, DeleteTagPassesOverAnItemOfAnotherKind) {
  const std::vector<std::string> fields{"a"};
  const std::string template_id = create_template(state(), "Work", fields).value();
  // The call succeeds but does nothing, as the id belongs to a template: the template stays and no
  // tombstone is written.
  ASSERT_TRUE(delete_tag(state(), template_id));
  EXPECT_EQ(get_templates(state()).value().size(), 1u);
  EXPECT_TRUE(tombstones().empty());
}

// The check for a taken name looks at tags alone, and the tag list does not pick up the template.
TEST_F(TagsTest, ATagAndATemplateMayShareAName) {
  create("Work");
  const std::vector<std::string> fields;
  EXPECT_TRUE(create_template(state(), "Work", fields));
  EXPECT_EQ(names(), (std::vector<std::string>{"Work"}));
}

}  // namespace
}  // namespace tsl::notes

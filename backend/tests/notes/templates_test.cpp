/*
 * Runs the template commands against an installed vault and reads the results back through the
 * list, the stored item or the vault's tombstones. The fixture installs the vault in its
 * constructor, so each test begins with no templates and builds what it needs with create.
 * Refusals are checked by their exact text, followed in several tests by a listing that shows
 * nothing was stored. One test uses a bare application state instead, to see the answer when no
 * vault is open.
 */
#include "notes/templates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "json/record.h"
#include "notes/field_checks.h"
#include "notes/tags.h"

namespace tsl::notes {
namespace {

using testing::hex;
using testing::id_of;
using testing::NotesTest;
using Fields = std::vector<std::string>;

class TemplatesTest : public NotesTest {
 protected:
  TemplatesTest() { install(); }

  // A refused creation is recorded as a failure and gives an empty id, so the test goes on instead
  // of stopping here.
  std::string create(std::string_view name, const Fields& fields = {}) {
    auto id = create_template(state(), name, fields);
    EXPECT_TRUE(id) << id.error();
    return id ? *id : std::string();
  }

  std::vector<db::Tombstone> tombstones() {
    std::vector<db::Tombstone> all;
    with_vault([&](vault::Vault& vault) { all = vault.connection().tombstones_since(0).value(); });
    return all;
  }
};

TEST(TemplatesNoVault, EveryBodyAnswersTheNoVaultText) {
  tsl::testing::TempDir dir;
  AppState state(dir / "v.vault", dir / "config.json");
  const Fields fields{"a"};
  EXPECT_EQ(create_template(state, "T", fields).error(), testing::kNoVault);
  // A well-formed id, so the answer cannot come from parsing it.
  EXPECT_EQ(update_template(state, hex(1), "T", fields).error(), testing::kNoVault);
  EXPECT_EQ(delete_template(state, hex(1)).error(), testing::kNoVault);
  EXPECT_EQ(get_templates(state).error(), testing::kNoVault);
}

TEST_F(TemplatesTest, FieldsComeBackAsGivenAndTheListIsInNameOrder) {
  EXPECT_EQ(json::encode(get_templates(state()).value()), "[]");
  const std::string empty = create("b", {});
  // Created second but listed first. The repeated "zeta" shows that fields are neither sorted nor
  // deduplicated.
  const std::string full = create("A", {"zeta", "alpha", "zeta"});
  const auto listed = get_templates(state()).value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, full);
  EXPECT_EQ(listed[0].fields, (Fields{"zeta", "alpha", "zeta"}));
  EXPECT_EQ(listed[1].fields, Fields{});
  EXPECT_EQ(json::encode(listed[1]),
            R"({"id":")" + empty + R"(","name":"b","fields":[],"created_at":")" + listed[1].created_at + R"("})");
}

TEST_F(TemplatesTest, NamesAreUniqueByExactBytes) {
  create("Entry");
  EXPECT_TRUE(create_template(state(), "entry", Fields{}));
  EXPECT_EQ(create_template(state(), "Entry", Fields{}).error(), "A template named \"Entry\" already exists");
  EXPECT_EQ(get_templates(state()).value().size(), 2u);
}

TEST_F(TemplatesTest, AnUpdateReplacesNameAndFieldsAndKeepsCreation) {
  // Written raw so that version 3, the old creation time and the low update number 9 are known
  // values for the update to keep or raise.
  vault::TemplateMeta old{3, "Entry", {"a"}, "2020-01-01T00:00:00Z", 9};
  put_raw(id_of(1), ItemKind::Template, vault::encode_template_meta(old), std::nullopt);
  const std::string other = create("Other");

  EXPECT_EQ(update_template(state(), hex(1), "Other", Fields{"x"}).error(),
            "A template named \"Other\" already exists");
  ASSERT_TRUE(update_template(state(), hex(1), "Entry 2", Fields{"b", "c"}));
  with_vault([&](vault::Vault& vault) {
    const auto meta = vault::load_template_meta(vault, id_of(1)).value().value();
    EXPECT_EQ(meta.v, 3u);
    EXPECT_EQ(meta.name, "Entry 2");
    EXPECT_EQ(meta.fields, (Fields{"b", "c"}));
    EXPECT_EQ(meta.created, old.created);
    EXPECT_GT(meta.updated, old.updated);
  });
  EXPECT_EQ(update_template(state(), hex(9), "New", Fields{}).error(), "Template not found");
}

TEST_F(TemplatesTest, RefusesAnEmptyOrOverlongNameOrFieldAndStoresNothing) {
  struct Refused {
    std::string name;
    Fields fields;
    std::string error;
  };
  const std::string too_long(kMaxNameChars + 1, 'x');
  // In the last case the overlong field stands second, so a check of the first field alone would
  // miss it.
  const Refused cases[] = {
      {"", Fields{"a"}, "Template name cannot be empty"},
      {too_long, Fields{}, "Template name cannot exceed 256 characters"},
      {"Entry", Fields{"a", too_long}, "Template field cannot exceed 256 characters"},
  };
  const std::string kept = create("Kept", Fields{"a"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(create_template(state(), c.name, c.fields).error(), c.error);
    // Aimed at an existing template, so "Template not found" cannot be the reason for the refusal.
    EXPECT_EQ(update_template(state(), kept, c.name, c.fields).error(), c.error);
  }
  const auto listed = get_templates(state()).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Kept");
  EXPECT_EQ(listed[0].fields, (Fields{"a"}));
  // Exactly 256 characters pass for both name and field. An empty field is accepted, unlike an
  // empty name.
  create(std::string(kMaxNameChars, 'x'), Fields{"", std::string(kMaxNameChars, 'f')});
}

TEST_F(TemplatesTest, DeletionLeavesOneTombstoneOfKindFive) {
  const std::string id = create("Entry");
  ASSERT_TRUE(delete_template(state(), id));
  EXPECT_TRUE(get_templates(state()).value().empty());
  const auto all = tombstones();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].item, parse_item_id(id).value());
  EXPECT_EQ(all[0].kind, ItemKind::Template);
  // Deleting an unknown id succeeds but adds no tombstone, so the count stays at one.
  ASSERT_TRUE(delete_template(state(), hex(9)));
  EXPECT_EQ(tombstones().size(), 1u);
}

TEST_F(TemplatesTest, DeleteTemplatePassesOverATag) {
  const std::string tag = create_tag(state(), "Work", "#fff").value();
  // The id exists but belongs to another kind: the call succeeds, the tag stays and no tombstone
  // is written.
  ASSERT_TRUE(delete_template(state(), tag));
  EXPECT_EQ(get_tags(state()).value().size(), 1u);
  EXPECT_TRUE(tombstones().empty());
}

}  // namespace
}  // namespace tsl::notes

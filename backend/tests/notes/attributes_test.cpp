/*
 * Runs the commands that set a note's tags, colours and automatic-checkpoint switch against a real
 * vault, and checks what they store. A table pairs each starting note with a command and the
 * expected change. The tests rely on two rules: a tag or colour command that changes nothing
 * leaves the metadata as it was and records no base, while one that does change something renews
 * the updated time and records the stored title and text as a base for the paired device. The
 * switch follows different rules: it touches neither the time nor the bases, but switching on
 * removes the note's key from the shared checkpoint set.
 */
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "notes/attributes.h"
#include "peers.h"
#include "state/vault_gate.h"

#include "base/result.h"
#include "notes/text_updates.h"

namespace tsl::notes::testing {
namespace {

using Command = std::function<Result<void>(AppState&, const ItemId&)>;

// One row of the table. The same change function that describes the expected result also tells, by
// being empty, that the command must be a no-op.
struct Case {
  const char* name;
  std::function<void(NoteMeta&)> stored;  // the attributes the note has before the command
  Command command;
  std::function<void(NoteMeta&)> change;  // what the command changes; empty: nothing
};

// These must stay above kCases, whose initialiser copies them; within one source file such objects
// are initialised in order of definition.
const std::string kTagA = hex(0xa1);
const std::string kTagB = hex(0xb2);

// Wraps the arguments into a command that needs only the state and a note id. The list is captured
// by value because the command is stored in a table and runs long after this call has returned.
Command tags(TagList list) {
  return [list](AppState& s, const ItemId& id) { return on_open_vault(s, set_note_tags, id, list); };
}
Command color(OptionalText c, OptionalText t) {
  return [c, t](AppState& s, const ItemId& id) { return on_open_vault(s, set_note_color, id, c, t); };
}
Command leaf(OptionalText c) {
  return [c](AppState& s, const ItemId& id) { return on_open_vault(s, set_note_leaf_color, id, c); };
}

void tagged(NoteMeta& m) { m.tags = std::vector{kTagA, kTagB}; }
void coloured(NoteMeta& m) {
  m.note_color = "#ff0000";
  m.note_color_treatment = "fill";
}
void leafed(NoteMeta& m) { m.leaf_color = "#00ff00"; }
void plain(NoteMeta&) {}

// Tags are compared as an ordered list with repeats: A,B to B,A is a change, and so is A,B to
// A,B,B. An absent list and an empty list are different values too, so going from one to the other
// is written.
const Case kCases[] = {
    {"same tags again", tagged, tags(std::vector{kTagA, kTagB}), {}},
    {"same tags in another order", tagged, tags(std::vector{kTagB, kTagA}),
     [](NoteMeta& m) { m.tags = std::vector{kTagB, kTagA}; }},
    {"a repeated tag", tagged, tags(std::vector{kTagA, kTagB, kTagB}),
     [](NoteMeta& m) { m.tags = std::vector{kTagA, kTagB, kTagB}; }},
    {"no list becomes an empty one", plain, tags(std::vector<std::string>{}),
     [](NoteMeta& m) { m.tags = std::vector<std::string>{}; }},
    {"null for a note without tags", plain, tags(std::nullopt), {}},
    {"null removes the tags", tagged, tags(std::nullopt), [](NoteMeta& m) { m.tags.reset(); }},
    {"same colour and treatment", coloured, color("#ff0000", "fill"), {}},
    {"same colour, other treatment", coloured, color("#ff0000", "outline"),
     [](NoteMeta& m) { m.note_color_treatment = "outline"; }},
    {"both null remove both", coloured, color(std::nullopt, std::nullopt),
     [](NoteMeta& m) {
       m.note_color.reset();
       m.note_color_treatment.reset();
     }},
    {"an empty colour text is a value", plain, color("", std::nullopt), [](NoteMeta& m) { m.note_color = ""; }},
    {"null colour on a note without one", plain, color(std::nullopt, std::nullopt), {}},
    {"same tree colour", leafed, leaf("#00ff00"), {}},
    {"null removes the tree colour", leafed, leaf(std::nullopt), [](NoteMeta& m) { m.leaf_color.reset(); }},
    {"a new tree colour", plain, leaf("#0000ff"), [](NoteMeta& m) { m.leaf_color = "#0000ff"; }},
};

class AttributesTest : public NotesTest {
 protected:
  // The vault must be installed before the pairing, since with_vault fails on an empty slot.
  // Device 1 is the one base() asks about.
  void SetUp() override {
    install();
    with_vault([](vault::Vault& vault) { pair_device(vault, 1); });
  }

  std::optional<sync_store::BaseRecord> base(const ItemId& note) {
    std::optional<sync_store::BaseRecord> found;
    with_vault([&](vault::Vault& vault) { found = base_of(vault, note, 1); });
    return found;
  }

  // The first value() unwraps the result and the second the optional body, so this is only for
  // notes stored with a body.
  std::string body(const ItemId& note) {
    std::string text;
    with_vault([&](vault::Vault& vault) { text = vault::load_note_body(vault, note).value().value(); });
    return text;
  }
};

TEST_F(AttributesTest, WritesOnlyAChangedValueAfterRecordingBases) {
  std::uint8_t n = 1;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every row gets its own note, so a base recorded by one row can't show up in the check of the
    // next, although all rows share one vault.
    const ItemId id = id_of(n++);
    NoteMeta before = note_meta("Stored title");
    c.stored(before);
    put_note(id, before, "stored text");

    auto answered = c.command(state(), id);
    ASSERT_TRUE(answered) << answered.error();

    NoteMeta after = stored_meta(id);
    EXPECT_EQ(body(id), "stored text");
    if (!c.change) {
      EXPECT_EQ(after, before);
      // Absence of a base shows that the command compared the values before recording anything.
      EXPECT_EQ(base(id), std::nullopt);
      continue;
    }
    // The fixture stamps notes with a fixed time in 2024, so a command that writes the current
    // time must differ from it.
    EXPECT_NE(after.updated, before.updated);
    NoteMeta expected = before;
    c.change(expected);
    // The new time can't be predicted, so it is copied over; the comparison then covers all the
    // other fields and catches a command that alters more than its own.
    expected.updated = after.updated;
    EXPECT_EQ(after, expected);
    // The base holds the title and text as they were stored.
    EXPECT_EQ(base(id), (sync_store::BaseRecord{1, "Stored title", "stored text"}));
  }
}

TEST_F(AttributesTest, ANoteWithoutBodyGivesAnEmptyBase) {
  const ItemId id = id_of(1);
  // Stored as a raw row because put_note always supplies a text, at least an empty one.
  put_raw(id, ItemKind::Note, vault::encode_note_meta(note_meta("Bodiless")), std::nullopt);
  ASSERT_TRUE(on_open_vault(state(), set_note_leaf_color, id, "#123456"));
  EXPECT_EQ(base(id), (sync_store::BaseRecord{1, "Bodiless", ""}));
  EXPECT_EQ(stored_meta(id).leaf_color, "#123456");
}

TEST_F(AttributesTest, AnUnreadableBodyLeavesTheNoteUnchanged) {
  const ItemId id = id_of(1);
  const NoteMeta before = note_meta("Broken");
  // The bytes ff fe can't occur in UTF-8. The new tag would be a real change, so the command has
  // to read the body for the base, and its failure there must come before the metadata is written.
  put_raw(id, ItemKind::Note, vault::encode_note_meta(before), "\xff\xfe");
  EXPECT_EQ(on_open_vault(state(), set_note_tags, id, std::vector{kTagA}).error(), "note body is not valid UTF-8");
  EXPECT_EQ(stored_meta(id), before);
}

TEST_F(AttributesTest, RefusesAColourThatIsNoNameOrHexAndLeavesTheNote) {
  struct Refused {
    Command command;
    std::string error;
  };
  // 33 letters, a text that would pass for a name but for its length.
  static const std::string kLong(33, 'a');
  const Refused cases[] = {
      {leaf("<script>"), "\"<script>\" is not a colour"},
      {leaf("#"), "\"#\" is not a colour"},
      {color("red) url(x", std::nullopt), "\"red) url(x\" is not a colour"},
      {color(kLong, std::nullopt), "\"" + kLong + "\" is not a colour"},
      {color("#fff", "a;b"), "\"a;b\" is not a colour treatment"},
      {color("#fff", ""), "\"\" is not a colour treatment"},
  };
  // All the refused commands run on the same note, so one check after the loop shows that none of
  // them wrote metadata or recorded a base.
  const NoteMeta before = note_meta("Stored");
  put_note(id_of(1), before, "text");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.command(state(), id_of(1)).error(), c.error);
  }
  EXPECT_EQ(stored_meta(id_of(1)), before);
  EXPECT_EQ(base(id_of(1)), std::nullopt);
}

// The values given here are well formed, so the missing note is the only reason to refuse. The
// switch takes the state directly, whereas the other three go through on_open_vault.
TEST_F(AttributesTest, EveryCommandAnswersNotFoundForAMissingNote) {
  const Command commands[] = {
      tags(std::vector{kTagA}), color("#fff", std::nullopt), leaf("#fff"),
      [](AppState& s, const ItemId& id) { return set_note_auto_checkpoint_enabled(s, id, true); },
  };
  for (const auto& command : commands) EXPECT_EQ(command(state(), id_of(9)).error(), "Note not found");
}

TEST_F(AttributesTest, TheSwitchRewritesTheFlagAloneWithoutBases) {
  const ItemId id = id_of(1);
  NoteMeta before = note_meta("Switched");
  coloured(before);
  put_note(id, before, "text");

  // The note starts with the flag on, so the four steps cover switching off, off again, on, and on
  // again. The expected record keeps the old updated time, which proves that the switch doesn't
  // renew it.
  for (bool enabled : {false, false, true, true}) {
    SCOPED_TRACE(enabled);
    ASSERT_TRUE(set_note_auto_checkpoint_enabled(state(), id, enabled));
    NoteMeta expected = before;
    expected.auto_checkpoint = enabled;
    EXPECT_EQ(stored_meta(id), expected);
  }
  EXPECT_EQ(base(id), std::nullopt);
}

TEST_F(AttributesTest, SwitchingOnReArmsTheCheckpointAndOffLeavesTheSet) {
  const ItemId on = id_of(1);
  const ItemId off = id_of(2);
  put_note(on, note_meta("On"));
  put_note(off, note_meta("Off"));
  // Both notes start out as if their checkpoint had been taken. The guard is a temporary that ends
  // with this statement; holding it longer would keep the set locked while the commands run.
  lock_auto_checkpoints(state()).value()->insert({checkpoint_key(on), checkpoint_key(off)});

  ASSERT_TRUE(set_note_auto_checkpoint_enabled(state(), on, true));
  ASSERT_TRUE(set_note_auto_checkpoint_enabled(state(), off, false));
  EXPECT_EQ(*lock_auto_checkpoints(state()).value(), std::set<std::string>{checkpoint_key(off)});
}

TEST_F(AttributesTest, ReArmingLetsTheNextSaveTakeACheckpointAgain) {
  const ItemId id = id_of(1);
  put_note(id, note_meta("Saved"), "first");
  // The answer tells whether this save took a checkpoint: the first does, the second doesn't
  // because the note's key is now in the set, and the one after re-arming does again.
  ASSERT_TRUE(update_note(state(), id, "Saved", "second").value());
  EXPECT_FALSE(update_note(state(), id, "Saved", "third").value());
  ASSERT_TRUE(set_note_auto_checkpoint_enabled(state(), id, true));
  EXPECT_TRUE(update_note(state(), id, "Saved", "fourth").value());
}

TEST(AttributeCommands, AnswerTheNoVaultText) {
  tsl::testing::TempDir dir;
  // Nothing is installed in the slot, which is why this test does without the fixture. The
  // directory is declared first so that it outlives the state using its paths.
  AppState state(dir / "default.vault", dir / "config.json");
  const ItemId id = id_of(1);
  EXPECT_EQ(on_open_vault(state, set_note_tags, id, std::nullopt).error(), kNoVault);
  EXPECT_EQ(on_open_vault(state, set_note_color, id, std::nullopt, std::nullopt).error(), kNoVault);
  EXPECT_EQ(on_open_vault(state, set_note_leaf_color, id, std::nullopt).error(), kNoVault);
  EXPECT_EQ(set_note_auto_checkpoint_enabled(state, id, true).error(), kNoVault);
}

}  // namespace
}  // namespace tsl::notes::testing

/*
 * Runs the vault check on real sealed vaults and compares its counts, its list of problems and the
 * errors that end it. A test opens a vault through the fixture, which keeps the vault's lock so
 * that items can be written and rows altered by SQL. The fixture's `verify()` then releases that
 * lock and starts the check. The vault reference must not be used after that point, as the lock no
 * longer covers it.
 */
#include "vault_files/verify.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "fixture.h"
#include "json/record.h"

namespace tsl::vault_files {
namespace {

class VerifyTest : public testing::FilesTest {
 protected:
  // A sealed vault made current, so that every row goes through the real opening.
  vault::Vault& open_sealed_vault() {
    auto path = at("verified.vault");
    make_vault(path, "pass");
    auto switched = switch_database(state(), path, "pass");
    EXPECT_TRUE(switched) << switched.error();
    // The guard is moved into the member so that the lock outlives this function and covers the
    // reference returned below.
    slot_.emplace(std::move(*lock_named(state().vault)));
    return ***slot_;
  }
  Result<VerifyReport> verify() {
    // The check takes the same lock, so it must be free first. Resetting an empty `slot_` does
    // nothing.
    slot_.reset();
    return verify_vault_now(state());
  }
  std::optional<LockGuard<std::optional<vault::Vault>>> slot_;
};

// A blob's id is a hash of its bytes keyed with the vault's addressing key, so a matching id can
// only be computed once the vault is open.
ItemId blob_id(vault::Vault& vault, std::string_view bytes) {
  return crypto::keyed_content_hash(vault.header().addressing_key, testing::bytes_of(bytes));
}

TEST_F(VerifyTest, AnEmptyVaultCountsNothingAndFindsNothing) {
  open_sealed_vault();
  auto report = verify();
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(json::encode(*report),
            R"({"checked":0,"notes":0,"snapshots":0,"blobs":0,"tags":0,"templates":0,"problems":[]})");
}

TEST_F(VerifyTest, EachProblemIsReportedInKindAndStepOrder) {
  vault::Vault& vault = open_sealed_vault();
  const std::string note = R"({"v":1,"title":"t","sort":0,"created":"c","updated":"u","auto_checkpoint":true})";
  const std::string blob = R"({"v":1,"mime":"image/png","bytes":4,"created":"c"})";
  const std::string tag = R"({"v":1,"name":"n","color":"red","created":"c"})";
  testing::put_item(vault, testing::id_of(1), ItemKind::Note, note, "fine");
  testing::put_item(vault, testing::id_of(2), ItemKind::Note, note, std::nullopt);
  // Yields two problems, since a malformed meta does not stop the look at the body; the byte FF
  // never occurs in valid UTF-8.
  testing::put_item(vault, testing::id_of(3), ItemKind::Note, "not json", "\xff\xfe");
  testing::put_item(vault, testing::id_of(4), ItemKind::Snapshot, R"({"v":1})", std::nullopt);
  // A sound blob: the id fits the bytes, and a blob's body need not be text.
  testing::put_item(vault, blob_id(vault, "\xff\xfe\xfd\xfc"), ItemKind::Blob, blob, "\xff\xfe\xfd\xfc");
  // The length agrees with the meta, but the id is not the hash of the bytes, so only the mismatch
  // is reported.
  testing::put_item(vault, testing::id_of(5), ItemKind::Blob, blob, "else");
  testing::put_item(vault, testing::id_of(6), ItemKind::Tag, tag, std::nullopt);
  testing::put_item(vault, testing::id_of(7), ItemKind::Template, "{}", std::nullopt);
  // A sealed meta that no longer opens: one problem, the body is left alone.
  ASSERT_TRUE(vault.connection().exec("UPDATE items SET meta = zeroblob(272) WHERE kind = 5"));

  auto report = verify();
  // The total is the sum of the kinds, 3 + 1 + 2 + 1 + 1 = 8; an item with problems is still
  // counted.
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->checked, 8);
  EXPECT_EQ(report->notes, 3);
  EXPECT_EQ(report->snapshots, 1);
  EXPECT_EQ(report->blobs, 2);
  EXPECT_EQ(report->tags, 1);
  EXPECT_EQ(report->templates, 1);

  std::vector<std::string> found;
  // Flattens each problem to one line so that the order can be compared as well. The columns come
  // from the JSON parser: `not json` fails at its second character, where `null` would need a u,
  // and `{"v":1}` is seven characters long.
  for (const VerifyProblem& p : report->problems) {
    ASSERT_EQ(p.item.size(), 32u);
    found.push_back(p.kind + " " + p.problem + ": " + p.detail);
  }
  // Rows of one kind come in the database's order; these were written in id order.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "note body-missing: a note must have a body",
                       "note meta-malformed: expected ident at line 1 column 2",
                       "note body-not-text: the body is not valid UTF-8",
                       "snapshot meta-malformed: missing field `note` at line 1 column 7",
                       "snapshot body-missing: a snapshot must have a body",
                       "blob blob-id-mismatch: the stored bytes do not hash to this blob's id",
                       "template meta-unreadable: failed to decrypt item",
                   }));
}

TEST_F(VerifyTest, AnUnknownEncryptionStateEndsTheWholeWalk) {
  vault::Vault& vault = open_sealed_vault();
  testing::put_item(vault, testing::id_of(1), ItemKind::Tag, "{}", std::nullopt);
  ASSERT_TRUE(vault.connection().exec("UPDATE items SET enc = 2"));
  // An unknown state is an error of the whole call, not an entry in the problem list.
  EXPECT_EQ(verify().error(), "unrecognized item encryption state: 2");
}

TEST_F(VerifyTest, WithoutAUsableVaultItAnswersWhy) {
  EXPECT_EQ(verify_vault_now(state()).error(),
            "No database is open \xE2\x80\x94 pick or create one from the database menu");
  try {
    // Throwing while the guard is held makes the lock unusable, so the second answer differs from
    // the one for an empty slot.
    auto held = lock_named(state().vault);
    throw std::runtime_error("a command failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(verify_vault_now(state()).error(), "Failed to acquire vault lock");
}

}  // namespace
}  // namespace tsl::vault_files

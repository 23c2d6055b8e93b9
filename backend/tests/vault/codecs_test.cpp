/*
 * Tests how item metadata and bodies travel between records and stored rows. Codecs runs its tests
 * twice, in a vault with a passphrase and in one without, because callers should see the same
 * behaviour while the rows differ: sealed bytes with a nonce, or plain JSON. Items go in through
 * the put, seal and update functions and come back through the list, load and open ones, either as
 * typed records or as untyped values that keep unknown members. The last test needs a vault of
 * each sort and checks the order in which a sealed row is refused.
 */
#include "vault/codecs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fixture.h"
#include "json/record.h"

namespace tsl::vault {
namespace {

using testing::bytes_of;
using testing::id_of;
using ::testing::StartsWith;
using testing::TempDir;
using ::testing::UnorderedElementsAre;

// The title is the one thing that varies, so a test can build the expected record again instead of
// keeping the one it stored.
NoteMeta note_named(std::string title) {
  NoteMeta note;
  note.title = std::move(title);
  note.sort = 3;
  note.created = "2024-01-02T03:04:05Z";
  note.updated = "2024-01-02T03:04:05Z";
  note.auto_checkpoint = true;
  note.tags = std::vector<std::string>{"t1"};
  return note;
}

// Filled by position, so the order of the members in TagMeta matters here.
TagMeta tag_named(std::string name) {
  return {1, std::move(name), "blue", "2024-01-02T03:04:05Z", 7};
}

// The snapshot points to its note by the id in hex. The size of 4 matches the body "text" that is
// stored with it.
SnapshotMeta snapshot_of(const ItemId& note) {
  SnapshotMeta snap;
  snap.note = item_id_hex(note);
  snap.created = "2024-01-02T03:04:05Z";
  snap.seq = 1704164645000000000u;
  snap.kind = SnapshotKind::Automatic;
  snap.note_title = "First";
  snap.bytes = 4;
  return snap;
}

std::string text_of(const SecureBytes& bytes) { return std::string(bytes.text()); }

// The same behaviour in a vault with a passphrase and in one without.
class Codecs : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    auto made = create_vault(dir_ / "v.vault",
                             keyed() ? std::optional<std::string_view>("pass") : std::nullopt,
                             std::nullopt);
    ASSERT_TRUE(made) << made.error();
    vault_.emplace(std::move(*made));
  }
  // The test parameter: true for the vault with a passphrase.
  bool keyed() const { return GetParam(); }
  Vault& vault() { return *vault_; }

  // Must stay above `vault_`, so that the folder is destroyed after the vault in it.
  TempDir dir_;
  std::optional<Vault> vault_;
};

// Turns the parameter into a readable suffix, Plain for false and Sealed for true.
INSTANTIATE_TEST_SUITE_P(Vaults, Codecs, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sealed" : "Plain"; });

TEST_P(Codecs, EveryKindListsAndLoadsWhatWasPut) {
  // The first byte is not valid UTF-8 on its own, so a body handled as text anywhere on its way
  // would be damaged or refused.
  const auto blob_bytes = bytes_of("\x89PNG");
  const TemplateMeta tmpl{1, "Meeting", {"Who", "When"}, "2024-01-02T03:04:05Z", 9};
  const BlobMeta blob{1, "image/png", 4, "2024-01-02T03:04:05Z"};
  ASSERT_TRUE(put_note_item(vault(), id_of(1), note_named("First"), "body one"));
  ASSERT_TRUE(put_note_item(vault(), id_of(2), note_named("Second"), ""));
  ASSERT_TRUE(put_tag_item(vault(), id_of(3), ItemKind::Tag, tag_named("work"), std::nullopt));
  ASSERT_TRUE(put_template_item(vault(), id_of(4), ItemKind::Template, tmpl, std::nullopt));
  ASSERT_TRUE(put_blob_item(vault(), id_of(5), ItemKind::Blob, blob, ByteView(blob_bytes)));

  auto notes = list_notes(vault(), ItemKind::Note);
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 2u);
  // Looks up the expected title by id and not by position, since the order of the list is not
  // promised.
  for (const auto& [id, meta] : *notes) {
    EXPECT_EQ(meta, note_named(id == id_of(1) ? "First" : "Second"));
  }
  EXPECT_EQ(*list_tags(vault(), ItemKind::Tag), (ItemList<TagMeta>{{id_of(3), tag_named("work")}}));
  EXPECT_EQ(*list_templates(vault(), ItemKind::Template),
            (ItemList<TemplateMeta>{{id_of(4), tmpl}}));
  EXPECT_EQ(*list_blobs(vault(), ItemKind::Blob), (ItemList<BlobMeta>{{id_of(5), blob}}));
  EXPECT_TRUE(list_snapshots(vault(), ItemKind::Snapshot)->empty());

  // The loaders return a result around an optional: the first star says the query worked, the
  // second that the item exists.
  EXPECT_EQ(**load_note_meta(vault(), id_of(1)), note_named("First"));
  EXPECT_EQ(**load_tag_meta(vault(), id_of(3)), tag_named("work"));
  EXPECT_EQ(**load_template_meta(vault(), id_of(4)), tmpl);
  EXPECT_EQ(**load_blob_meta(vault(), id_of(5)), blob);
  EXPECT_EQ(**load_note_body(vault(), id_of(1)), "body one");
  // A new note's empty body is a body, not its absence.
  EXPECT_EQ(**load_note_body(vault(), id_of(2)), "");
  EXPECT_EQ(text_of(**load_item_body(vault(), id_of(5))), "\x89PNG");
  // The tag was put without a body, so this is a successful load of nothing, unlike the empty body
  // of the second note.
  EXPECT_FALSE(*load_item_body(vault(), id_of(3)));

  // Missing rows are absent, not errors.
  EXPECT_FALSE(*load_note_meta(vault(), id_of(9)));
  EXPECT_FALSE(*load_tag_meta(vault(), id_of(9)));
  EXPECT_FALSE(*load_template_meta(vault(), id_of(9)));
  EXPECT_FALSE(*load_snapshot_meta(vault(), id_of(9)));
  EXPECT_FALSE(*load_blob_meta(vault(), id_of(9)));
  EXPECT_FALSE(*load_meta_value(vault(), id_of(9)));
}

TEST_P(Codecs, RowsAreSealedExactlyWhenTheVaultHoldsAKey) {
  ASSERT_TRUE(put_note_item(vault(), id_of(1), note_named("First"), "body"));
  ASSERT_TRUE(put_tag_item(vault(), id_of(2), ItemKind::Tag, tag_named("t"), std::nullopt));
  // Updates the tag once more, so the rows read below also cover what the update path writes, not
  // just the first put.
  ASSERT_TRUE(update_tag_meta(vault(), id_of(2), ItemKind::Tag, tag_named("u")));
  // Reads the rows from the connection directly, below the codecs, to see what is really stored.
  auto rows = vault().connection().list_item_rows_with_bodies(ItemKind::Note);
  auto tags = vault().connection().list_item_meta_rows(ItemKind::Tag);
  ASSERT_TRUE(rows && tags);
  ASSERT_EQ(rows->size(), 1u);
  ASSERT_EQ(tags->size(), 1u);
  const db::ItemRow& note = rows->front();
  const db::ItemMetaRow& tag = tags->front();
  if (keyed()) {
    EXPECT_EQ(note.enc, EncState::Sealed);
    EXPECT_EQ(note.meta_nonce->size(), crypto::kNonceBytes);
    EXPECT_EQ(note.body->body_nonce->size(), crypto::kNonceBytes);
    // Sealed metadata takes a multiple of 256 bytes plus 16, whatever its true length.
    EXPECT_EQ(note.meta.size() % 256, 16u);
    // The four bytes of "body" are stored as 4096 + 16 = 4112, so the size of a sealed row does
    // not give away how short the text is.
    EXPECT_EQ(note.body->body.size(), 4096u + 16u);
    EXPECT_EQ(tag.enc, EncState::Sealed);
    EXPECT_TRUE(tag.meta_nonce);
  } else {
    EXPECT_EQ(note.enc, EncState::Plain);
    EXPECT_FALSE(note.meta_nonce);
    // Without a key the stored bytes are exactly the encoder's JSON, with no padding and no
    // wrapping.
    EXPECT_EQ(note.meta, bytes_of(encode_note_meta(note_named("First"))));
    EXPECT_FALSE(note.body->body_nonce);
    EXPECT_EQ(note.body->body, bytes_of("body"));
    EXPECT_EQ(tag.enc, EncState::Plain);
    EXPECT_EQ(tag.meta, bytes_of(encode_tag_meta(tag_named("u"))));
  }
}

TEST_P(Codecs, UpdatesRewriteTheMetadataAndKeepTheBody) {
  ASSERT_TRUE(put_note_item(vault(), id_of(1), note_named("Old"), "kept text"));
  ASSERT_TRUE(update_note_meta(vault(), id_of(1), ItemKind::Note, note_named("New")));
  EXPECT_EQ(**load_note_meta(vault(), id_of(1)), note_named("New"));
  EXPECT_EQ(**load_note_body(vault(), id_of(1)), "kept text");

  // A snapshot stored as a value is rewritten through its record, body untouched.
  const SnapshotMeta snap = snapshot_of(id_of(1));
  // Goes through JSON text to turn the typed record into an untyped value, the form put_item_value
  // takes.
  auto as_value = meta_value_from_json(bytes_of(encode_snapshot_meta(snap)));
  ASSERT_TRUE(as_value);
  const auto text = bytes_of("text");
  ASSERT_TRUE(put_item_value(vault(), id_of(2), ItemKind::Snapshot, *as_value, ByteView(text)));
  SnapshotMeta labelled = snap;
  labelled.label = "named";
  // The stored value came from the untyped path and is now replaced by the typed one, so both must
  // write the same form.
  ASSERT_TRUE(update_snapshot_meta(vault(), id_of(2), ItemKind::Snapshot, labelled));
  EXPECT_EQ(**load_snapshot_meta(vault(), id_of(2)), labelled);
  EXPECT_EQ(*list_snapshots(vault(), ItemKind::Snapshot),
            (ItemList<SnapshotMeta>{{id_of(2), labelled}}));
  EXPECT_EQ(text_of(**load_item_body(vault(), id_of(2))), "text");

  const TemplateMeta tmpl{1, "T", {}, "c", 1};
  ASSERT_TRUE(put_template_item(vault(), id_of(3), ItemKind::Template, tmpl, std::nullopt));
  // Every member but the creation time changes, including the list of fields, which grows from
  // empty to one.
  ASSERT_TRUE(update_template_meta(vault(), id_of(3), ItemKind::Template, {2, "U", {"f"}, "c", 2}));
  EXPECT_EQ(**load_template_meta(vault(), id_of(3)), (TemplateMeta{2, "U", {"f"}, "c", 2}));
}

TEST_P(Codecs, UpdatingAMissingItemFailsAndWritesNothing) {
  using Update = Result<void> (*)(Vault&);
  // The lambdas capture nothing and so convert to plain function pointers, which lets one loop run
  // all four kinds. Empty records will do where no test helper exists.
  const Update updates[] = {
      [](Vault& v) { return update_note_meta(v, id_of(9), ItemKind::Note, note_named("x")); },
      [](Vault& v) { return update_tag_meta(v, id_of(9), ItemKind::Tag, tag_named("x")); },
      [](Vault& v) { return update_template_meta(v, id_of(9), ItemKind::Template, {}); },
      [](Vault& v) { return update_snapshot_meta(v, id_of(9), ItemKind::Snapshot, {}); },
  };
  for (Update update : updates) {
    const auto result = update(vault());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "no such item to update");
  }
  // A failed update must not fall back to inserting the row.
  EXPECT_FALSE(*vault().connection().item_exists(id_of(9)));
}

TEST_P(Codecs, PutReplacesARowOfAnyKindWithTheSameId) {
  ASSERT_TRUE(put_tag_item(vault(), id_of(1), ItemKind::Tag, tag_named("t"), std::nullopt));
  // The id alone identifies a row, so putting a note under a tag's id replaces the tag and does
  // not stand beside it.
  ASSERT_TRUE(put_note_item(vault(), id_of(1), note_named("n"), "b"));
  EXPECT_TRUE(list_tags(vault(), ItemKind::Tag)->empty());
  EXPECT_EQ(**load_note_meta(vault(), id_of(1)), note_named("n"));
}

TEST_P(Codecs, SealedRowsAreWrittenOnlyByTheirCaller) {
  auto note_row =
      seal_note_row(vault(), id_of(1), ItemKind::Note, note_named("n"), ByteView(bytes_of("b")));
  auto tag_row = seal_tag_row(vault(), id_of(2), ItemKind::Tag, tag_named("t"), std::nullopt);
  // Sealed before the note is stored: making a metadata row neither needs nor checks the item.
  auto meta_row = seal_note_meta(vault(), id_of(1), ItemKind::Note, note_named("renamed"));
  ASSERT_TRUE(note_row && tag_row && meta_row);
  // Still zero after three rows were made, which shows that the seal functions do not write.
  EXPECT_EQ(*vault().connection().count_items_of_kind(ItemKind::Note), 0);
  EXPECT_EQ(note_row->enc, keyed() ? EncState::Sealed : EncState::Plain);
  EXPECT_FALSE(tag_row->body);

  // From here the test stores the rows itself, as a caller does that wants several writes in one
  // transaction.
  ASSERT_TRUE(vault().connection().put_item_row(*note_row));
  ASSERT_TRUE(vault().connection().put_item_row(*tag_row));
  EXPECT_EQ(**load_note_meta(vault(), id_of(1)), note_named("n"));
  EXPECT_EQ(**load_tag_meta(vault(), id_of(2)), tag_named("t"));
  ASSERT_TRUE(vault().connection().update_item_meta_row(*meta_row));
  // Opens a row fetched by hand and finds the new title, while the check after it shows that the
  // body was not rewritten.
  EXPECT_EQ(*open_note_meta(vault(), **vault().connection().get_item_meta_row(id_of(1))),
            note_named("renamed"));
  EXPECT_EQ(**load_note_body(vault(), id_of(1)), "b");
}

TEST_P(Codecs, ValuesKeepUndeclaredMembersAndBodiesComeBackUnparsed) {
  // `from_later` is a member that TagMeta does not declare. The untyped path has to keep it,
  // nested array included.
  auto tag = meta_value_from_json(
      bytes_of(R"({"v":1,"name":"n","color":"c","created":"t","from_later":{"x":[1]}})"));
  ASSERT_TRUE(tag);
  ASSERT_TRUE(put_item_value(vault(), id_of(1), ItemKind::Tag, *tag, std::nullopt));
  // The length is given because the first byte is zero: measured as a C string the body would be
  // empty.
  ASSERT_TRUE(put_item_value(vault(), id_of(2), ItemKind::Tag, *tag,
                             ByteView(bytes_of(std::string_view("\x00\xff", 2)))));
  EXPECT_EQ(**load_meta_value(vault(), id_of(1)), *tag);
  // The store promises no order.
  EXPECT_THAT(*list_meta_values(vault(), ItemKind::Tag),
              UnorderedElementsAre(std::pair(id_of(1), *tag), std::pair(id_of(2), *tag)));
  // The typed reader passes over the undeclared member and does not refuse the row.
  EXPECT_EQ((*load_tag_meta(vault(), id_of(1)))->name, "n");

  auto items = list_items_with_bodies(vault(), ItemKind::Tag);
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2u);
  for (const ItemWithBody& item : *items) {
    EXPECT_EQ(item.meta, *tag);
    // The two rows have equal metadata, so the id decides whether a body is expected.
    if (item.id == id_of(1)) {
      EXPECT_FALSE(item.body);
    } else {
      ASSERT_TRUE(item.body);
      EXPECT_EQ(text_of(*item.body), std::string("\x00\xff", 2));
    }
  }
}

TEST_P(Codecs, EveryReaderPrefixesItsDecodeError) {
  ASSERT_TRUE(put_note_item(vault(), id_of(1), note_named("n"), "b"));
  const auto stored = vault().connection().get_item_meta_row(id_of(1));
  ASSERT_TRUE(stored && *stored);
  const db::ItemMetaRow& row = **stored;
  // A note's metadata read as each other record: the kind is not compared, the parse refuses.
  const auto decode_error = [](std::string_view missing) {
    // Stops after the word column, without the number, because these checks compare beginnings and
    // do not depend on how long the stored JSON is.
    return fmt::format("failed to decode item payload: missing field `{}` at line 1 column ",
                       missing);
  };
  // A note's text `updated` is met before the missing `name` is noticed.
  const std::string text_updated =
      "failed to decode item payload: invalid type: string \"2024-01-02T03:04:05Z\", expected u64";
  // Tags and templates have a numeric `updated` where a note has a text, so the type error comes
  // first. Snapshots and blobs fail on a missing member instead.
  EXPECT_THAT(open_tag_meta(vault(), row).error(), StartsWith(text_updated));
  EXPECT_THAT(open_template_meta(vault(), row).error(), StartsWith(text_updated));
  EXPECT_THAT(open_snapshot_meta(vault(), row).error(), StartsWith(decode_error("note")));
  EXPECT_THAT(open_blob_meta(vault(), row).error(), StartsWith(decode_error("mime")));
  EXPECT_THAT(load_tag_meta(vault(), id_of(1)).error(), StartsWith(text_updated));
  // The same row opens as a note and as an untyped value, so the refusals above come from the
  // record type and not from a damaged row.
  EXPECT_TRUE(open_note_meta(vault(), row));
  EXPECT_TRUE(open_meta_value(vault(), row));

  // Written by the fixture helper, which takes raw JSON, since the typed functions could not
  // produce such metadata.
  testing::put_item(vault(), id_of(2), ItemKind::Note, "[1,\"t\"]", "");
  const std::string short_note =
      "failed to decode item payload: invalid length 3, expected struct NoteMeta with 12 elements "
      "at line 1 column 7";
  EXPECT_EQ(load_note_meta(vault(), id_of(2)).error(), short_note);
  testing::put_item(vault(), id_of(3), ItemKind::Note, "{", "");
  EXPECT_EQ(load_meta_value(vault(), id_of(3)).error(),
            "failed to decode item payload: EOF while parsing an object at line 1 column 1");
}

TEST_P(Codecs, OneUndecodableRowFailsTheWholeList) {
  for (std::uint8_t i = 1; i <= 5; ++i) {
    ASSERT_TRUE(put_note_item(vault(), id_of(i), note_named("n"), "b"));
  }
  // Replaces the third of five good notes. Its JSON is valid and 19 characters long, and the
  // missing `sort` is noticed at the closing brace, column 19.
  testing::put_item(vault(), id_of(3), ItemKind::Note, R"({"v":1,"title":"t"})", "");
  const std::string error =
      "failed to decode item payload: missing field `sort` at line 1 column 19";
  // One bad row among good ones yields an error and no partial list, so a caller cannot mistake
  // the rest for everything.
  EXPECT_EQ(list_notes(vault(), ItemKind::Note).error(), error);
  // Read as values the same row is fine; a row that is no JSON at all fails those lists too.
  EXPECT_TRUE(list_meta_values(vault(), ItemKind::Note));
  // The text starts with n, like null, so reading goes on to column 2 and fails at the o.
  testing::put_item(vault(), id_of(4), ItemKind::Note, "not json", "");
  const std::string not_json = "failed to decode item payload: expected ident at line 1 column 2";
  EXPECT_EQ(list_meta_values(vault(), ItemKind::Note).error(), not_json);
  EXPECT_EQ(list_items_with_bodies(vault(), ItemKind::Note).error(), not_json);
}

// A row written as plain, as a vault without passphrase writes it, opens in either vault.
TEST_P(Codecs, PlainRowsOpenWithoutTheKey) {
  const std::string json = encode_tag_meta(tag_named("plain"));
  // The row is filled in by hand: marked plain, no nonce, the JSON as metadata and no body. The
  // mark on the row decides how it is read, not whether the vault has a key.
  db::ItemRow row{id_of(1),     ItemKind::Tag,  EncState::Plain,
                  std::nullopt, bytes_of(json), std::nullopt};
  ASSERT_TRUE(vault().connection().put_item_row(row));
  EXPECT_EQ(**load_tag_meta(vault(), id_of(1)), tag_named("plain"));
}

TEST(CodecsOpenRule, SealedRowsNeedTheKeyThenTheNonce) {
  TempDir dir;
  auto sealed = create_vault(dir / "sealed.vault", "pass", std::nullopt);
  auto plain = create_vault(dir / "plain.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(sealed && plain);
  // Sealed once and then copied with small changes, so each later failure comes from the one thing
  // that was altered.
  auto row =
      seal_note_row(*sealed, id_of(1), ItemKind::Note, note_named("n"), ByteView(bytes_of("b")));
  ASSERT_TRUE(row);

  // Sealed rows in a vault without key: refused, whether or not a nonce is stored.
  ASSERT_TRUE(plain->connection().put_item_row(*row));
  // A copy under its own id, so both forms of the row can lie in the plain vault together.
  db::ItemRow no_nonce = *row;
  no_nonce.id = id_of(2);
  no_nonce.meta_nonce.reset();
  ASSERT_TRUE(plain->connection().put_item_row(no_nonce));
  // Both ids give the same message, so the missing key is noticed before the missing nonce.
  for (const ItemId& id : {id_of(1), id_of(2)}) {
    EXPECT_EQ(load_note_meta(*plain, id).error(), "this item is encrypted and the vault is locked");
  }
  EXPECT_EQ(list_notes(*plain, ItemKind::Note).error(),
            "this item is encrypted and the vault is locked");

  // In the keyed vault a missing nonce is named, and a row moved to another id no longer opens.
  ASSERT_TRUE(sealed->connection().put_item_row(no_nonce));
  EXPECT_EQ(load_note_meta(*sealed, id_of(2)).error(), "encrypted item has no nonce");
  // Key, nonce and bytes are unchanged and only the id differs, yet opening fails: the sealing is
  // tied to the id, so a row cannot be passed off as another item.
  db::ItemRow moved = *row;
  moved.id = id_of(3);
  ASSERT_TRUE(sealed->connection().put_item_row(moved));
  EXPECT_EQ(load_note_meta(*sealed, id_of(3)).error(), "failed to decrypt item");

  // A sealed body without its nonce fails the listing of bodies.
  ASSERT_TRUE(sealed->connection().delete_item_row(id_of(2)));
  ASSERT_TRUE(sealed->connection().delete_item_row(id_of(3)));
  auto body_row =
      seal_note_row(*sealed, id_of(4), ItemKind::Note, note_named("n"), ByteView(bytes_of("b")));
  ASSERT_TRUE(body_row);
  // The metadata keeps its nonce and still opens; the body alone is unreadable, and that is enough
  // to fail the whole list.
  body_row->body->body_nonce.reset();
  ASSERT_TRUE(sealed->connection().put_item_row(*body_row));
  EXPECT_EQ(list_items_with_bodies(*sealed, ItemKind::Note).error(), "encrypted item has no nonce");
}

}  // namespace
}  // namespace tsl::vault

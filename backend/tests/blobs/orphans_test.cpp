/*
 * Checks which blobs count as orphans and what a sweep removes. A blob is kept if a note or
 * snapshot names it in its stored list or links it in its text. The lists are consulted first, and
 * texts are opened only while some blob is still unclaimed. Most tests use an unsealed vault; the
 * last one needs a sealed vault to get a text that fails to open.
 */
#include "db/changes.h"
#include "fixture.h"
#include "vault/item_records.h"

namespace tsl::blobs::testing {
namespace {

using OrphansTest = BlobsTest;

enum class Holder { Note, Snapshot, Template };
enum class Body { Link, NoLink, LinkNotUtf8, Absent };

// One blob and the single item that may name it. List and text are set separately, since either
// one alone must be enough to keep the blob.
struct OrphanCase {
  std::string_view name;
  Holder holder;
  bool listed;  // the holder's stored `blobs` list names the blob
  Body body;
  bool orphan;
};

constexpr OrphanCase kOrphanCases[] = {
    {"note lists it, text no longer links it", Holder::Note, true, Body::NoLink, false},
    {"note text links it, list is stale", Holder::Note, false, Body::Link, false},
    {"snapshot text links it, list is stale", Holder::Snapshot, false, Body::Link, false},
    {"snapshot lists it", Holder::Snapshot, true, Body::NoLink, false},
    {"note neither lists nor links it", Holder::Note, false, Body::NoLink, true},
    {"note body is not UTF-8", Holder::Note, false, Body::LinkNotUtf8, true},
    {"snapshot body is not UTF-8", Holder::Snapshot, false, Body::LinkNotUtf8, true},
    {"note has no body", Holder::Note, false, Body::Absent, true},
    {"only a template names it", Holder::Template, false, Body::Link, true},
};

std::optional<std::string> body_text(Body body, const std::string& id) {
  switch (body) {
    case Body::Link: return "see ![](tsl-blob:" + id + ")";
    case Body::NoLink: return "no image here";
    // The link itself is plain ASCII and would be found by a byte search. The two bytes before it
    // make the text invalid UTF-8, and then none of its links count.
    case Body::LinkNotUtf8: return "\xff\xfe tsl-blob:" + id;
    case Body::Absent: return std::nullopt;
  }
  return std::nullopt;
}

TEST_F(OrphansTest, EveryBlobIsAnOrphanWithoutNotesOrSnapshots) {
  const std::string a = store("a");
  const std::string b = store("b");
  EXPECT_EQ(orphans(), (std::set<std::string>{a, b}));
}

TEST_F(OrphansTest, ListsAndTextsOfNotesAndSnapshotsProtectTheirBlobs) {
  std::uint8_t n = 0;
  for (const auto& c : kOrphanCases) {
    SCOPED_TRACE(c.name);
    // The blob's content is the case name, so each case gets an id of its own, and n gives each
    // holder its own row. All cases pile up in one vault.
    const std::string id = store(std::string(c.name));
    ++n;
    std::vector<std::string> listed;
    if (c.listed) listed.push_back(id);
    const auto body = body_text(c.body, id);
    switch (c.holder) {
      case Holder::Note:
        if (body) {
          put_note(n, listed, *body);
        } else {
          // put_note always writes a body, so a note without one goes through put_row. An absent
          // body is a different state from an empty one.
          put_row(n, ItemKind::Note, vault::encode_note_meta(note_meta(listed)), std::nullopt);
        }
        break;
      case Holder::Snapshot: put_snapshot(n, listed, *body); break;
      case Holder::Template: {
        vault::TemplateMeta meta;
        meta.name = "t";
        // The link sits in a template field, inside the meta, and still does not protect the blob.
        meta.fields = {*body};
        meta.created = "2024-01-01T00:00:00Z";
        put_row(n, ItemKind::Template, vault::encode_template_meta(meta), std::nullopt);
        break;
      }
    }
    // Only this case's blob is looked up, because orphans from earlier cases are still in the
    // vault.
    EXPECT_EQ(orphans().contains(id), c.orphan);
  }
}

TEST_F(OrphansTest, BlobLinkedOnlyFromASnapshotGoesWithThatSnapshot) {
  const std::string kept = store("kept");
  const std::string gone = store("gone");
  put_snapshot(1, {}, "tsl-blob:" + kept);

  // Removes only "gone", as the snapshot's text still links "kept" although its list is empty.
  auto first = with_vault([](vault::Vault& vault) { return sweep_orphaned_blobs(vault); });
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, 1u);
  EXPECT_EQ(stored_blobs(), std::set<std::string>{kept});

  with_vault([](vault::Vault& vault) {
    const ItemId snapshot = id_of(1);
    auto deleted = db::tx_delete_snapshot_items(vault.connection(), std::span(&snapshot, 1));
    ASSERT_TRUE(deleted) << deleted.error();
  });
  // With the snapshot deleted nothing links "kept" any more, so the same sweep now takes it.
  auto second = with_vault([](vault::Vault& vault) { return sweep_orphaned_blobs(vault); });
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, 1u);
  EXPECT_TRUE(stored_blobs().empty());
}

// A sealed vault, so that a body can be made that does not open while its meta does.
class SealedOrphansTest : public BlobsTest {
 protected:
  // The passphrase is what makes the vault sealed, which the swapped body below relies on.
  SealedOrphansTest() : BlobsTest("pw") {}

  void put_note_with_unopenable_body(std::uint8_t n, std::vector<std::string> listed) {
    const vault::NoteMeta meta = note_meta(std::move(listed));
    with_vault([&](vault::Vault& vault) {
      const auto meta_bytes = bytes_of(vault::encode_note_meta(meta));
      const auto body = bytes_of("text");
      auto row = vault::seal_item_row(vault, id_of(n), ItemKind::Note, meta_bytes, ByteView(body));
      // This second row is never stored; it only supplies a body sealed for id n + 1. The meta
      // stays sealed for id n, so the note's list can still be read.
      auto other = vault::seal_item_row(vault, id_of(n + 1), ItemKind::Note, meta_bytes, ByteView(body));
      ASSERT_TRUE(row && other);
      row->body = other->body;  // sealed for another id: it will not open as this one's
      auto put = vault.connection().put_item_row(*row);
      ASSERT_TRUE(put) << put.error();
    });
  }
};

TEST_F(SealedOrphansTest, OpensTheTextsOnlyWhenTheListsLeaveCandidates) {
  const std::string listed = store("listed");
  put_note_with_unopenable_body(1, {listed});
  // The list accounts for the only blob, so the search ends without opening the text. Opening it
  // would give an error here instead of an empty result.
  EXPECT_TRUE(orphans().empty());

  store("unlisted");
  auto found = with_vault([](vault::Vault& vault) { return find_orphaned_blobs(vault); });
  // The new blob is on no list, so the note's text has to be opened, and that fails. The search
  // must report this rather than call the blob an orphan, since the unreadable text might link it.
  // The sweep then deletes nothing.
  EXPECT_FALSE(found);
  auto swept = with_vault([](vault::Vault& vault) { return sweep_orphaned_blobs(vault); });
  EXPECT_FALSE(swept);
  EXPECT_EQ(stored_blobs().size(), 2u);
}

}  // namespace
}  // namespace tsl::blobs::testing

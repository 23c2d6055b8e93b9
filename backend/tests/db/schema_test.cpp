/*
 * Exercises how a database file is created, opened and classified, on real files in a temporary
 * folder. The helpers read the outcome back through SQLite's own catalogue, so the expectations
 * describe what is stored in the file. Tests that need an untouched file take its bytes, let the
 * code run with its connections confined to inner scopes or calls, and compare the bytes
 * afterwards. Some failure texts are compared literally, so a change of wording there breaks a
 * test here.
 */
#include "db/schema.h"

#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/fixture.h"

namespace tsl::db {
namespace {

using testing::TempDir;
using testing::file_bytes;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// "name type [NOT NULL] [PK]" for every column, in order.
std::vector<std::string> columns(Connection& db, const std::string& table) {
  auto stmt = db.prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
  EXPECT_TRUE(stmt);
  EXPECT_TRUE(stmt->bind_text(1, table));
  std::vector<std::string> out;
  while (*stmt->step()) {
    std::string column = *stmt->column_text(0) + " " + *stmt->column_text(1);
    // SQLite reports only a declared NOT NULL here, so a key column without one reads "id BLOB
    // PK".
    if (*stmt->column_int(2)) column += " NOT NULL";
    // pk is the column's position in the primary key, counted from 1, and 0 outside it. Both
    // columns of the sync_bases key, with 1 and 2, therefore get the mark.
    if (*stmt->column_int(3)) column += " PK";
    out.push_back(column);
  }
  return out;
}

// "type name on table" of every schema object of our own, in name order.
std::vector<std::string> objects(Connection& db) {
  // The filter drops what SQLite adds by itself, such as the automatic index behind a primary key.
  // The fixed order lets callers compare whole lists.
  auto stmt = db.prepare(
      "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
      "ORDER BY name");
  std::vector<std::string> out;
  while (*stmt->step()) {
    out.push_back(*stmt->column_text(0) + " " + *stmt->column_text(1) + " on " +
                  *stmt->column_text(2));
  }
  return out;
}

// Opens without creating a schema, so inspection sees the file as it is. A failed opening and a
// failed inspection leave through the same Result, and a caller need not know which step met the
// problem.
Result<FileContents> contents_of(const std::filesystem::path& path) {
  auto db = open_connection(path);
  if (!db) return db.failure();
  return inspect_file_contents(*db);
}

TEST(Schema, NewFileHoldsEveryTableAndIndex) {
  TempDir dir;
  auto path = dir.path() / "new.vault";
  auto db = create_schema(path);
  ASSERT_TRUE(db) << db.error();
  EXPECT_TRUE(std::filesystem::exists(path));
  // ElementsAre wants exactly these entries in this order: eight tables and three indexes. A new
  // table or index must be added here and to the count of 11 further down.
  EXPECT_THAT(objects(*db),
              ElementsAre("table items on items", "index items_kind on items",
                          "table note_view_state on note_view_state",
                          "table sync_bases on sync_bases",
                          "index sync_bases_peer on sync_bases",
                          "table sync_identity on sync_identity",
                          "table sync_peers on sync_peers",
                          "table sync_tombstones on sync_tombstones",
                          "index sync_tombstones_seq on sync_tombstones", "table vault on vault",
                          "table vault_key_check on vault_key_check"));
}

TEST(Schema, TablesHaveTheDeclaredColumns) {
  TempDir dir;
  auto db = create_schema(dir.path() / "v").value();
  struct Case {
    std::string table;
    std::vector<std::string> columns;
  };
  // Column order matters beyond this test: the sync tests insert with a bare VALUES list, which
  // fills columns by position.
  const Case cases[] = {
      {"vault",
       {"format_version INTEGER NOT NULL", "vault_id BLOB NOT NULL",
        "addressing_key BLOB NOT NULL", "cipher INTEGER NOT NULL", "kdf_salt BLOB",
        "kdf_params TEXT", "created_at TEXT NOT NULL"}},
      {"items",
       {"id BLOB PK", "kind INTEGER NOT NULL", "enc INTEGER NOT NULL", "meta_nonce BLOB",
        "meta BLOB NOT NULL", "body_nonce BLOB", "body BLOB"}},
      {"sync_peers",
       {"id BLOB PK", "enc INTEGER NOT NULL", "nonce BLOB", "payload BLOB NOT NULL"}},
      {"sync_bases",
       {"note BLOB NOT NULL PK", "peer BLOB NOT NULL PK", "enc INTEGER NOT NULL", "nonce BLOB",
        "payload BLOB NOT NULL"}},
      {"sync_tombstones", {"item BLOB PK", "kind INTEGER NOT NULL", "seq INTEGER NOT NULL"}},
      {"note_view_state",
       {"note BLOB PK", "enc INTEGER NOT NULL", "nonce BLOB", "payload BLOB NOT NULL"}},
      {"sync_identity",
       {"slot INTEGER PK", "enc INTEGER NOT NULL", "nonce BLOB", "payload BLOB NOT NULL"}},
      {"vault_key_check",
       {"slot INTEGER PK", "enc INTEGER NOT NULL", "nonce BLOB", "payload BLOB NOT NULL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(columns(db, c.table), c.columns);
  }
}

TEST(Schema, RunningItAgainLeavesTheFileByteForByte) {
  TempDir dir;
  auto path = dir.path() / "v";
  {
    auto db = create_schema(path).value();
    // With a row present, a second run that dropped and recreated the table would show up as well.
    ASSERT_TRUE(db.exec("INSERT INTO items (id, kind, enc, meta) VALUES (x'01', 1, 0, x'7b7d')"));
  }
  auto before = file_bytes(path);
  {
    auto db = create_schema(path);
    ASSERT_TRUE(db) << db.error();
  }
  EXPECT_EQ(file_bytes(path), before);
}

TEST(Schema, MissingTablesAndIndexesAreAddedAtTheNextOpening) {
  TempDir dir;
  auto path = dir.path() / "v";
  {
    auto db = create_schema(path).value();
    // Dropping sync_bases takes its index sync_bases_peer along, so four of the eleven objects are
    // gone and seven remain before the next opening.
    ASSERT_TRUE(db.exec("INSERT INTO items (id, kind, enc, meta) VALUES (x'01', 1, 0, x'7b7d');"
                        "DROP TABLE sync_bases; DROP INDEX items_kind; DROP TABLE vault_key_check"));
  }
  auto db = create_schema(path).value();
  EXPECT_EQ(objects(db).size(), 11u);
  // The repair must add what is missing without touching the data of tables that survived.
  auto count = db.prepare("SELECT count(*) FROM items");
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(*count->column_int(0), 1);
}

TEST(Schema, TheIdentitySlotIsAlwaysOne) {
  TempDir dir;
  auto db = create_schema(dir.path() / "v").value();
  // Slot 2 breaks the CHECK on the column, which is what keeps the table to a single row together
  // with its primary key.
  auto refused = db.exec("INSERT INTO sync_identity (slot, enc, payload) VALUES (2, 0, x'00')");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), StartsWith("CHECK constraint failed"));
}

TEST(Schema, AForeignDatabaseStaysByteForByteThroughOpenAndInspection) {
  TempDir dir;
  auto path = dir.path() / "other.sqlite";
  {
    auto other = open_connection(path).value();
    ASSERT_TRUE(other.exec("CREATE TABLE notes (title TEXT); INSERT INTO notes VALUES ('hi')"));
  }
  auto before = file_bytes(path);
  // Two empty snapshots would compare equal and prove nothing.
  ASSERT_FALSE(before.empty());
  {
    auto db = open_connection(path);
    ASSERT_TRUE(db) << db.error();
    auto contents = inspect_file_contents(*db);
    ASSERT_TRUE(contents) << contents.error();
    EXPECT_EQ(*contents, FileContents::Foreign);
  }
  EXPECT_EQ(file_bytes(path), before);
  // A journal left beside the file would betray a write that had been started.
  EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
}

TEST(Schema, AFileThatIsNotADatabaseIsRefusedAndLeftAlone) {
  TempDir dir;
  auto path = dir.path() / "notes.txt";
  {
    std::ofstream out(path, std::ios::binary);
    // The content must not be empty: a zero-length file counts as an empty database, as the next
    // test shows.
    out << std::string(2048, 'x');
  }
  auto before = file_bytes(path);
  auto contents = contents_of(path);
  ASSERT_FALSE(contents);
  EXPECT_EQ(contents.error(), "file is not a database");
  // Creation has to give the same answer as inspection and must not overwrite the file with a new
  // schema.
  auto created = create_schema(path);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "file is not a database");
  EXPECT_EQ(file_bytes(path), before);
}

TEST(Schema, InspectionTellsEmptyFilesAndVaultsApart) {
  TempDir dir;
  auto empty = dir.path() / "empty";
  std::ofstream(empty).close();
  auto vault = dir.path() / "vault";
  ASSERT_TRUE(create_schema(vault));

  EXPECT_EQ(*contents_of(empty), FileContents::Empty);
  // A path with no file answers Empty too, not a failure, so this answer alone does not tell a
  // missing file from a zero-length one.
  EXPECT_EQ(*contents_of(dir.path() / "missing"), FileContents::Empty);
  EXPECT_EQ(*contents_of(vault), FileContents::Vault);
  // A foreign table of another case is not ours.
  auto shouting = dir.path() / "shouting";
  // SQLite matches table names without regard to case, so a query on vault would also find VAULT.
  // The inspection has to compare the stored name exactly.
  ASSERT_TRUE(open_connection(shouting)->exec("CREATE TABLE VAULT (x)"));
  EXPECT_EQ(*contents_of(shouting), FileContents::Foreign);
}

TEST(Schema, APathThatCannotBeOpenedNamesItself) {
  TempDir dir;
  // SQLite creates a missing file but not a missing folder, so the opening itself fails.
  auto path = dir.path() / "no-such-folder" / "v";
  auto db = create_schema(path);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), "unable to open database file: " + path.string());
}

TEST(Schema, AFileColonPathIsAnSqliteUri) {
  TempDir dir;
  auto path = dir.path() / "by-uri";
  // mode=rwc asks for reading, writing and creating. Finding the file under the plain path shows
  // that the prefix and the query were parsed and did not become part of the name.
  auto db = create_schema("file:" + path.string() + "?mode=rwc");
  ASSERT_TRUE(db) << db.error();
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tsl::db

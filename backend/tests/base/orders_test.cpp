/*
 * Checks the sort orders for names, notes, snapshots, deleted histories, tags, import paths and
 * log files. An order compares two keys and answers a C++ comparison category; stable_sort_by
 * takes a list, a function that gets the key from a record, and the order. Some tests compare
 * pairs, others sort a small mixed list and check the whole sequence. Records whose keys tie must
 * keep the order they were supplied in, so several lists hold ties on purpose.
 */
#include "base/orders.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/hex.h"

namespace tsl {
namespace {

using Id = std::array<std::uint8_t, 16>;
using Texts = std::vector<std::string>;

// Sets only the outer two bytes of an id: the first decides early, the last separates ids that
// agree in the other 15.
Id id_starting(std::uint8_t first, std::uint8_t last = 0) {
  Id id{};
  id[0] = first;
  id[15] = last;
  return id;
}

// The smallest value with the top bit set. Read as a signed number it would be negative, so it
// exposes an order that compares seqs as signed.
constexpr std::uint64_t k2p63 = std::uint64_t{1} << 63;

Texts sorted_by(Texts texts, auto order) {
  // The key function takes its text by reference because the view it returns points into that
  // text; a by-value parameter would be gone before the comparison.
  stable_sort_by(texts, [](const std::string& t) -> std::string_view { return t; }, order);
  return texts;
}

// Pairs whose first text comes strictly before the second.
struct Before {
  std::string_view first;
  std::string_view second;
};

TEST(NameOrder, SortsByLowerCasedFormThenExactBytes) {
  // Apple and apple share a lower-cased form, so the exact bytes decide: A is 0x41, a is 0x61.
  EXPECT_EQ(sorted_by({"banana", "Cherry", "apple", "Apple"}, name_order),
            (Texts{"Apple", "apple", "banana", "Cherry"}));
}

TEST(NameOrder, ComparesFullLowerCasedFormsAsUnsignedBytes) {
  const Before cases[] = {
      // The lower-cased é starts with 0xC3, above every ASCII letter.
      {"Zebra", "Éclair"},
      // ß is not expanded to ss, and 0xC3 is above s.
      {"strasse", "Straße"},
      // İ lower-cases to i and U+0307, so İx sorts after ix and its lower-cased twin.
      {"ix", "İx"},
      {"i\u0307x", "İx"},
      // The final sigma (CF 82) of ΟΔΟΣ sorts before the small sigma (CF 83) of a typed οδοσ …
      {"ΟΔΟΣ", "οδοσ"},
      // … and the leading Σ lower-cases to the small sigma, after a typed final sigma.
      {"ςοφια", "ΣΟΦΙΑ"},
      {"Apple", "apple"},
      {"app", "Apple"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " < " + std::string(c.second));
    // Both directions are tested because a sort needs an order that agrees with itself when the
    // sides are swapped. The bool form must give the same answers.
    EXPECT_EQ(name_order(c.first, c.second), std::strong_ordering::less);
    EXPECT_EQ(name_order(c.second, c.first), std::strong_ordering::greater);
    EXPECT_TRUE(name_less_casefold(c.first, c.second));
    EXPECT_FALSE(name_less_casefold(c.second, c.first));
  }
  EXPECT_EQ(name_order("Éclair", "Éclair"), std::strong_ordering::equal);
  EXPECT_FALSE(name_less_casefold("Éclair", "Éclair"));
}

TEST(NameOrder, RecordsOfTheSameNameKeepTheStoreOrder) {
  struct Tag {
    std::string name;
    int listed;
  };
  std::vector<Tag> tags = {{"work", 0}, {"Home", 1}, {"work", 2}, {"home", 3}, {"work", 4}};
  stable_sort_by(tags, [](const Tag& t) -> std::string_view { return t.name; }, name_order);
  std::vector<int> listed;
  for (const auto& t : tags) listed.push_back(t.listed);
  // Home and home come first, H before h; the three work records tie and stay 0, 2, 4.
  EXPECT_EQ(listed, (std::vector<int>{1, 3, 0, 2, 4}));
}

struct StoredNote {
  std::int64_t sort;
  Id id;
};

TEST(NoteOrder, SortsBySignedSortThenIdBytes) {
  // The list holds both ends of the signed range and three records at sort 0, which only the id
  // can separate: first byte 0a before a0, then last byte 00 before 01.
  std::vector<StoredNote> notes = {
      {5, id_starting(0x01)},  {0, id_starting(0xa0)}, {INT64_MIN, id_starting(0xff)},
      {-1, id_starting(0x01)}, {0, id_starting(0x0a)}, {INT64_MAX, id_starting(0x00)},
      {0, id_starting(0x0a, 1)},
  };
  stable_sort_by(notes, [](const StoredNote& n) { return NoteOrderKey{n.sort, n.id}; }, note_order);
  std::vector<std::string> seen;
  for (const auto& n : notes) seen.push_back(std::to_string(n.sort) + ":" + hex_string(n.id).substr(0, 2) +
                                             hex_string(n.id).substr(30));
  EXPECT_EQ(seen, (std::vector<std::string>{"-9223372036854775808:ff00", "-1:0100", "0:0a00", "0:0a01",
                                            "0:a000", "5:0100", "9223372036854775807:0000"}));
}

TEST(NoteOrder, NoteListOrderGivesTheSameSequenceOnIdTexts) {
  // Ids whose bytes differ at the top bit and in each nibble, so signed or upper-case slips show.
  const std::uint8_t firsts[] = {0xa0, 0x0a, 0xff, 0x7f, 0x80, 0x00, 0x0b, 0xb0};
  std::vector<StoredNote> rows;
  for (std::int64_t sort : {3, -2, 3}) {
    // The sort goes into the last id byte as well, 3 as 03 and -2 as fe, so comparing ids below
    // also shows a record in the wrong sort group. The last round repeats the first, which gives
    // exact duplicates.
    for (std::uint8_t first : firsts) rows.push_back({sort, id_starting(first, static_cast<std::uint8_t>(sort))});
  }
  struct Note {
    std::int64_t sort_order;
    std::string id;
  };
  std::vector<Note> records;
  // Filled in reverse, so the two lists can agree only through their orders, not through the
  // sequence they were supplied in.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) records.push_back({it->sort, hex_string(it->id)});

  stable_sort_by(rows, [](const StoredNote& n) { return NoteOrderKey{n.sort, n.id}; }, note_order);
  stable_sort_by(records, [](const Note& n) { return NoteListOrderKey{n.sort_order, n.id}; }, note_list_order);

  ASSERT_EQ(rows.size(), records.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hex_string(rows[i].id), records[i].id);
  }
  // Lower-case hex keeps the byte order, because the digits 0 to 9 lie below a to f in ASCII.
  EXPECT_EQ(note_list_order({0, "0a000000000000000000000000000000"}, {0, "a0000000000000000000000000000000"}),
            std::strong_ordering::less);
}

TEST(SnapshotOrder, NewestFirstThenLargerSeqThenLargerId) {
  struct Case {
    std::string_view first_created;
    std::uint64_t first_seq;
    Id first_id;
    std::string_view second_created;
    std::uint64_t second_seq;
    Id second_id;
  };
  // In the first three rows the snapshot that must come second has the larger id, so an order that
  // looked at the id too early would fail. The third row has a seq of 2^63, which must count as
  // larger than 1.
  const Case cases[] = {
      {"2024-05-01T10:00:00Z", 1, id_starting(0), "2024-04-30T23:59:59Z", 9, id_starting(0xff)},
      {"2024-05-01T10:00:00Z", 2, id_starting(0), "2024-05-01T10:00:00Z", 1, id_starting(0xff)},
      {"2024-05-01T10:00:00Z", k2p63, id_starting(0), "2024-05-01T10:00:00Z", 1, id_starting(0xff)},
      {"2024-05-01T10:00:00Z", 7, id_starting(0xa0), "2024-05-01T10:00:00Z", 7, id_starting(0x0a)},
      {"2024-05-01T10:00:00Z", 7, id_starting(0x01, 2), "2024-05-01T10:00:00Z", 7, id_starting(0x01, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_created << " " << c.first_seq << " / " << c.second_created << " "
                                    << c.second_seq);
    const SnapshotOrderKey first{c.first_created, c.first_seq, c.first_id};
    const SnapshotOrderKey second{c.second_created, c.second_seq, c.second_id};
    EXPECT_EQ(snapshot_order(first, second), std::strong_ordering::less);
    EXPECT_EQ(snapshot_order(second, first), std::strong_ordering::greater);
  }
  const Id id = id_starting(3);
  EXPECT_EQ(snapshot_order({"2024-05-01T10:00:00Z", 1, id}, {"2024-05-01T10:00:00Z", 1, id}),
            std::strong_ordering::equal);
}

TEST(SnapshotSeqOrder, AscendingUnsigned) {
  // As signed numbers, k2p63 and UINT64_MAX would be negative and sort ahead of 1.
  std::vector<std::uint64_t> seqs = {k2p63, 2, UINT64_MAX, 1, k2p63 - 1};
  stable_sort_by(seqs, [](std::uint64_t s) { return s; }, snapshot_seq_order);
  EXPECT_EQ(seqs, (std::vector<std::uint64_t>{1, 2, k2p63 - 1, k2p63, UINT64_MAX}));
}

TEST(DeletedHistoryOrder, MostRecentlyDeletedFirstThenHistoryIdAscending) {
  struct Deleted {
    std::string deleted_at;
    std::string history_id;
  };
  // The two keys run in opposite directions: the later time comes first, but among the three equal
  // times the smaller id does, giving 0a, a0, bb.
  std::vector<Deleted> histories = {
      {"2024-05-01T10:00:00Z", "bb"},
      {"2024-05-02T08:00:00Z", "ff"},
      {"2024-05-01T10:00:00Z", "0a"},
      {"2024-05-01T10:00:00Z", "a0"},
  };
  stable_sort_by(
      histories, [](const Deleted& d) { return DeletedHistoryOrderKey{d.deleted_at, d.history_id}; },
      deleted_history_order);
  Texts ids;
  for (const auto& d : histories) ids.push_back(d.history_id);
  EXPECT_EQ(ids, (Texts{"ff", "0a", "a0", "bb"}));
}

TEST(TextOrders, CompareUnsignedBytesWithoutLocaleOrNumbers) {
  // In UTF-8 é starts with 0xC3 and U+0080 with 0xC2; as signed chars both would be negative and
  // sort below z and 0x7f. 10 comes before 9 because the first characters, 1 and 9, already
  // decide.
  const Before cases[] = {{"B", "a"}, {"10", "9"}, {"z", "é"}, {"ab", "abc"}, {"", "a"}, {"a\x7f", "a\u0080"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " < " + std::string(c.second));
    EXPECT_EQ(text_order(c.first, c.second), std::strong_ordering::less);
    EXPECT_EQ(text_order(c.second, c.first), std::strong_ordering::greater);
    EXPECT_EQ(history_count_order(c.first, c.second), std::strong_ordering::less);
  }
  EXPECT_EQ(text_order("same", "same"), std::strong_ordering::equal);
  EXPECT_EQ(sorted_by({"a", "9", "B", "10", "é"}, text_order), (Texts{"10", "9", "B", "a", "é"}));
}

TEST(TagNameIdOrder, ExactNameThenIdSoDifferentCasesNeverFormOneRun) {
  struct StoredTag {
    std::string name;
    Id id;
  };
  // W is 0x57 and w is 0x77, so the Work rows form one block ahead of the work rows, and the ids
  // sort within each block.
  std::vector<StoredTag> tags = {
      {"work", id_starting(1)}, {"Work", id_starting(2)}, {"Work", id_starting(0)},
      {"work", id_starting(0)}, {"Work", id_starting(0xa0)},
  };
  stable_sort_by(tags, [](const StoredTag& t) { return TagNameIdOrderKey{t.name, t.id}; }, tag_name_id_order);
  Texts seen;
  for (const auto& t : tags) seen.push_back(t.name + ":" + hex_string(t.id).substr(0, 2));
  EXPECT_EQ(seen, (Texts{"Work:00", "Work:02", "Work:a0", "work:00", "work:01"}));
}

TEST(ImportNameOrder, SortsByLowerCasedNameWithoutFinalExtensionAndKeepsTies) {
  // The keys are .hidden, a, a, archive.tar and b. A.md and a.txt tie, and A.md was supplied
  // first.
  EXPECT_EQ(sorted_by({"notes/b.md", "notes/A.md", "notes/.hidden", "notes/archive.tar.gz", "notes/a.txt"},
                      import_name_order),
            (Texts{"notes/.hidden", "notes/A.md", "notes/a.txt", "notes/archive.tar.gz", "notes/b.md"}));
  // The same two keys supplied the other way round stay the other way round.
  EXPECT_EQ(sorted_by({"notes/a.txt", "notes/b.md", "notes/A.md"}, import_name_order),
            (Texts{"notes/a.txt", "notes/A.md", "notes/b.md"}));
}

TEST(ImportNameOrder, CutsFolderNamesAtTheirLastDotToo) {
  // Projects.2024 loses .2024 as if it were an extension and ties with projects, so in both sorts
  // the one supplied first stays first.
  EXPECT_EQ(sorted_by({"notes/projects-old", "notes/Projects.2024", "notes/projects"}, import_name_order),
            (Texts{"notes/Projects.2024", "notes/projects", "notes/projects-old"}));
  EXPECT_EQ(sorted_by({"notes/projects", "notes/projects-old", "notes/Projects.2024"}, import_name_order),
            (Texts{"notes/projects", "notes/Projects.2024", "notes/projects-old"}));
}

TEST(ImportNameOrder, NameKeyRules) {
  struct Case {
    std::string_view a;
    std::string_view b;
    // Weak, not strong: two different paths may share a key without being the same path.
    std::weak_ordering expected;
  };
  const Case cases[] = {
      {"Report.final.md", "x/report.FINAL.txt", std::weak_ordering::equivalent},
      {"archive.tar.gz", "ARCHIVE.tar.bz2", std::weak_ordering::equivalent},
      {"archive.tar.gz", "archive.gz", std::weak_ordering::greater},
      {"a.md", "A.txt", std::weak_ordering::equivalent},
      // Only the last component counts, dots of folders included.
      {"dir.d/x.md", "other/X", std::weak_ordering::equivalent},
      // A leading dot is kept: .hidden is its own key, not an empty one.
      {".hidden", ".HIDDEN.md", std::weak_ordering::equivalent},
      {".hidden", "a", std::weak_ordering::less},
      {"", "a", std::weak_ordering::less},
      {"z/B.md", "a/a.md", std::weak_ordering::greater},
      {"İx.md", "ix.md", std::weak_ordering::greater},
      {"Zebra.md", "Éclair.md", std::weak_ordering::less},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(import_name_order(c.a, c.b), c.expected);
    // An equivalent pair must answer false both ways round.
    EXPECT_EQ(path_name_less(c.a, c.b), c.expected < 0);
    EXPECT_EQ(path_name_less(c.b, c.a), c.expected > 0);
  }
}

TEST(ImportNameOrder, ScanEntryIndexLessComparesTheEntriesPaths) {
  const Texts paths = {"notes/b.md", "notes/A.md", "notes/.hidden", "notes/archive.tar.gz", "notes/a.txt"};
  std::vector<std::size_t> positions(paths.size());
  std::iota(positions.begin(), positions.end(), 0);
  // Only the positions move; paths stays as it is. The result starts with 2, the place of .hidden,
  // and 1 before 4 keeps the tie of A.md and a.txt as supplied.
  std::stable_sort(positions.begin(), positions.end(),
                   [&](std::size_t i, std::size_t j) { return scan_entry_index_less(i, j, paths); });
  EXPECT_EQ(positions, (std::vector<std::size_t>{2, 1, 4, 3, 0}));
}

TEST(LogFileOrder, OlderFirstThenPathComponentByComponent) {
  using std::filesystem::path;
  // Read once, so the rows that use t0 twice have exactly equal times and the path must decide.
  const auto t0 = std::filesystem::file_time_type::clock::now();
  const auto t1 = t0 + std::chrono::seconds(1);
  struct Case {
    std::filesystem::file_time_type first_time;
    path first;
    std::filesystem::file_time_type second_time;
    path second;
  };
  const Case cases[] = {
      {t0, "/logs/z.log", t1, "/logs/a.log"},
      {t0, "/logs/a.log", t0, "/logs/b.log"},
      {t0, "/logs/B.log", t0, "/logs/a.log"},
      // By components "a" comes before "a-b", though "/" is above "-" as a byte.
      {t0, "/logs/a/b.log", t0, "/logs/a-b.log"},
      {t0, "/logs", t0, "/logs/a.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.string() + " < " + c.second.string());
    EXPECT_EQ(log_file_order({c.first_time, c.first}, {c.second_time, c.second}), std::strong_ordering::less);
    EXPECT_EQ(log_file_order({c.second_time, c.second}, {c.first_time, c.first}), std::strong_ordering::greater);
  }
}

TEST(LogFileOrder, SortsTheFilesOfAFolderByTheirWriteTimes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tsl-logs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // Two files share minute 10, so their paths decide between them, and b comes before t.
  const std::pair<const char*, int> files[] = {
      {"tessaline.log", 30}, {"tessaline.2.log", 10}, {"tessaline.1.log", 20}, {"b.log", 10}};
  for (const auto& [name, minutes] : files) {
    // The stream closes at the end of this statement; a write after last_write_time would replace
    // the time set there.
    std::ofstream(dir / name) << "line\n";
    std::filesystem::last_write_time(dir / name, base + std::chrono::minutes(minutes));
  }

  struct LogFile {
    std::filesystem::file_time_type last_write;
    std::filesystem::path path;
  };
  std::vector<LogFile> logs;
  // A directory is listed in no promised order, so the expected sequence has to come from the
  // sort.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    logs.push_back({entry.last_write_time(), entry.path()});
  stable_sort_by(logs, [](const LogFile& f) { return LogFileOrderKey{f.last_write, f.path}; }, log_file_order);
  Texts names;
  for (const auto& f : logs) names.push_back(f.path.filename().string());
  std::filesystem::remove_all(dir);

  EXPECT_EQ(names, (Texts{"b.log", "tessaline.2.log", "tessaline.1.log", "tessaline.log"}));
}

}  // namespace
}  // namespace tsl

/*
 * Checks how dates become UTC timestamp texts: a table runs single texts through parse_date_value,
 * and two further tests cover file times and the order in which a note's date sources are tried.
 * front_matter_dates joins the two, taking usable front matter values first and the scanned file
 * times after them.
 */
#include "import/dates.h"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "import/scan.h"

namespace tsl::import_ {
namespace {

struct DateCase {
  std::string_view text;
  std::optional<std::string_view> utc;
};

// A fraction and an offset are dropped without shifting the time, so 09:30:15.123+02:00 gives
// 09:30:15Z, and a one-digit second counts as zero. The day is held to 31 whatever the month, so
// 2024-02-31 passes.
const DateCase kDates[] = {
    {"2024-01-05", "2024-01-05T00:00:00Z"},
    {"  2024-01-05  ", "2024-01-05T00:00:00Z"},
    {"2024-01-05 09:30", "2024-01-05T09:30:00Z"},
    {"2024-01-05T09:30:15", "2024-01-05T09:30:15Z"},
    {"2023-01-05 10:12:13Z", "2023-01-05T10:12:13Z"},
    {"2024-01-05T09:30:15.123+02:00", "2024-01-05T09:30:15Z"},
    {"2024-01-05 10:59:5", "2024-01-05T10:59:00Z"},
    {"2024-01-05x10:00", "2024-01-05T00:00:00Z"},
    {"2024-02-31", "2024-02-31T00:00:00Z"},
    {"2024-+1-05", "2024-01-05T00:00:00Z"},
    {"+202-01-05", "0202-01-05T00:00:00Z"},
    {"-001-01-05", "-0001-01-05T00:00:00Z"},
    {"2024-01-05 9:30", std::nullopt},
    {"2024-01-05 10", std::nullopt},
    {"2024-01-05T", std::nullopt},
    {"2024-01-05 24:00", std::nullopt},
    {"2024-01-05 10:60", std::nullopt},
    {"2024-01-05 10:59:60", std::nullopt},
    {"2024-13-01", std::nullopt},
    {"2024-00-10", std::nullopt},
    {"2024-01-32", std::nullopt},
    {"2024/01/05", std::nullopt},
    {"abcd-01-05", std::nullopt},
    {"2024-1-5", std::nullopt},
};

TEST(Dates, ReadsTheSubsetOfDateTexts) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.text);
    const auto read = parse_date_value(c.text);
    // Stops the test on a mismatch, so the dereference below cannot meet an empty result.
    ASSERT_EQ(read.has_value(), c.utc.has_value()) << read.value_or("(none)");
    if (c.utc) {
      EXPECT_EQ(*read, *c.utc);
    }
  }
}

TEST(Dates, FileTimesBeforeTheEpochReadAsTheEpoch) {
  // One day before the epoch is clamped to it.
  EXPECT_EQ(filetime_to_timestamp(FileTime{-86400}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(filetime_to_timestamp(FileTime{1704067199}), "2023-12-31T23:59:59Z");
}

TEST(Dates, FrontMatterKeysComeBeforeFileTimes) {
  ScannedNote note;
  note.modified = FileTime{1704067200};  // 2024-01-01
  note.created = FileTime{1672531200};   // 2023-01-01
  // The unusable created and the empty Updated do not end the search: date and modified supply the
  // values.
  note.front_matter = FrontMatter{{{"created", {"not a date"}}, {"date", {"2022-06-01"}}, {"Updated", {""}},
                                   {"modified", {"2022-07-01 12:00"}}}};
  NoteDates dates = front_matter_dates(note);
  EXPECT_EQ(dates.created, "2022-06-01T00:00:00Z");
  EXPECT_EQ(dates.updated, "2022-07-01T12:00:00Z");

  note.front_matter = FrontMatter{};
  dates = front_matter_dates(note);
  EXPECT_EQ(dates.created, "2023-01-01T00:00:00Z");
  EXPECT_EQ(dates.updated, "2024-01-01T00:00:00Z");

  note.created.reset();
  EXPECT_EQ(front_matter_dates(note).created, "2024-01-01T00:00:00Z");
  note.modified.reset();
  // With neither file time left the value is not pinned, but both dates must agree.
  dates = front_matter_dates(note);
  EXPECT_EQ(dates.created, dates.updated);
}

}  // namespace
}  // namespace tsl::import_

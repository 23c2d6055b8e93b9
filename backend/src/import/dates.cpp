/*
 * Turns written dates and file times into UTC timestamp text for an imported note.
 * front_matter_dates tries each group of keys through first_date, which passes a key's first value
 * to parse_date_value; that function cuts the date fields at fixed positions and leaves the clock
 * part to parse_time. A refused value travels up as an empty optional, so that the next key, then
 * the file's times, then the current time get their turn.
 */
#include "import/dates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include <fmt/format.h>

#include "import/front_matter.h"
#include "import/scan.h"
#include "base/unicode.h"
#include "base/clock.h"

namespace tsl::import_ {
namespace {

// An empty text fails too, so a lone "+" or "-" is no number.
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// There is no overflow check: the callers' fields are at most four characters long, so the value
// stays at or below 9999.
std::uint32_t digits_value(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

// An unsigned decimal number, a leading "+" allowed.
std::optional<std::uint32_t> unsigned_field(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  return digits_value(text);
}

// A signed decimal number, a leading "+" or "-" allowed.
std::optional<std::int32_t> signed_field(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  const auto value = static_cast<std::int32_t>(digits_value(text));
  return negative ? -value : value;
}

// The number in the first two characters of a time part.
std::optional<std::uint32_t> leading_pair(std::string_view part) {
  if (part.size() < 2) return std::nullopt;
  return unsigned_field(part.substr(0, 2));
}

struct TimeOfDay {
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
};

// Splits at ":" into at most three parts and reads the first two characters of each, so
// "09:30:15.250Z" gives 9, 30 and 15. An hour or minute of one character, as in "9:30", refuses
// the whole time.
std::optional<TimeOfDay> parse_time(std::string_view rest) {
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  std::size_t start = 0;
  while (count < parts.size()) {
    const std::size_t colon = rest.find(':', start);
    parts[count++] = rest.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count < 2) return std::nullopt;
  const auto hour = leading_pair(parts[0]);
  const auto minute = leading_pair(parts[1]);
  if (!hour || !minute) return std::nullopt;
  // Missing or unreadable seconds count as 0, but readable ones above 59 refuse the time.
  const std::uint32_t second = count == 3 ? leading_pair(parts[2]).value_or(0) : 0;
  if (*hour > 23 || *minute > 59 || second > 59) return std::nullopt;
  return TimeOfDay{*hour, *minute, second};
}

std::string year_text(std::int32_t year) {
  // The sign is written apart so that four digits follow it: -5 gives "-0005". Widening before the
  // negation keeps the smallest 32-bit value from overflowing.
  if (year < 0) return fmt::format("-{:04}", -static_cast<std::int64_t>(year));
  return fmt::format("{:04}", year);
}

// The first value of the first of `keys` that reads as a date.
std::optional<std::string> first_date(const std::optional<FrontMatter>& front_matter,
                                      std::initializer_list<std::string_view> keys) {
  if (!front_matter) return std::nullopt;
  for (std::string_view key : keys) {
    const std::vector<std::string>* values = front_matter_lookup(*front_matter, key);
    // An absent, empty or unreadable value moves on to the next key; later values of a list are
    // not tried.
    if (values == nullptr || values->empty() || values->front().empty()) continue;
    if (auto date = parse_date_value(values->front())) return date;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_date_value(std::string_view text) {
  text = trim_white_space(text);
  // The length test has to come first, since the two index reads have no bounds check.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = signed_field(text.substr(0, 4));
  const auto month = unsigned_field(text.substr(5, 2));
  const auto day = unsigned_field(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  TimeOfDay time;
  // A " " or "T" demands a readable time, so "2024-05-01T9" gives none rather than midnight; after
  // any other character the time stays 00:00:00.
  if (text.size() > 10 && (text[10] == ' ' || text[10] == 'T')) {
    auto read = parse_time(trim_white_space(text.substr(11)));
    if (!read) return std::nullopt;
    time = *read;
  }
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year_text(*year), *month, *day, time.hour, time.minute,
                     time.second);
}

std::string filetime_to_timestamp(FileTime time) { return format_utc(std::max<std::int64_t>(time.unix_seconds, 0)); }

NoteDates front_matter_dates(const ScannedNote& note) {
  const std::optional<std::string> modified =
      note.modified ? std::optional(filetime_to_timestamp(*note.modified)) : std::nullopt;
  const std::optional<std::string> created =
      note.created ? std::optional(filetime_to_timestamp(*note.created)) : std::nullopt;
  NoteDates dates;
  if (auto updated = first_date(note.front_matter, {"updated", "modified", "updated_at"})) {
    dates.updated = std::move(*updated);
  } else {
    dates.updated = modified ? *modified : now_utc();
  }
  if (auto from_text = first_date(note.front_matter, {"created", "date", "created_at"})) {
    dates.created = std::move(*from_text);
  } else {
    // The file's modified time goes before dates.updated, which must already be set here; with no
    // dates at all both fields hold the same current time.
    dates.created = created ? *created : modified ? *modified : dates.updated;
  }
  return dates;
}

}  // namespace tsl::import_

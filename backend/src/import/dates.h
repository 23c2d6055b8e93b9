#pragma once
// Dates of imported notes as the system's UTC text (YYYY-MM-DDTHH:MM:SSZ): read from front
// matter as written, without any time-zone conversion, or taken from the file's times.
#include <optional>
#include <string>
#include <string_view>

#include "import/source.h"

namespace tsl::import_ {

struct ScannedNote;

struct NoteDates {
  std::string created;
  std::string updated;
};

// YYYY-MM-DD, optionally followed by " " or "T" and HH:MM[:SS]; anything after the fields is
// ignored. None for a text of another shape or a field out of range (any day 1 to 31 passes).
std::optional<std::string> parse_date_value(std::string_view text);
// A time before 1970 gives 1970-01-01T00:00:00Z.
std::string filetime_to_timestamp(FileTime time);
// The front matter's dates where it has readable ones, else the file's times, else now.
NoteDates front_matter_dates(const ScannedNote& note);

}  // namespace tsl::import_

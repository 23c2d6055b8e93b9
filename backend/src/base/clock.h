#pragma once
// The time texts and stamps written into records, read from the wall clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsl {

// YYYY-MM-DDTHH:MM:SSZ of the wall clock, whole seconds; a clock before 1970 reads as the epoch.
std::string now_utc();
// The UTC time text of a count of seconds since the epoch; the year widens past 9999.
std::string format_utc(std::int64_t seconds);
// The first 19 characters of a "YYYY-MM-DD[T ]HH:MM:SS…" text with a "T" in the middle.
std::optional<std::string> normalize_timestamp(std::string_view text);
// Whether the text is a time as the records hold one: "YYYY-MM-DDTHH:MM:SSZ", the year of four or
// more digits and perhaps a minus sign, each field in its range (days up to 31 in every month, as
// an imported date may read).
bool is_time_text(std::string_view text);
// Nanoseconds since the epoch; 0 before it.
std::uint64_t now_unix_nanos();

}  // namespace tsl

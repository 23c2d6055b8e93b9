/*
 * Turns the system clock into time texts and nanosecond counts, and checks or reshapes time texts
 * given by callers. Both clock readings go through one helper that clamps to the epoch, while
 * format_utc also takes negative seconds. The calendar is worked out in integer arithmetic, with
 * no time zone involved.
 */
#include "base/clock.h"

#include <chrono>

#include <fmt/format.h>

namespace tsl {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::chrono::nanoseconds since_epoch() {
  auto elapsed = std::chrono::system_clock::now().time_since_epoch();
  if (elapsed.count() < 0) return std::chrono::nanoseconds{0};
  return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

}  // namespace

std::string format_utc(std::int64_t seconds) {
  // Floor division, so instants before the epoch land on the day they belong to.
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  // For -1 the division gives day 0 and second -1; the correction makes that day -1, second 86399,
  // printed as 1969-12-31T23:59:59Z.
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  // Days to civil date, proleptic Gregorian; day 0 of the shifted count is 0000-03-01.
  std::int64_t z = days + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t day_of_era = z - era * 146097;
  std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::int64_t year = year_of_era + era * 400;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  std::int64_t mp = (5 * day_of_year + 2) / 153;
  std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // Years are counted from March here, which puts the leap day last, so January and February
  // belong to the next civil year. Day 0 arrives as year 1969, mp 10, month 1 and becomes 1970.
  if (month <= 2) year += 1;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, second_of_day / 3600,
                     second_of_day % 3600 / 60, second_of_day % 60);
}

std::string now_utc() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch()).count();
  return format_utc(seconds);
}

std::optional<std::string> normalize_timestamp(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd?dd:dd:dd";
  if (text.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    char want = kShape[i];
    char got = text[i];
    bool fits = want == 'd' ? is_digit(got) : want == '?' ? (got == 'T' || got == ' ') : got == want;
    if (!fits) return std::nullopt;
  }
  // Whatever follows the seconds is dropped, not converted: "2024-05-06 07:08:09+02:00" becomes
  // "2024-05-06T07:08:09". Field ranges are not checked.
  std::string normalized(text.substr(0, kShape.size()));
  normalized[10] = 'T';
  return normalized;
}

bool is_time_text(std::string_view text) {
  static constexpr std::string_view kAfterYear = "-dd-ddTdd:dd:ddZ";
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.size() < kAfterYear.size() + 4) return false;
  // The part after the year has a fixed 16 characters, so the rest is the year: 21 characters
  // without a sign mean five digits.
  const std::size_t year_digits = text.size() - kAfterYear.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char want = i < year_digits ? 'd' : kAfterYear[i - year_digits];
    if (want == 'd' ? !is_digit(text[i]) : text[i] != want) return false;
  }
  const auto field = [&](std::size_t at) { return (text[year_digits + at] - '0') * 10 + (text[year_digits + at + 1] - '0'); };
  const int month = field(1);
  const int day = field(4);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && field(7) <= 23 && field(10) <= 59 &&
         field(13) <= 59;
}

std::uint64_t now_unix_nanos() { return static_cast<std::uint64_t>(since_epoch().count()); }

}  // namespace tsl

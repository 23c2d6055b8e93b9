/*
 * Makes and converts the small values the vault is built on: random ids and their hex text, kinds
 * and encryption states from integers, and UTC timestamps. Integers and texts are checked before
 * they become typed values. Both clock functions read through since_epoch, so the text and the
 * nanosecond count treat the clock alike.
 */
#include "vault/model.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "lib/shared/hex.h"

namespace tsl::vault {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::chrono::nanoseconds since_epoch() {
  auto elapsed = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts as the epoch itself, which also keeps the cast to unsigned in
  // now_unix_nanos from wrapping.
  if (elapsed.count() < 0) return std::chrono::nanoseconds{0};
  return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

}  // namespace

Result<void> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from `filled`. After any other error the buffer may be partly written.
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

Result<ItemId> new_item_id() {
  ItemId id;
  if (auto drawn = fill_random(id.bytes); !drawn) {
    return fail("failed to generate id: {}", drawn.error());
  }
  return id;
}

Result<ItemId> parse_item_id(std::string_view text) {
  if (text.size() != 32) {
    return fail("item id must be {} hex characters, got {}", 32, text.size());
  }
  ItemId id;
  for (std::size_t i = 0; i < 16; ++i) {
    int high = hex_value(text[2 * i]);
    int low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return fail("item id is not valid hex: {}", text);
    // For "af" high is 10 and low is 15, giving 175; upper-case digits give the same.
    id.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return id;
}

std::string item_id_hex(const ItemId& id) { return hex_string(id.bytes); }

std::optional<ItemKind> item_kind_from_int(std::int64_t value) {
  // The cast checks nothing, so a 0 or a 6 has to be stopped here.
  if (value < 1 || value > 5) return std::nullopt;
  return static_cast<ItemKind>(value);
}

std::string_view item_kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Note: return "note";
    case ItemKind::Snapshot: return "snapshot";
    case ItemKind::Blob: return "blob";
    case ItemKind::Tag: return "tag";
    case ItemKind::Template: return "template";
  }
  // Reached only by a value outside the five cases, which a cast can produce.
  return "unknown";
}

std::string_view item_kind_log_form(ItemKind kind) {
  switch (kind) {
    case ItemKind::Note: return "Note";
    case ItemKind::Snapshot: return "Snapshot";
    case ItemKind::Blob: return "Blob";
    case ItemKind::Tag: return "Tag";
    case ItemKind::Template: return "Template";
  }
  return "Unknown";
}

Result<EncState> enc_state_from_int(std::int64_t value) {
  if (value == 0) return EncState::Plain;
  if (value == 1) return EncState::Sealed;
  return fail("unrecognized item encryption state: {}", value);
}

std::string format_utc(std::int64_t seconds) {
  // Floor division, so instants before the epoch land on the day they belong to.
  std::int64_t days = seconds / 86400;
  // C++ division truncates towards zero: -1 gives day 0 and second -1, which become day -1 and
  // second 86399, that is 1969-12-31T23:59:59Z.
  std::int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  // Days to civil date, proleptic Gregorian; day 0 of the shifted count is 0000-03-01.
  std::int64_t z = days + 719468;
  // An era is 400 years, or 146097 days. For 1970-01-01 z is 719468, era 4, day_of_era 135080,
  // year_of_era 369 and day_of_year 306. Years start in March here, so mp is 10, which gives day 1
  // and month 1, and January and February move on to the next year: 1969 becomes 1970.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t day_of_era = z - era * 146097;
  std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::int64_t year = year_of_era + era * 400;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  std::int64_t mp = (5 * day_of_year + 2) / 153;
  std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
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
  // Only the shape is tested, not the ranges, and text after the 19th character is dropped:
  // "2024-05-06 07:08:09.5Z" becomes "2024-05-06T07:08:09".
  if (text.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    char want = kShape[i];
    char got = text[i];
    bool fits = want == 'd' ? is_digit(got) : want == '?' ? (got == 'T' || got == ' ') : got == want;
    if (!fits) return std::nullopt;
  }
  std::string normalized(text.substr(0, kShape.size()));
  normalized[10] = 'T';
  return normalized;
}

std::uint64_t now_unix_nanos() { return static_cast<std::uint64_t>(since_epoch().count()); }

}  // namespace tsl::vault

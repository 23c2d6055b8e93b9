/*
 * Checks how a command row turns JSON arguments into the typed parameters of its body, and which
 * error text comes back when that fails. Two sample rows echo what they received: one has an
 * argument of each plain kind, the other has item ids. run() parses the arguments and calls the
 * row's handler without a dispatcher, so an answer depends only on the row and the input. Case
 * tables pair an input with the full answer, prefixed "ok:" or "error:".
 */
#include "dispatch/args.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dispatch/command.h"
#include "json/value.h"
#include "support/dispatch_harness.h"
#include "support/temp_dir.h"

namespace tsl::dispatch {
namespace {

using testing::shown;

// Runs a row's handler on the calling thread, as the command thread would.
std::string run(const Command& row, std::string_view args, bool bytes_payload = false) {
  // Each call gets a fresh folder and state, so no case can affect the next.
  tsl::testing::TempDir dir;
  AppState state(dir / "a.vault", dir / "config.json");
  auto parsed = Args::parse(Invoke{std::string(row.name), std::string(args), bytes_payload});
  // Text that is not JSON ends here, before the row is consulted. That is why its error lacks the
  // "invalid args" prefix.
  if (!parsed) return "error:" + parsed.error();
  // Works for synchronous rows alone: std::get throws if the row holds another kind of handler.
  return shown(std::get<SyncHandler>(row.run)(state, *parsed));
}

// One argument of each kind; the body answers what it was given.
const Command& every_kind() {
  // Static, because callers receive a reference to it. The descriptors after the body match its
  // parameters by position, so the two lists must change together.
  static const Command row = sync_row(
      "every_kind",
      [](AppState&, std::string text, bool flag, std::int64_t number, std::vector<std::string> texts,
         std::optional<std::string> maybe_text, std::optional<bool> maybe_flag, json::Value any) -> Result<std::string> {
        // Absent optionals print as "none" and an empty list prints as nothing, which shows up as
        // two bars in a row.
        return fmt::format("{}|{}|{}|{}|{}|{}|{}", text, flag, number, fmt::join(texts, ","),
                           maybe_text.value_or("none"), maybe_flag ? (*maybe_flag ? "true" : "false") : "none",
                           json::encode(any));
      },
      arg::Required<std::string>{"text"}, arg::Required<bool>{"flag"}, arg::Required<std::int64_t>{"number"},
      arg::Required<std::vector<std::string>>{"texts"}, arg::Optional<std::string>{"maybeText"},
      arg::Optional<bool>{"maybeFlag"}, arg::Required<json::Value>{"any"});
  return row;
}

constexpr std::string_view kPrefix = "error:invalid args ";

TEST(Arguments, EachKindReadsItsValueAndRefusesTheOthersWithTheReadersText) {
  struct Case {
    std::string_view args;
    std::string_view answer;
  };
  // The integer cases sit on the edge of the 64-bit range: 9223372036854775807 is accepted, while
  // one more is still an integer and so gives "invalid value" rather than "invalid type". A
  // missing key and a null also differ: the first is a missing required key, the second an invalid
  // type for the kinds that do not take null.
  const Case cases[] = {
      {R"({"text":"t","flag":true,"number":-1,"texts":["a","b"],"any":null})", R"(ok:"t|true|-1|a,b|none|none|null")"},
      {R"({"text":"t","flag":false,"number":9223372036854775807,"texts":[],"maybeText":"m","maybeFlag":false,"any":{"x":[1]}})",
       R"(ok:"t|false|9223372036854775807||m|false|{\"x\":[1]}")"},
      // Null and absence mean the same for optional kinds; members nobody reads change nothing.
      {R"({"text":"t","flag":true,"number":-1,"texts":[],"maybeText":null,"maybeFlag":null,"any":0,"extra":5})",
       R"(ok:"t|true|-1||none|none|0")"},
      // A key given twice counts with its last value.
      {R"({"text":"first","text":"last","flag":true,"number":0,"texts":[],"any":1})", R"(ok:"last|true|0||none|none|1")"},
      {R"({"flag":true,"number":-1,"texts":[],"any":null})",
       "error:invalid args `text` for command `every_kind`: command every_kind missing required key text"},
      {R"({"text":null,"flag":true,"number":-1,"texts":[],"any":null})",
       "error:invalid args `text` for command `every_kind`: invalid type: null, expected a string"},
      {R"({"text":5,"flag":true,"number":-1,"texts":[],"any":null})",
       "error:invalid args `text` for command `every_kind`: invalid type: integer `5`, expected a string"},
      {R"({"text":"t","flag":"yes","number":-1,"texts":[],"any":null})",
       R"(error:invalid args `flag` for command `every_kind`: invalid type: string "yes", expected a boolean)"},
      {R"({"text":"t","flag":null,"number":-1,"texts":[],"any":null})",
       "error:invalid args `flag` for command `every_kind`: invalid type: null, expected a boolean"},
      {R"({"text":"t","flag":true,"number":1.5,"texts":[],"any":null})",
       "error:invalid args `number` for command `every_kind`: invalid type: floating point `1.5`, expected i64"},
      {R"({"text":"t","flag":true,"number":9223372036854775808,"texts":[],"any":null})",
       "error:invalid args `number` for command `every_kind`: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"text":"t","flag":true,"number":-1,"texts":"a","any":null})",
       R"(error:invalid args `texts` for command `every_kind`: invalid type: string "a", expected a sequence)"},
      {R"({"text":"t","flag":true,"number":-1,"texts":["a",2],"any":null})",
       "error:invalid args `texts` for command `every_kind`: invalid type: integer `2`, expected a string"},
      {R"({"text":"t","flag":true,"number":-1,"texts":[],"maybeText":1,"any":null})",
       "error:invalid args `maybeText` for command `every_kind`: invalid type: integer `1`, expected a string"},
      {R"({"text":"t","flag":true,"number":-1,"texts":[],"maybeFlag":"no","any":null})",
       R"(error:invalid args `maybeFlag` for command `every_kind`: invalid type: string "no", expected a boolean)"},
      // Any JSON value takes null, but its key must be there.
      {R"({"text":"t","flag":true,"number":-1,"texts":[]})",
       "error:invalid args `any` for command `every_kind`: command every_kind missing required key any"},
      // Only the first unreadable argument in row order is reported.
      {R"({"text":1,"flag":"x","any":null})",
       "error:invalid args `text` for command `every_kind`: invalid type: integer `1`, expected a string"},
      // A value that is not an object has no members.
      {"[]", "error:invalid args `text` for command `every_kind`: command every_kind missing required key text"},
      {"{", "error:EOF while parsing an object at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(every_kind(), c.args), c.answer);
  }
}

TEST(Arguments, ABytesPayloadAnswersTheBytesTextForTheFirstKey) {
  // The argument text is empty here, yet the answer is no JSON syntax error: with a bytes payload,
  // reading the first key is what fails.
  EXPECT_EQ(run(every_kind(), "", true),
            "error:invalid args `text` for command `every_kind`: command every_kind expected a value for key text "
            "but the IPC call used a bytes payload");
}

// Two ids and a text after them; the body answers the texts it received.
const Command& with_ids() {
  // Prints the first id twice, once as received and once converted back from the parsed id, so a
  // difference between the two forms shows in the answer.
  static const Command row = sync_row(
      "with_ids",
      [](AppState&, CheckedId first, std::optional<CheckedId> second, std::optional<std::vector<CheckedId>> list,
         std::string tail) -> Result<std::string> {
        // An absent list is replaced by an empty one for the loop alone. The output below still
        // tells them apart: "none" for absent, "[]" for empty.
        std::vector<std::string> texts;
        for (const CheckedId& id : list.value_or(std::vector<CheckedId>{})) texts.push_back(id.text);
        return fmt::format("{}|{}|{}|{}|{}", first.text, item_id_hex(first.id), second ? second->text : "none",
                           list ? fmt::format("[{}]", fmt::join(texts, ",")) : "none", tail);
      },
      arg::Id{"first"}, arg::OptionalId{"second"}, arg::OptionalIds{"list"}, arg::Required<std::string>{"tail"});
  return row;
}

// Arguments are handled in two passes: first each one is read as its JSON type, then the ids are
// checked for length and hex digits. A wrong type in the last argument therefore hides a bad id in
// the first. The second pass goes in row order and stops at the first bad id.
TEST(Arguments, IdsAreCheckedInRowOrderOnlyAfterEveryArgumentWasRead) {
  const std::string good(32, 'a');
  const std::string upper = "0123456789ABCDEF0123456789abcdef";
  const std::string short_id(31, 'a');
  const std::string long_id(33, 'a');
  // Has the right length of 32 and fails just on its last character, so it reaches the hex check.
  // The 31 and 33 character ids are stopped by the length check before that.
  const std::string not_hex = "0123456789abcdef0123456789abcdeg";
  struct Case {
    std::string args;
    std::string answer;
  };
  // In the format string the outer doubled braces become literal ones and the inner pair takes the
  // members, so the text "a":1 becomes {"a":1}.
  const auto object = [](std::string_view members) { return fmt::format("{{{}}}", members); };
  // The upper-case id shows both forms: the text keeps its capitals, while the hex made from the
  // parsed id is lower case. In the list case the 'g' id stands before the short one, so the hex
  // error is the one reported.
  const Case cases[] = {
      // Upper-case digits are accepted; the body sees the text as it arrived.
      {object(fmt::format(R"("first":"{}","tail":"t")", upper)),
       fmt::format(R"(ok:"{}|{}|none|none|t")", upper, "0123456789abcdef0123456789abcdef")},
      {object(fmt::format(R"("first":"{0}","second":null,"list":null,"tail":"t")", good)),
       fmt::format(R"(ok:"{0}|{0}|none|none|t")", good)},
      {object(fmt::format(R"("first":"{0}","second":"{0}","list":[],"tail":"t")", good)),
       fmt::format(R"(ok:"{0}|{0}|{0}|[]|t")", good)},
      {object(fmt::format(R"("first":"{}","tail":"t")", short_id)), "error:item id must be 32 hex characters, got 31"},
      {object(fmt::format(R"("first":"{}","tail":"t")", long_id)), "error:item id must be 32 hex characters, got 33"},
      {object(fmt::format(R"("first":"{}","tail":"t")", not_hex)), "error:item id is not valid hex: " + not_hex},
      {object(fmt::format(R"("first":"{}","second":"{}","tail":"t")", good, short_id)),
       "error:item id must be 32 hex characters, got 31"},
      // A list is checked element by element; the first bad element is told.
      {object(fmt::format(R"("first":"{0}","list":["{0}","{1}","{2}"],"tail":"t")", good, not_hex, short_id)),
       "error:item id is not valid hex: " + not_hex},
      // The first id in row order wins over a later one.
      {object(fmt::format(R"("first":"{}","list":["{}"],"tail":"t")", long_id, not_hex)),
       "error:item id must be 32 hex characters, got 33"},
      // An unreadable argument after a bad id is told, not the id.
      {object(fmt::format(R"("first":"{}","tail":3)", short_id)),
       "error:invalid args `tail` for command `with_ids`: invalid type: integer `3`, expected a string"},
      {object(fmt::format(R"("first":"{}")", short_id)),
       "error:invalid args `tail` for command `with_ids`: command with_ids missing required key tail"},
      {object(R"("first":null,"tail":"t")"),
       "error:invalid args `first` for command `with_ids`: invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(with_ids(), c.args), c.answer);
  }
}

// Result<void> has no value to encode, so success is answered as JSON null. A failure from such a
// body still carries its text.
TEST(Arguments, ABodyWithNothingToReturnAnswersNull) {
  const Command row = sync_row("nothing_back", [](AppState&) -> Result<void> { return {}; });
  EXPECT_EQ(run(row, "{}"), "ok:null");
  const Command failing = sync_row("failing_body", [](AppState&) -> Result<void> { return fail("Note not found"); });
  EXPECT_EQ(run(failing, "{}"), "error:Note not found");
}

}  // namespace
}  // namespace tsl::dispatch

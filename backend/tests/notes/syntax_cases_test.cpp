// The entry index of the front end reads only the notes that the reference lookup keeps their
// text for: every note in which the front end's syntax cases find an entry card must be kept.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/syntax_cases.h"

#include "notes/note_records.h"
#include "state/vault_gate.h"

namespace tsl::notes {
namespace {

using testing::id_of;
using testing::note_meta;
using testing::NotesTest;
using tsl::testing::elements;
using tsl::testing::member;
using tsl::testing::syntax_section;
using tsl::testing::text_of;

TEST_F(NotesTest, TheLookupKeepsEveryNoteThatHoldsAnEntryCard) {
  install();
  std::vector<std::string> with_cards;
  std::uint8_t n = 1;
  for (const json::Value& c : syntax_section("entryCards")) {
    if (elements(member(c, "cards")).empty()) continue;
    with_cards.push_back(text_of(member(c, "text")));
    put_note(id_of(n++), note_meta("t"), with_cards.back());
  }
  ASSERT_GE(with_cards.size(), 5u);
  auto lookup = on_open_vault(state(), list_notes_for_ref_lookup);
  ASSERT_TRUE(lookup) << lookup.error();
  ASSERT_EQ(lookup->size(), with_cards.size());
  for (std::size_t i = 0; i < with_cards.size(); ++i) EXPECT_EQ((*lookup)[i].content, with_cards[i]);
}

}  // namespace
}  // namespace tsl::notes

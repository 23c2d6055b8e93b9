// A second reader, in Python on libsodium and the reference Argon2, opens a sealed vault that this
// code wrote: the file format is what it claims to be, not merely what our own reader accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "fixture.h"
#include "json/record.h"
#include "support/command_output.h"
#include "vault/codecs.h"

namespace tsl::vault {
namespace {

using testing::bytes_of;
using testing::id_of;

constexpr const char* kPython = "/usr/bin/python3";
const std::string kScript = std::string(TSL_TESTS_DIR) + "/vault/independent_reader.py";

// Imports both modules the script needs in a throwaway process. The status is zero only if the
// interpreter starts and both imports work; the output is discarded so that a missing module does
// not clutter the test log.
bool python_ready() {
  const std::string probe =
      std::string(kPython) + " -c 'import nacl.bindings, argon2.low_level' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// The script's output with its error output, or a failure naming its status and what it printed.
Result<std::string> run_reader(const std::filesystem::path& vault, const std::string& passphrase) {
  return tsl::testing::command_output(
      fmt::format("{} '{}' '{}' '{}' 2>&1", kPython, kScript, vault.string(), passphrase));
}

// A meta that does not parse is recorded with EXPECT, because ASSERT cannot be used in a function
// that returns a value. The default value then lets the caller carry on to its own comparison.
json::Value meta_of(const std::string& encoded) {
  auto value = meta_value_from_json(bytes_of(encoded));
  EXPECT_TRUE(value) << value.error();
  return value ? std::move(*value) : json::Value{};
}

// Builds the object the script should print for one item. The meta goes in as a parsed value
// rather than as text, so spacing and member order cannot cause a mismatch.
json::Value line_of(const ItemId& id, ItemKind kind, const std::string& meta, json::Value body) {
  return json::Value::Object{{"id", item_id_hex(id)},
                             {"kind", static_cast<std::int64_t>(kind)},
                             {"meta", meta_of(meta)},
                             {"body", std::move(body)}};
}

TEST(IndependentReader, OpensEverySealedRecordOfAVaultThisCodeWrote) {
  // Skips rather than fails, so the suite still runs on machines without these Python modules.
  if (!python_ready()) {
    GTEST_SKIP() << kPython << " with python3-nacl and python3-argon2 is needed for this check";
  }
  testing::TempDir dir;
  const auto path = dir / "sealed.vault";
  const std::string passphrase = "correct horse";
  auto made = create_vault(path, passphrase, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  Vault& vault = *made;

  NoteMeta note;
  note.title = "Crème brûlée \"draft\"\n";
  // The smallest 64-bit integer. It is written as a subtraction because 9223372036854775808 does
  // not fit a signed literal, and the minus sign is applied only afterwards.
  note.sort = -9223372036854775807 - 1;
  note.created = "2024-01-02T03:04:05Z";
  note.updated = "2024-01-02T03:04:06Z";
  note.auto_checkpoint = true;
  note.blobs = {item_id_hex(id_of(5))};
  note.tags = std::vector<std::string>{item_id_hex(id_of(2))};
  const TagMeta tag{1, "work", "#ff0000", "2024-01-02T03:04:05Z", 18446744073709551615u};
  const TemplateMeta tmpl{1, "Meeting", {"Who", "When"}, "2024-01-02T03:04:05Z", 1};
  SnapshotMeta snap;
  snap.note = item_id_hex(id_of(1));
  snap.created = "2024-01-02T03:04:05Z";
  // Well above 2^53 and odd, so a reader that passed it through a double would change it and fail
  // the comparison.
  snap.seq = 1704164645123456789u;
  snap.label = "before";
  snap.kind = SnapshotKind::Deletion;
  snap.note_title = note.title;
  snap.parent_breadcrumb = "Home › Work";
  // The length in bytes of "old text!", the body stored for this snapshot below.
  snap.bytes = 9;
  // Holds a zero byte and bytes that are not valid UTF-8, so the body cannot travel as JSON text;
  // the script's line carries it as base64.
  const std::vector<std::uint8_t> blob_bytes = {0x89, 'P', 'N', 'G', 0x00, 0xff, 0x10};
  const BlobMeta blob{1, "image/png", static_cast<std::int64_t>(blob_bytes.size()),
                      "2024-01-02T03:04:05Z"};
  const std::string note_body = "# Crème\n\nlong text " + std::string(5000, 'x');

  ASSERT_TRUE(put_note_item(vault, id_of(1), note, note_body));
  ASSERT_TRUE(put_tag_item(vault, id_of(2), ItemKind::Tag, tag, std::nullopt));
  ASSERT_TRUE(put_template_item(vault, id_of(3), ItemKind::Template, tmpl, std::nullopt));
  // No put of its own for snapshots: stored as a value, then rewritten through the record.
  ASSERT_TRUE(put_item_value(vault, id_of(4), ItemKind::Snapshot, json::Value::Object{},
                             ByteView(bytes_of("old text!"))));
  // Replaces the empty meta stored just above. The body must survive this, which the expected line
  // for this item checks.
  ASSERT_TRUE(update_snapshot_meta(vault, id_of(4), ItemKind::Snapshot, snap));
  ASSERT_TRUE(put_blob_item(vault, id_of(5), ItemKind::Blob, blob, ByteView(blob_bytes)));

  // The vault object is still open here, so what it wrote must already be readable by another
  // process.
  auto output = run_reader(path, passphrase);
  ASSERT_TRUE(output) << output.error();

  std::map<std::string, json::Value> seen;
  std::size_t start = 0;
  // Takes one JSON value per newline-ended line and moves start past each newline. Text after the
  // last newline is not parsed but leaves start short of the size: "a\nb" ends with start 2 and
  // size 3, which the check after the loop reports.
  for (std::size_t end; (end = output->find('\n', start)) != std::string::npos; start = end + 1) {
    auto line = json::parse<json::Value>(std::string_view(*output).substr(start, end - start));
    ASSERT_TRUE(line) << line.error();
    // The id becomes a string of its own before the line is moved into the map.
    const std::string id(*line->as_object().at("id").as_string());
    seen.emplace(id, std::move(*line));
  }
  EXPECT_EQ(start, output->size()) << "unterminated output: " << *output;

  // Tag and template were stored without a body, so null is expected for them.
  const std::vector<json::Value> expected = {
      line_of(id_of(1), ItemKind::Note, encode_note_meta(note),
              json::Value::Object{{"text", note_body}}),
      line_of(id_of(2), ItemKind::Tag, encode_tag_meta(tag), nullptr),
      line_of(id_of(3), ItemKind::Template, encode_template_meta(tmpl), nullptr),
      line_of(id_of(4), ItemKind::Snapshot, encode_snapshot_meta(snap),
              json::Value::Object{{"text", "old text!"}}),
      line_of(id_of(5), ItemKind::Blob, encode_blob_meta(blob),
              json::Value::Object{{"base64", base64_encode(blob_bytes)}}),
  };
  // Comparing the counts first catches extra records, which the loop over the expected ones would
  // not notice.
  ASSERT_EQ(seen.size(), expected.size()) << *output;
  for (const json::Value& want : expected) {
    const std::string id(*want.as_object().at("id").as_string());
    SCOPED_TRACE(id);
    ASSERT_TRUE(seen.contains(id));
    // Encoding both sides gives text with sorted members, so a mismatch prints two strings that
    // can be compared by eye.
    EXPECT_EQ(json::encode(seen.at(id)), json::encode(want));
  }

  // The same reader refuses the vault under another passphrase.
  EXPECT_FALSE(run_reader(path, "wrong"));
}

}  // namespace
}  // namespace tsl::vault

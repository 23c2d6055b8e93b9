// The blob step: what is asked for, what is sent back, and the intake that refuses bytes that do
// not belong to their id and stores only image types as such.
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sync/fixture.h"

#include "base/base64.h"
#include "base/bytes.h"
#include "blobs/blobs.h"

namespace tsl::sync {
namespace {

using testing::Device;
using testing::hex;
using testing::id_of;

// Two devices of one vault: they share its addressing key, so they name a blob alike.
class BlobStep : public ::testing::Test {
 protected:
  // b_ is built from the key in a_'s header, so a_ must be complete first. Members are initialised
  // in the order they are declared, which makes that order matter.
  BlobStep()
      : a_(dir_, "laptop", 0xA1),
        b_(dir_, "desktop", 0xB2, std::span<const std::uint8_t>(a_.vault().header().addressing_key)) {}

  // Storing on b_ yields the id that a_ would compute too, while a_ itself stays without the blob.
  std::string stored_on_b(std::string_view bytes, std::string_view mime = "image/png") {
    return blobs::store_blob(b_.vault(), bytes_of(bytes), mime).value();
  }

  // The blobs are named only by links in the text, so the code under test has to find them there.
  NoteBody linking(std::vector<std::string> blobs) {
    NoteBody note;
    note.id = hex(1);
    for (const auto& blob : blobs) note.content += "![](tsl-blob:" + blob + ")\n";
    return note;
  }

  // The id is passed apart from the bytes so that a test can make them disagree. The length of 999
  // is wrong on purpose, to show whether the receiver relies on it.
  BlobPayload payload(const std::string& id, std::string_view bytes, std::string mime = "image/png") {
    return BlobPayload{id, {1, std::move(mime), 999, "2024-01-01T00:00:00Z"}, base64_encode(bytes_of(bytes))};
  }

  // Comes first so that it is destroyed last, after both devices that keep their vaults in it.
  tsl::testing::TempDir dir_;
  Device a_;
  Device b_;
};

TEST_F(BlobStep, AsksOnceForEachLinkedBlobMissingHere) {
  const std::string missing = stored_on_b("missing");
  const std::string here = blobs::store_blob(a_.vault(), bytes_of("here"), "image/png").value();
  const std::string later = stored_on_b("later");
  // One blob is linked from both notes and one is already on a_, so of four links two requests
  // remain.
  const std::vector notes = {linking({later, missing}), linking({missing, here})};
  const auto wanted = blobs_to_fetch(a_.vault(), notes);
  ASSERT_TRUE(wanted) << wanted.error();
  std::vector<std::string> expected = {missing, later};
  // Ids come from hashes, so their order is not known beforehand; the result is expected sorted by
  // id.
  std::ranges::sort(expected);
  EXPECT_EQ(*wanted, expected);
}

TEST_F(BlobStep, SendsTheRequestedBlobsItHoldsInTheOrderAsked) {
  const std::string first = stored_on_b("first", "image/gif");
  const std::string second = stored_on_b("second");
  const std::vector<std::string> requested = {second, hex(0x77), first, hex(0x78)};
  // The position is both input and output: it tells where to start reading the requests and is
  // moved past those dealt with, including blobs that are not held.
  std::size_t next = 0;
  const auto sent = next_blob_page(b_.vault(), requested, next);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(next, requested.size()) << "the blob not held at the end leaves no page";
  ASSERT_EQ(sent->size(), 2u);
  EXPECT_EQ((*sent)[0].id, second);
  EXPECT_EQ((*sent)[0].bytes_base64, base64_encode(bytes_of("second")));
  EXPECT_EQ((*sent)[1].meta.mime, "image/gif");
  // The length of "first".
  EXPECT_EQ((*sent)[1].meta.bytes, 5);
}

TEST_F(BlobStep, ReadsTheRequestedBlobsOnePageAtATime) {
  std::vector<std::string> requested;
  for (int i = 0; i < 65; ++i) requested.push_back(stored_on_b(fmt::format("image {}", i)));
  // The list now has 66 entries, with the unknown id at index 64, right behind the 64 blobs that
  // fill the first page.
  requested.insert(requested.begin() + 64, hex(0x77));
  std::size_t next = 0;
  const auto first = next_blob_page(b_.vault(), requested, next);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 64u);
  // Skipping the unknown id at once matters when it is the last entry: the caller would otherwise
  // come back for a page with nothing on it.
  EXPECT_EQ(next, 65u) << "past the blob not held, at the one that starts the next page";
  const auto second = next_blob_page(b_.vault(), requested, next);
  ASSERT_TRUE(second) << second.error();
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ((*second)[0].id, requested.back());
  EXPECT_EQ(next, requested.size());
}

TEST_F(BlobStep, StoresANewBlobWithItsDecodedLength) {
  const std::string id = stored_on_b("picture");
  ASSERT_TRUE(apply_blobs(a_.vault(), std::vector{payload(id, "picture")}));
  const auto meta = vault::load_blob_meta(a_.vault(), parse_item_id(id).value()).value();
  ASSERT_TRUE(meta);
  // "picture" has 7 bytes, while its base64 form has 12 characters; the length is taken after
  // decoding.
  EXPECT_EQ(meta->bytes, 7) << "not the 999 the sender claimed";
  EXPECT_EQ(meta->mime, "image/png");
  EXPECT_EQ(vault::load_item_body(a_.vault(), parse_item_id(id).value()).value()->text(), "picture");
}

TEST_F(BlobStep, RefusesBytesThatDoNotHashToTheirId) {
  const std::string good = stored_on_b("good");
  const std::string claimed = stored_on_b("claimed");
  // Payloads are handled in order and the first bad one ends the call. What was stored before it
  // is not undone, so a failed call can leave part of the list in the vault.
  const auto refused = apply_blobs(a_.vault(), std::vector{payload(good, "good"), payload(claimed, "forged")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("image {} does not hash to the id it claims", claimed));
  EXPECT_TRUE(a_.store().item_exists(parse_item_id(good).value()).value()) << "the blob before it stays";
  EXPECT_FALSE(a_.store().item_exists(parse_item_id(claimed).value()).value());
}

TEST_F(BlobStep, RefusesAnImageLargerThanALocalSaveTakes) {
  // One byte over the limit, which the message still rounds to 32 MiB.
  const std::string bytes(blobs::kMaxBlobBytes + 1, 'x');
  auto large = payload(hex(1), bytes);
  // The id does not match these bytes either, so getting this message shows that the size is
  // checked before the hash.
  EXPECT_EQ(apply_blobs(a_.vault(), std::vector{large}).error(), "Image is too large (32 MiB); the limit is 32 MiB");
  EXPECT_FALSE(a_.store().item_exists(parse_item_id(hex(1)).value()).value());
}

TEST_F(BlobStep, RefusesTextThatIsNotBase64) {
  auto bad = payload(hex(1), "x");
  // The length and the padding are right, but the asterisk is not in the base64 alphabet.
  bad.bytes_base64 = "QU*=";
  EXPECT_EQ(apply_blobs(a_.vault(), std::vector{bad}).error(),
            fmt::format("image {} is not valid base64: {}", hex(1), base64_decode("QU*=").error()));
}

TEST_F(BlobStep, RefusesAnImageWhoseCreationIsNoTime) {
  // Id and bytes match here, so the creation time is the only reason left to refuse the payload.
  const std::string id = stored_on_b("picture");
  for (const std::string_view created : {"not a date", "", "2024-01-01 00:00:00"}) {
    SCOPED_TRACE(created);
    auto undated = payload(id, "picture");
    undated.meta.created = created;
    EXPECT_EQ(apply_blobs(a_.vault(), std::vector{undated}).error(),
              fmt::format("image {}: its created \"{}\" is not a time", id, created));
  }
  EXPECT_FALSE(a_.store().item_exists(parse_item_id(id).value()).value());
}

TEST_F(BlobStep, AcceptsABlobThatIsHereWithoutWritingIt) {
  const std::string id = blobs::store_blob(a_.vault(), bytes_of("same"), "image/webp").value();
  ASSERT_TRUE(apply_blobs(a_.vault(), std::vector{payload(id, "same", "image/png")}));
  // The type given at the first store stays; the "image/png" of the payload is ignored because the
  // blob is not written again.
  EXPECT_EQ(vault::load_blob_meta(a_.vault(), parse_item_id(id).value()).value()->mime, "image/webp");
}

// The type must match exactly, so "IMAGE/PNG" does not pass as an image. Other types are not
// refused: their bytes are stored under a neutral type.
TEST_F(BlobStep, StoresOnlyImageTypesAsSuch) {
  for (const auto& [mime, stored] : {std::pair{"image/png", "image/png"}, {"image/jpeg", "image/jpeg"},
                                     {"image/gif", "image/gif"}, {"image/webp", "image/webp"},
                                     {"text/html", "application/octet-stream"},
                                     {"image/svg+xml", "application/octet-stream"},
                                     {"IMAGE/PNG", "application/octet-stream"}}) {
    SCOPED_TRACE(mime);
    // The type is part of the bytes so that each case gets an id of its own. With equal bytes,
    // later cases would find the blob present and keep the type of the first.
    const std::string bytes = std::string("bytes of ") + mime;
    const std::string id = stored_on_b(bytes, mime);
    ASSERT_TRUE(apply_blobs(a_.vault(), std::vector{payload(id, bytes, mime)}));
    EXPECT_EQ(vault::load_blob_meta(a_.vault(), parse_item_id(id).value()).value()->mime, stored);
  }
}

}  // namespace
}  // namespace tsl::sync

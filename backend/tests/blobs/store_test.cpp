/*
 * Checks the rules for storing a blob: a size limit, an id derived from the content, and no second
 * copy of the same bytes. Each test reads the result back from the vault.
 */
#include "fixture.h"

namespace tsl::blobs::testing {
namespace {

using StoreBlobTest = BlobsTest;

TEST_F(StoreBlobTest, AcceptsThirtyTwoMiBAndRefusesOneByteMore) {
  const std::string largest(kMaxBlobBytes, 'x');
  const std::string id = store(largest);
  EXPECT_EQ(stored_blobs(), std::set<std::string>{id});

  const std::string too_large(kMaxBlobBytes + 1, 'y');
  auto refused = with_vault([&](vault::Vault& vault) { return store_blob(vault, bytes_of(too_large), "image/png"); });
  ASSERT_FALSE(refused);
  // The message gives the size in MiB without a fraction, so one byte over the limit still reads
  // as 32 MiB.
  EXPECT_EQ(refused.error(), "Image is too large (32 MiB); the limit is 32 MiB");
  EXPECT_EQ(stored_blobs(), std::set<std::string>{id});
}

TEST_F(StoreBlobTest, NamesTheBlobByTheKeyedHashOfItsBytes) {
  const std::string id = store("png bytes");
  with_vault([&](vault::Vault& vault) {
    EXPECT_EQ(id, item_id_hex(crypto::keyed_content_hash(vault.header().addressing_key, bytes_of("png bytes"))));
    auto body = vault::load_item_body(vault, *parse_item_id(id));
    // The outer test is for a failed load, the inner one for an item without a body.
    ASSERT_TRUE(body && *body);
    EXPECT_EQ((*body)->text(), "png bytes");
  });
}

TEST_F(StoreBlobTest, SameBytesAgainKeepTheFirstMeta) {
  const std::string first = store("same bytes", "image/png");
  auto meta_before =
      with_vault([&](vault::Vault& vault) { return vault::load_blob_meta(vault, *parse_item_id(first)); });
  ASSERT_TRUE(meta_before && *meta_before);
  EXPECT_EQ((*meta_before)->mime, "image/png");
  EXPECT_EQ((*meta_before)->bytes, 10);

  // Same bytes give the same id even with another mime type. The stored meta stays as first
  // written, so the type remains image/png.
  EXPECT_EQ(store("same bytes", "IMAGE/JPEG"), first);
  auto meta_after =
      with_vault([&](vault::Vault& vault) { return vault::load_blob_meta(vault, *parse_item_id(first)); });
  ASSERT_TRUE(meta_after && *meta_after);
  EXPECT_EQ(**meta_after, **meta_before);
  EXPECT_EQ(stored_blobs().size(), 1u);
}

}  // namespace
}  // namespace tsl::blobs::testing

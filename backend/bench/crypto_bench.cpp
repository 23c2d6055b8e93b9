// Sealing and opening against the bare AEAD on the same padded bytes: the padding, the nonce draw
// and the wiping should cost at most a fifth on top of the cipher. Read each Seal/Open line against
// the Bare line of the same size.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "crypto/crypto.h"

namespace tsl::vault {
namespace {

crypto::VaultKey bench_key() {
  std::array<std::uint8_t, crypto::kKeyBytes> bytes{};
  bytes.fill(0x5a);
  return crypto::VaultKey(bytes);
}

// Small values are metadata, larger ones bodies: each pads by its own domain's rule.
crypto::SealDomain domain_for(std::size_t size) {
  return size <= 256 ? crypto::SealDomain::ItemMeta : crypto::SealDomain::ItemBody;
}

std::size_t padded_size(std::size_t size) {
  std::size_t multiple = domain_for(size) == crypto::SealDomain::ItemMeta ? 256 : 4096;
  return (size + 4 + multiple - 1) / multiple * multiple;
}

const ItemId kVault{};
const ItemId kRow{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

void BM_Seal(benchmark::State& state) {
  crypto::VaultKey key = bench_key();
  std::vector<std::uint8_t> value(static_cast<std::size_t>(state.range(0)), 0x42);
  for (auto _ : state) {
    auto sealed = crypto::seal_item(value, key, kVault.bytes, kRow.bytes, std::nullopt, domain_for(value.size()));
    benchmark::DoNotOptimize(sealed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_BareEncrypt(benchmark::State& state) {
  crypto::VaultKey key = bench_key();
  std::vector<std::uint8_t> padded(padded_size(static_cast<std::size_t>(state.range(0))), 0x42);
  std::vector<std::uint8_t> out(padded.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  std::array<std::uint8_t, crypto::kNonceBytes> nonce{};
  std::array<std::uint8_t, 33> ad{};
  for (auto _ : state) {
    // Every seal needs a fresh nonce, so the bare line draws one too, with libsodium's own source.
    randombytes_buf(nonce.data(), nonce.size());
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), nullptr, padded.data(), padded.size(), ad.data(),
                                               ad.size(), nullptr, nonce.data(), key.view().data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Open(benchmark::State& state) {
  crypto::VaultKey key = bench_key();
  std::vector<std::uint8_t> value(static_cast<std::size_t>(state.range(0)), 0x42);
  crypto::SealDomain domain = domain_for(value.size());
  auto sealed = crypto::seal_item(value, key, kVault.bytes, kRow.bytes, std::nullopt, domain);
  if (!sealed) {
    state.SkipWithError(sealed.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto opened =
        crypto::open_item(sealed->ciphertext, sealed->nonce, key, kVault.bytes, kRow.bytes, std::nullopt, domain);
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_BareDecrypt(benchmark::State& state) {
  crypto::VaultKey key = bench_key();
  std::vector<std::uint8_t> padded(padded_size(static_cast<std::size_t>(state.range(0))), 0x42);
  std::vector<std::uint8_t> sealed(padded.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  std::array<std::uint8_t, crypto::kNonceBytes> nonce{};
  std::array<std::uint8_t, 33> ad{};
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, padded.data(), padded.size(), ad.data(),
                                             ad.size(), nullptr, nonce.data(), key.view().data());
  for (auto _ : state) {
    int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(padded.data(), nullptr, nullptr, sealed.data(), sealed.size(),
                                                        ad.data(), ad.size(), nonce.data(), key.view().data());
    benchmark::DoNotOptimize(rc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Registered size by size, so that each line of ours sits next to its bare twin.
const bool kRegistered = [] {
  for (std::int64_t size : {256, 4096, 1 << 20}) {
    benchmark::RegisterBenchmark("Seal", BM_Seal)->Arg(size);
    benchmark::RegisterBenchmark("BareEncrypt", BM_BareEncrypt)->Arg(size);
    benchmark::RegisterBenchmark("Open", BM_Open)->Arg(size);
    benchmark::RegisterBenchmark("BareDecrypt", BM_BareDecrypt)->Arg(size);
  }
  return true;
}();

}  // namespace
}  // namespace tsl::vault

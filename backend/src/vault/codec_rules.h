#pragma once
// The open rule and the seal rule, written once for every record a vault stores in a row: the
// item codecs and the sync record codecs differ only in the row, the ids, the domain and the
// record's reader.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "base/secure.h"
#include "crypto/crypto.h"
#include "db/rows.h"

namespace tsl::vault::detail {

// The stored columns of one record: `enc`, the nonce (NULL when plain) and the payload.
struct StoredColumns {
  EncState enc = EncState::Plain;
  const std::optional<db::Bytes>& nonce;
  const db::Bytes& payload;
};

// What the record is bound to: its row id, the second id of a merge base (its peer) and its
// domain.
struct Binding {
  IdView row;
  std::optional<IdView> second;
  crypto::SealDomain domain;
};

// The stored bytes as they are when plain; opened with the vault key when sealed. The key is
// tested before the nonce, so a locked vault says so whatever the row holds.
Result<SecureBytes> open_stored(const crypto::SealingKeys& keys, const StoredColumns& stored, const Binding& binding);

template <class R>
using Parser = Result<R> (*)(std::span<const std::uint8_t>);

// Opens, then parses the whole plaintext as one record; the reader's error follows `prefix`.
// The plaintext never leaves: it is wiped over its whole capacity before the result returns,
// whether the parse succeeded or not.
template <class R>
Result<R> open_record(const crypto::SealingKeys& keys, const StoredColumns& stored, const Binding& binding,
                      Parser<R> parse, std::string_view prefix) {
  Result<SecureBytes> plain = open_stored(keys, stored, binding);
  if (!plain) return plain.failure();
  Result<R> record = parse(plain->view());
  if (!record) return fail("{}{}", prefix, record.error());
  return record;
}

// Sealed with a fresh nonce when the vault holds a key, else the JSON bytes themselves.
Result<crypto::StoredPayload> seal_stored(const crypto::SealingKeys& keys, std::string_view json,
                                          const Binding& binding);

// The nonce column of a stored payload: NULL when plain.
std::optional<db::Bytes> nonce_column(const crypto::StoredPayload& payload);

}  // namespace tsl::vault::detail

/*
 * Turns sync records into sealed rows and back. Sealing encodes the record as JSON and seals it
 * with the vault's keys under a binding; opening hands the row's columns, the same binding and the
 * matching parser to the vault's open_record. Both directions of a record kind must build the
 * binding with the same helper from the same ids, or a sealed row would not open again. The
 * database is not touched: rows come in and go out as values.
 */
#include "sync_store/codecs.h"

#include <string>
#include <string_view>

#include "vault/codec_rules.h"

namespace tsl::sync_store {

namespace {

vault::detail::Binding base_binding(const ItemId& note, const PeerId& peer) {
  return {note.bytes, IdView(peer.bytes), crypto::SealDomain::SyncBase};
}
// Shares its seal domain with the identity record, so the id alone keeps the two kinds apart.
vault::detail::Binding peer_binding(const PeerId& peer) {
  return {peer.bytes, std::nullopt, crypto::SealDomain::PeerRecord};
}
// Every identity record of every vault is bound to the same fixed id.
vault::detail::Binding identity_binding() {
  return {crypto::kIdentityRecordId, std::nullopt, crypto::SealDomain::PeerRecord};
}

// The parser's return type fixes R, so a caller picks the record kind by the function it passes;
// prefix goes in front of that parser's error text.
template <class R>
Result<R> open_row(const vault::Vault& vault, const db::SealedRow& row, const vault::detail::Binding& binding,
                   vault::detail::Parser<R> parse, std::string_view prefix) {
  return vault::detail::open_record(vault.sealing_keys(), {row.enc, row.nonce, row.payload}, binding, parse, prefix);
}

// The encoded text may hold note titles and texts: it is wiped once sealed.
Result<db::SealedRow> seal_row(const vault::Vault& vault, std::string json, const vault::detail::Binding& binding) {
  auto sealed = vault::detail::seal_stored(vault.sealing_keys(), json, binding);
  // Wiped before the result is looked at, so the failure path leaves no text behind either.
  wipe(json);
  if (!sealed) return sealed.failure();
  // Braced initializers run left to right: enc and the nonce are read from the sealed value before
  // its payload is moved out.
  return db::SealedRow{sealed->enc, vault::detail::nonce_column(*sealed), std::move(sealed->payload)};
}

}  // namespace

Result<BaseRecord> open_sync_base(const vault::Vault& vault, const db::BaseRow& row) {
  return open_row(vault, row.sealed, base_binding(row.note, row.peer), &base_record_from_json,
                  "sync base payload is not valid JSON: ");
}

Result<db::BaseRow> seal_sync_base(const vault::Vault& vault, const ItemId& note, const PeerId& peer,
                                   const BaseRecord& record) {
  auto sealed = seal_row(vault, encode_base_record(record), base_binding(note, peer));
  if (!sealed) return sealed.failure();
  // The ids travel beside the sealed payload because open_sync_base rebuilds the binding from
  // them.
  return db::BaseRow{note, peer, std::move(*sealed)};
}

Result<PeerRecord> open_peer_record(const vault::Vault& vault, const db::PeerRow& row) {
  return open_row(vault, row.sealed, peer_binding(row.id), &peer_record_from_json,
                  "sync peer payload is not valid JSON: ");
}

Result<db::PeerRow> seal_peer_record(const vault::Vault& vault, const PeerId& peer, const PeerRecord& record) {
  auto sealed = seal_row(vault, encode_peer_record(record), peer_binding(peer));
  if (!sealed) return sealed.failure();
  return db::PeerRow{peer, std::move(*sealed)};
}

Result<IdentityRecord> open_identity_record(const vault::Vault& vault, const db::SealedRow& row) {
  return open_row(vault, row, identity_binding(), &identity_record_from_json,
                  "sync identity payload is not valid JSON: ");
}

Result<db::SealedRow> seal_identity_record(const vault::Vault& vault, const IdentityRecord& record) {
  return seal_row(vault, encode_identity_record(record), identity_binding());
}

}  // namespace tsl::sync_store

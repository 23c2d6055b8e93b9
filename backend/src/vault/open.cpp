/*
 * Creates and opens vault files and decides whether a key fits one. Both entry points go through
 * connect_to_vault_file, which puts the schema in place, and then through read_vault_header:
 * creating goes on only where it finds no header, opening only where it finds one. A new vault
 * draws its ids, salt and key first and writes them in one transaction. An encrypted vault derives
 * its key again from the stored salt and parameters, and accept_key must pass it before a Vault is
 * built. A wrong passphrase and a missing one both answer with kEncryptedMarker.
 */
#include <array>

#include "base/clock.h"
#include "base/failure_markers.h"
#include "base/private_file.h"
#include "base/random.h"
#include "base/unicode.h"
#include "db/schema.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "vault/header_row.h"
#include "vault/key_check.h"
#include "vault/vault.h"

namespace tsl::vault {

namespace {

// The first six columns follow the order of kSelectHeader; created_at comes last and is not read
// back into VaultHeader.
constexpr std::string_view kInsertHeader =
    "INSERT INTO vault\n"
    "(format_version, vault_id, addressing_key, cipher, kdf_salt, kdf_params, created_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// read_vault_header fetches these columns by position, 0 to 5, so a change of order here has to be
// made there too.
constexpr std::string_view kSelectHeader =
    "SELECT format_version, vault_id, addressing_key, cipher, kdf_salt, kdf_params\n"
    "FROM vault LIMIT 1";

// The kinds in the order the passphrase check looks for a sealed item.
constexpr std::array kPassphraseCheckKinds = {ItemKind::Note, ItemKind::Tag, ItemKind::Template,
                                              ItemKind::Snapshot, ItemKind::Blob};

// The message names only the file, "a.vault" for "/data/a.vault". A path ending in a separator has
// an empty file name, so the whole path stands in for it.
Failure not_a_vault(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  if (name.empty()) name = path;
  return fail("{} is not a Tessaline vault.", lossy_utf8(name.native()));
}

// The connection of an existing vault or of an empty file, schema in place. Another application's
// database is refused before anything is written to it.
Result<db::Connection> connect_to_vault_file(const std::filesystem::path& path) {
  auto connection = db::open_connection(path);
  if (!connection) return connection.failure();
  auto contents = db::inspect_file_contents(*connection);
  if (!contents) return contents.failure();
  if (*contents == db::FileContents::Foreign) return not_a_vault(path);
  if (auto schema = db::run_schema_script(*connection); !schema) return schema.failure();
  return std::move(*connection);
}

// The key is set exactly when header.encrypted is. It travels beside the header because the row
// keeps only the salt and parameters from which the key can be derived again.
struct NewHeader {
  VaultHeader header;
  std::optional<crypto::VaultKey> key;
};

// Fills a header in memory and writes nothing, so a failed draw or key derivation leaves the file
// without a header row.
Result<NewHeader> draw_header(std::optional<std::string_view> passphrase, std::optional<std::string_view> tier,
                              std::optional<ByteView> addressing_key) {
  NewHeader made;
  made.header.format_version = kFormatVersion;
  if (auto drawn = fill_random(made.header.vault_id.bytes); !drawn) {
    return fail("failed to generate id: {}", drawn.error());
  }
  if (addressing_key) {
    made.header.addressing_key.assign(addressing_key->begin(), addressing_key->end());
  } else {
    made.header.addressing_key.resize(crypto::kKeyBytes);
    if (auto drawn = fill_random(made.header.addressing_key); !drawn) {
      return fail("failed to generate random bytes: {}", drawn.error());
    }
  }
  // Only an absent passphrase makes a plain vault. An empty one is still a value, so it gets a
  // salt, parameters and a key like any other.
  if (!passphrase) return made;
  std::array<std::uint8_t, crypto::kSaltBytes> salt{};
  if (auto drawn = fill_random(salt); !drawn) return fail("failed to generate random bytes: {}", drawn.error());
  crypto::KdfParams params = crypto::kdf_params_for_tier(tier);
  auto key = crypto::derive_key(*passphrase, salt, params);
  if (!key) return key.failure();
  made.header.encrypted = true;
  made.header.kdf_salt = salt;
  // The parameters are stored rather than the tier, so open_vault repeats the derivation with the
  // same costs even if a tier later maps to others.
  made.header.kdf_params = params;
  made.key = std::move(*key);
  return made;
}

Result<void> insert_header(db::Store& store, const VaultHeader& header) {
  auto stmt = store.connection().prepare(kInsertHeader);
  if (!stmt) return stmt.failure();
  if (auto bound = bind_header_columns(*stmt, header); !bound) return bound;
  // Parameter 7 is created_at, which VaultHeader does not carry, so it is bound here and not with
  // the header's columns.
  if (auto bound = stmt->bind_text(7, now_utc()); !bound) return bound;
  return stmt->run();
}

// Either the stored key check or, in a vault that keeps none, its first sealed item decides.
Result<void> accept_key(db::Connection& connection, const VaultHeader& header, const crypto::VaultKey& key) {
  auto stored = stored_key_check_accepts(connection, key, header.vault_id);
  if (!stored) return stored.failure();
  // The outer test asks whether a key check is stored, the inner one whether it accepted the key.
  // A stored refusal is final: the items are not tried after it.
  if (*stored) {
    if (!**stored) return fail(std::string(kEncryptedMarker));
    return {};
  }
  return check_passphrase(connection, header, key);
}

}  // namespace

Result<Vault> create_vault(const std::filesystem::path& path, std::optional<std::string_view> passphrase,
                           std::optional<std::string_view> tier, std::optional<ByteView> addressing_key) {
  // A vault file is this user's alone: SQLite would create it with the process's default mode,
  // and its journals take the file's mode. An empty file found there is made private too.
  const bool created = create_private_file(path).has_value();
  auto connection = connect_to_vault_file(path);
  if (!connection) return connection.failure();
  auto existing = read_vault_header(*connection);
  // A header that fails to read, such as one with a vault id of the wrong size, counts as an
  // existing vault too, so no second header is written beside it.
  if (!existing || *existing) return fail("there is already a vault at {}", path.string());
  // This waits until the file is known to hold no header: a vault refused above keeps the mode it
  // had.
  if (!created) {
    if (auto made = make_file_private(path); !made) return made.failure();
  }
  auto made = draw_header(passphrase, tier, addressing_key);
  if (!made) return made.failure();
  std::optional<KeyCheckWire> check;
  // A plain vault has no key and so gets no key check row.
  if (made->key) {
    auto sealed = seal_key_check(*made->key, made->header.vault_id);
    if (!sealed) return sealed.failure();
    check = std::move(*sealed);
  }
  // The header and its key check land together: a half-made vault would accept any passphrase.
  auto written = db::with_transaction(*connection, [&](db::Transaction& tx) -> Result<void> {
    if (auto inserted = insert_header(tx, made->header); !inserted) return inserted;
    if (check) return tx.put_key_check_row(key_check_row(*check));
    return {};
  });
  if (!written) return written.failure();
  return Vault(std::move(made->header), std::move(*connection), std::move(made->key));
}

// The order of the tests decides the answer: format version first, then whether a passphrase is
// needed, then the salt and parameters, and last the key itself.
Result<Vault> open_vault(const std::filesystem::path& path, std::optional<std::string_view> passphrase) {
  auto connection = connect_to_vault_file(path);
  if (!connection) return not_a_vault(path);
  auto header = read_vault_header(*connection);
  if (!header) return header.failure();
  if (!*header) return not_a_vault(path);
  VaultHeader& found = **header;
  if (found.format_version > kFormatVersion) {
    return fail(
        "This vault was written by a newer version of Tessaline (its format is {}, this version reads up "
        "to {}). Update Tessaline to open it. Nothing in the vault has been changed.",
        found.format_version, kFormatVersion);
  }
  // A passphrase given for a plain vault is ignored, and the handle holds no key.
  if (!found.encrypted) return Vault(std::move(found), std::move(*connection), std::nullopt);
  if (!passphrase) return fail(std::string(kEncryptedMarker));
  if (!found.kdf_salt) return fail("vault is encrypted but has no salt");
  if (!found.kdf_params) return fail("vault is encrypted but has no KDF parameters");
  auto key = crypto::derive_key(*passphrase, *found.kdf_salt, *found.kdf_params);
  if (!key) return key.failure();
  if (auto accepted = accept_key(*connection, found, *key); !accepted) return accepted.failure();
  return Vault(std::move(found), std::move(*connection), std::move(*key));
}

// Three outcomes: a header, none when the table or a readable row is missing, and a failure when
// the row reads but its contents are malformed.
Result<std::optional<VaultHeader>> read_vault_header(db::Connection& connection) {
  auto stmt = connection.prepare(kSelectHeader);
  if (!stmt) return std::optional<VaultHeader>{};
  auto has_row = stmt->step();
  if (!has_row || !*has_row) return std::optional<VaultHeader>{};
  auto version = stmt->column_int(0);
  auto vault_id = stmt->column_blob(1);
  auto addressing_key = stmt->column_blob(2);
  auto cipher = stmt->column_int(3);
  auto salt = stmt->column_optional_blob(4);
  auto params = stmt->column_optional_text(5);
  // A row that cannot be read as a header is no header at all.
  if (!version || !vault_id || !addressing_key || !cipher || !salt || !params) {
    return std::optional<VaultHeader>{};
  }
  // The ids are copied into fixed arrays below, so a longer blob would run past their end.
  if (vault_id->size() != 16) return fail("vault id is not 16 bytes");
  if (*salt && (*salt)->size() != crypto::kSaltBytes) return fail("vault salt is not 16 bytes");
  VaultHeader header;
  header.format_version = *version;
  std::copy(vault_id->begin(), vault_id->end(), header.vault_id.bytes.begin());
  header.addressing_key = std::move(*addressing_key);
  // Any cipher number other than 0 counts as encrypted.
  header.encrypted = *cipher != 0;
  if (*salt) {
    header.kdf_salt.emplace();
    std::copy((*salt)->begin(), (*salt)->end(), header.kdf_salt->begin());
  }
  if (*params) {
    auto parsed = crypto::kdf_params_from_json(**params);
    if (!parsed) return parsed.failure();
    header.kdf_params = *parsed;
  }
  return std::optional<VaultHeader>{std::move(header)};
}

// The first sealed row settles the answer, and kinds after it are not listed. With three plain
// notes and one sealed tag, the notes are skipped and the tag decides.
Result<void> check_passphrase(db::Connection& connection, const VaultHeader& header, const crypto::VaultKey& key) {
  for (ItemKind kind : kPassphraseCheckKinds) {
    auto rows = connection.list_item_meta_rows(kind);
    if (!rows) return rows.failure();
    for (const db::ItemMetaRow& row : *rows) {
      if (row.enc != EncState::Sealed) continue;
      // Without its nonce a sealed row cannot be opened, so this gives the same answer as a key
      // that does not fit.
      if (!row.meta_nonce) return fail(std::string(kEncryptedMarker));
      // Only whether the metadata opens matters; the opened bytes are dropped.
      auto opened = crypto::open_item(row.meta, *row.meta_nonce, key, header.vault_id.bytes, row.id.bytes, std::nullopt,
                                      crypto::SealDomain::ItemMeta);
      if (!opened) return fail(std::string(kEncryptedMarker));
      return {};
    }
  }
  // Nothing sealed to test against: a vault that keeps no key check cannot tell.
  return {};
}

}  // namespace tsl::vault

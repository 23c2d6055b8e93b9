// The rows of the shell and the vault files against the argument rules, and the exact answers
// of the vault file rows, through the real dispatcher on real vault files.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "appearance/rows.h"
#include "backup/rows.h"
#include "config/data_dir.h"
#include "diagnostics/rows.h"
#include "dispatch/platform.h"
#include "support/dispatch_harness.h"
#include "support/temp_dir.h"
#include "vault_files/files.h"
#include "vault_files/rows.h"

namespace tsl::dispatch {
namespace {

namespace fs = std::filesystem;

// A data folder of its own under $XDG_DATA_HOME, the state on it with the default vault open,
// and a dispatcher over the whole table. "$D" in arguments and answers stands for its folder.
class World {
 public:
  // A constructor cannot use the ASSERT macros, so failures are recorded with EXPECT and the
  // constructor carries on. A World is therefore complete, with a state and a dispatcher, even
  // when its vault did not open; the tests then fail on their answers.
  World() {
    ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    // The folder is resolved from XDG_DATA_HOME, so the variable must be set first; the answers
    // below show the result as `$D/xdg/app.tessaline`. The variable belongs to the whole process,
    // so the World built last decides it for every World alive.
    auto data = config::app_data_dir();
    EXPECT_TRUE(data) << data.error();
    // Falls back to the temporary folder itself when the lookup failed, so that no failed result
    // is dereferenced.
    const fs::path folder = data ? *data : dir_.path();
    state_.emplace(folder / "tessaline.vault", folder / "config.json");
    auto opened = vault_files::open_or_create_vault(state_->default_vault_path, std::nullopt, std::nullopt);
    EXPECT_TRUE(opened) << opened.error();
    if (opened) {
      EXPECT_TRUE(vault_files::install_vault(*state_, std::move(*opened), state_->default_vault_path, std::nullopt));
    }
    dispatcher_.emplace(*state_, app::command_table());
  }

  // Puts the real folder into the arguments and takes it out of the answer again. Expected answers
  // can thus be constants, and answers from two Worlds with different folders can be compared.
  std::string call(std::string_view name, std::string_view args = "{}") {
    std::string answer = testing::call(*dispatcher_, name, replaced(args, "$D", dir_.path().string()));
    return replaced(answer, dir_.path().string(), "$D");
  }

  AppState& state() { return *state_; }
  const fs::path& folder() const { return dir_.path(); }

 private:
  // Replaces each occurrence of `from`, which must not be empty: an empty text is found at every
  // position, so the loop would insert `to` without end.
  static std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    // The search goes on behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
    return out;
  }

  // Members are destroyed in reverse order: the dispatcher first, then the state with its open
  // vault, and the folder last. Moving `dir_` further down would remove the folder while the vault
  // in it is still open.
  tsl::testing::TempDir dir_;
  std::optional<AppState> state_;
  std::optional<Dispatcher> dispatcher_;
};

// The kind decides which refusals are expected. kText and kBool must be present and not null,
// while kOptText may be left out or null but still refuses other types.
enum class Kind { kText, kBool, kOptText };

// `valid` is pasted into the arguments as it stands, so a string value carries its own JSON
// quotes.
struct Param {
  std::string_view key;
  Kind kind;
  std::string_view valid;  // JSON, "$D" for the world's folder
};

// A row without parameters counts only in the comparison of names; the argument test has nothing
// to try on it.
struct Row {
  std::string_view name;
  std::vector<Param> params;
};

// World has already created this file, so switching to it finds an existing vault that needs no
// passphrase.
constexpr std::string_view kDefaultVault = R"("$D/xdg/app.tessaline/tessaline.vault")";

// A new command needs an entry here as well as its registration, and the count in the first test
// must follow. The values have to be good enough that, with one argument varied, the others raise
// no argument error.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"allow_fs_path", {{"path", Kind::kText, R"("$D/a.json")"}}},
      {"create_new_vault", {{"name", Kind::kText, R"("Travel")"}, {"path", Kind::kOptText, R"("$D/new.vault")"},
                            {"passphrase", Kind::kOptText, "null"}, {"kdfTier", Kind::kOptText, R"("standard")"}}},
      {"export_appearance_settings", {{"content", Kind::kText, R"("{}")"}}},
      {"export_vault_bytes", {}},
      {"get_app_features", {}},
      {"get_backup_settings", {}},
      {"get_current_database_path", {}},
      {"get_default_database_path", {}},
      {"get_diagnostics", {}},
      {"import_appearance_settings", {}},
      {"import_vault_bytes",
       {{"bytesBase64", Kind::kText, R"("aGk=")"}, {"suggestedName", Kind::kOptText, R"("Trip")"}}},
      {"init_database", {}},
      {"is_current_database_encrypted", {}},
      {"log_frontend", {{"level", Kind::kText, R"("info")"}, {"message", Kind::kText, R"("hello")"}}},
      {"reencrypt_database", {{"newPath", Kind::kOptText, R"("$D/re.vault")"}, {"passphrase", Kind::kOptText, "null"},
                              {"kdfTier", Kind::kOptText, "null"}}},
      {"remove_superseded_original", {}},
      {"save_database_as", {{"newPath", Kind::kText, R"("$D/copy.vault")"}}},
      {"set_daily_backups", {{"enabled", Kind::kBool, "false"}}},
      {"superseded_original_info", {}},
      {"switch_database", {{"newPath", Kind::kText, kDefaultVault}, {"passphrase", Kind::kOptText, "null"}}},
      {"toggle_devtools", {}},
      {"try_switch_database", {{"newPath", Kind::kText, kDefaultVault}, {"passphrase", Kind::kOptText, "null"}}},
      {"vault_exists", {{"path", Kind::kText, R"("$D")"}}},
      {"verify_vault_now", {}},
  };
  return table;
}

// The row's arguments with one of them replaced (or left out when `value` is none).
std::string args(const Row& row, std::string_view key, std::optional<std::string_view> value) {
  // For `save_database_as` and the key `newPath`, no value gives `{}`, while the value "null"
  // gives `{"newPath":null}`. The tests need that difference between a missing key and a JSON
  // null.
  std::vector<std::string> members;
  for (const Param& p : row.params) {
    if (p.key != key) {
      members.push_back(fmt::format(R"("{}":{})", p.key, p.valid));
    } else if (value) {
      members.push_back(fmt::format(R"("{}":{})", p.key, *value));
    }
  }
  // Doubled braces are literal ones in fmt, so this is an opening brace, the joined members and a
  // closing brace.
  return fmt::format("{{{}}}", fmt::join(members, ","));
}

// Collects the rows of the five groups and compares their names with the list above, in both
// directions: a command without an entry fails, and so does an entry without a command.
TEST(ShellAndVaultFileRows, AreTheTwentyFourSynchronousRowsDescribedHere) {
  std::vector<Command> table;
  vault_files::add_rows(table);
  backup::add_rows(table);
  app::add_platform_rows(table, {});
  appearance::add_rows(table, {});
  diagnostics::add_rows(table);
  std::set<std::string_view> registered, described;
  for (const Command& command : table) {
    // A set drops duplicates silently, so a name registered twice would pass the comparison below;
    // `second` is false for it and fails here.
    EXPECT_TRUE(registered.insert(command.name).second) << command.name;
    EXPECT_TRUE(std::holds_alternative<SyncHandler>(command.run)) << command.name;
  }
  for (const Row& row : rows()) described.insert(row.name);
  EXPECT_EQ(registered, described);
  // A command added to the groups and to the list alike still passes the comparison, but not this
  // number.
  EXPECT_EQ(registered.size(), 24u);
}

// Varies one argument at a time and leaves the others valid, so a refusal can only concern the
// argument named in the trace.
TEST(ShellAndVaultFileRows, EveryArgumentFollowsTheReadingRules) {
  // Shared by the calls that are expected to be refused for their arguments; the calls that get as
  // far as the command use fresh Worlds instead.
  World world;
  for (const Row& row : rows()) {
    for (const Param& p : row.params) {
      SCOPED_TRACE(fmt::format("{} {}", row.name, p.key));
      // Builds the full refusal. For `vault_exists` without its path it reads: error:invalid args
      // `path` for command `vault_exists`: command vault_exists missing required key path.
      const auto invalid = [&](std::string_view reason) {
        return fmt::format("error:invalid args `{}` for command `{}`: {}", p.key, row.name, reason);
      };
      const std::string_view expected = p.kind == Kind::kBool ? "a boolean" : "a string";
      if (p.kind == Kind::kOptText) {
        // The body runs, so each side gets a world of its own to run in.
        const std::string absent = World().call(row.name, args(row, p.key, std::nullopt));
        EXPECT_EQ(absent, World().call(row.name, args(row, p.key, "null")));
        // Two identical refusals would satisfy the equality above, so it must also be shown that
        // neither call was refused for its arguments.
        EXPECT_FALSE(absent.starts_with("error:invalid args")) << absent;
      } else {
        // For a required argument a missing key and a null are both refused, but with different
        // reasons.
        EXPECT_EQ(world.call(row.name, args(row, p.key, std::nullopt)),
                  invalid(fmt::format("command {} missing required key {}", row.name, p.key)));
        EXPECT_EQ(world.call(row.name, args(row, p.key, "null")),
                  invalid(fmt::format("invalid type: null, expected {}", expected)));
      }
      if (p.kind == Kind::kBool) {
        EXPECT_EQ(world.call(row.name, args(row, p.key, R"("yes")")),
                  invalid(R"(invalid type: string "yes", expected a boolean)"));
      } else {
        // Covers kOptText too: being optional admits null, not a number.
        EXPECT_EQ(world.call(row.name, args(row, p.key, "5")), invalid("invalid type: integer `5`, expected a string"));
      }
    }
  }
}

// One call and its complete answer, prefix included; `$D` works in both texts.
struct Step {
  std::string_view name;
  std::string_view args;
  std::string_view answer;
};

// The steps share one World, so each starts from what the earlier ones left. A mismatch does not
// stop the run, and one wrong step early on may cause further failures after it.
void run(World& world, std::span<const Step> steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(fmt::format("{} {}", step.name, step.args));
    EXPECT_EQ(world.call(step.name, step.args), step.answer);
  }
}

TEST(VaultFileRows, AnswerTheCurrentVaultAndPathsWhicheverVaultIsOpen) {
  World world;
  // The order matters. The first creation must leave `Trip_ 2024.vault` behind for the second to
  // conflict with, and `sealed.vault` must exist before the switches to it. A `switch_database`
  // refused with ENCRYPTED still closes the previous vault, as the `init_database` step after it
  // shows with locked true and vaultOpen false.
  const Step steps[] = {
      {"get_app_features", "{}", R"(ok:{"importExport":true,"vaultFileOps":false})"},
      {"init_database", "{}", R"(ok:{"locked":false,"vaultOpen":true,"openError":null})"},
      {"is_current_database_encrypted", "{}", "ok:false"},
      {"get_default_database_path", "{}", R"(ok:"$D/xdg/app.tessaline/tessaline.vault")"},
      {"get_current_database_path", "{}", R"(ok:"$D/xdg/app.tessaline/tessaline.vault")"},
      {"get_backup_settings", "{}", R"(ok:{"enabled":false,"folder":"$D/xdg/app.tessaline/backups"})"},
      {"superseded_original_info", "{}", "ok:null"},
      {"vault_exists", R"({"path":"$D/xdg/app.tessaline/tessaline.vault"})", "ok:true"},
      {"vault_exists", R"({"path":"$D/xdg"})", "ok:true"},
      {"vault_exists", R"({"path":"$D/nothing.vault"})", "ok:false"},
      // Without a path the new vault goes into "vaults" of the data folder, named after `name`.
      {"create_new_vault", R"({"name":"Trip: 2024"})", R"(ok:"$D/xdg/app.tessaline/vaults/Trip_ 2024.vault")"},
      {"get_current_database_path", "{}", R"(ok:"$D/xdg/app.tessaline/vaults/Trip_ 2024.vault")"},
      {"get_default_database_path", "{}", R"(ok:"$D/xdg/app.tessaline/tessaline.vault")"},
      {"create_new_vault", R"({"name":"Trip: 2024","path":null})", "error:VAULT_NAME_CONFLICT"},
      // With a path, the name plays no part.
      {"create_new_vault", R"({"name":"Trip: 2024","path":"$D/sealed.vault","passphrase":"pw"})",
       R"(ok:"$D/sealed.vault")"},
      {"is_current_database_encrypted", "{}", "ok:true"},
      {"init_database", "{}", R"(ok:{"locked":false,"vaultOpen":true,"openError":null})"},
      {"switch_database", R"({"newPath":"$D/xdg/app.tessaline/tessaline.vault"})",
       R"(ok:"$D/xdg/app.tessaline/tessaline.vault")"},
      {"is_current_database_encrypted", "{}", "ok:false"},
      // A passphrase left out and one given as null are both no passphrase.
      {"switch_database", R"({"newPath":"$D/sealed.vault"})", "error:ENCRYPTED"},
      {"init_database", "{}", R"(ok:{"locked":true,"vaultOpen":false,"openError":null})"},
      {"is_current_database_encrypted", "{}", "ok:false"},
      {"get_default_database_path", "{}", R"(ok:"$D/xdg/app.tessaline/tessaline.vault")"},
      {"switch_database", R"({"newPath":"$D/sealed.vault","passphrase":null})", "error:ENCRYPTED"},
      {"try_switch_database", R"({"newPath":"$D/sealed.vault"})", "error:ENCRYPTED"},
      {"try_switch_database", R"({"newPath":"$D/sealed.vault","passphrase":null})", "error:ENCRYPTED"},
      {"try_switch_database", R"({"newPath":"$D/gone.vault"})", "error:That vault's file is no longer where it was"},
      {"switch_database", R"({"newPath":"$D/sealed.vault","passphrase":"pw"})", R"(ok:"$D/sealed.vault")"},
      {"is_current_database_encrypted", "{}", "ok:true"},
      {"get_app_features", "{}", R"(ok:{"importExport":true,"vaultFileOps":false})"},
  };
  run(world, steps);

  // While a sync run has the vault out of its slot, nothing open is encrypted.
  std::optional<vault::Vault> lent;
  {
    // The inner scope gives the lock back before the next call, because the command takes the same
    // lock.
    auto slot = lock_named(world.state().vault);
    ASSERT_TRUE(slot);
    // Moving out of an optional leaves it engaged with a moved-from vault, so the slot must also
    // be reset to count as empty.
    lent = std::move(**slot);
    (*slot)->reset();
  }
  **lock_named(world.state().sync_reconciling) = true;
  // The lent vault is the sealed one, for which the last steps answered true; with the slot empty
  // and the sync flag set the answer is false, not an error.
  EXPECT_EQ(world.call("is_current_database_encrypted"), "ok:false");
  **lock_named(world.state().sync_reconciling) = false;
  **lock_named(world.state().vault) = std::move(lent);
  // Once the vault is back in its slot and the flag is cleared, the earlier answer returns.
  EXPECT_EQ(world.call("is_current_database_encrypted"), "ok:true");
}

TEST(VaultFileRows, TheConstantAndThePlainPathNeedNoLock) {
  World world;
  try {
    // The exception leaves the scope while the guard holds the lock, and from then on the lock can
    // no longer be acquired. The first two steps below show that error; the other three answer as
    // usual because they do not depend on the lock.
    auto held = lock_named(world.state().vault);
    throw std::runtime_error("a command went wrong");
  } catch (const std::runtime_error&) {
  }
  const Step steps[] = {
      {"is_current_database_encrypted", "{}", "error:Failed to acquire vault lock"},
      {"init_database", "{}", "error:Failed to acquire vault lock"},
      {"get_app_features", "{}", R"(ok:{"importExport":true,"vaultFileOps":false})"},
      {"get_default_database_path", "{}", R"(ok:"$D/xdg/app.tessaline/tessaline.vault")"},
      {"vault_exists", R"({"path":"$D/xdg/app.tessaline/tessaline.vault"})", "ok:true"},
  };
  run(world, steps);
}

// A NUL would cut the path short at the system call, and a relative path would land wherever the
// process happens to run; neither reaches a file call, and the current vault stays as it was.
TEST(VaultFileRows, RefuseAPathWithANulOrARelativePath) {
  World world;
  // Each command is paired with the key under which it takes its path.
  const std::pair<std::string_view, std::string_view> commands[] = {
      {"switch_database", "newPath"},   {"try_switch_database", "newPath"}, {"save_database_as", "newPath"},
      {"reencrypt_database", "newPath"}, {"create_new_vault", "path"},       {"vault_exists", "path"},
  };
  for (const auto& [name, key] : commands) {
    SCOPED_TRACE(name);
    // `create_new_vault` also requires a name; without it the call would be refused for the
    // missing argument before the path is looked at.
    std::string extra = name == "create_new_vault" ? R"(,"name":"n")" : "";
    EXPECT_EQ(world.call(name, fmt::format(R"({{"{}":"$D/a\u0000b.vault"{}}})", key, extra)),
              "error:The path holds a NUL character");
    EXPECT_EQ(world.call(name, fmt::format(R"({{"{}":"../../x.vault"{}}})", key, extra)),
              "error:The path must be absolute: ../../x.vault");
    // Cut at the NUL, the path would be `$D/a`, so a file of that name would betray a file call.
    EXPECT_FALSE(fs::exists(world.folder() / "a"));
  }
  EXPECT_FALSE(fs::exists("../../x.vault"));
  EXPECT_EQ(world.call("get_current_database_path"), R"(ok:"$D/xdg/app.tessaline/tessaline.vault")");
}

TEST(VaultFileRows, TheDefaultPathIsShownWithReplacementCharacters) {
  tsl::testing::TempDir dir;
  // The byte E9 followed by a dot is not valid UTF-8, though it is a legal file name on Linux.
  // World is not used because its default path is fixed; no vault is opened here.
  AppState state(dir / "caf\xE9.vault", dir / "config.json");
  Dispatcher dispatcher(state, app::command_table());
  // EF BF BD is U+FFFD in UTF-8: the one bad byte becomes one replacement character, and the rest
  // of the path is unchanged.
  EXPECT_EQ(testing::call(dispatcher, "get_default_database_path"),
            fmt::format("ok:\"{}/caf\xEF\xBF\xBD.vault\"", dir.path().string()));
}

}  // namespace
}  // namespace tsl::dispatch

#include "shell/plugin_calls.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tsl::shell {
namespace {

dispatch::Invoke call(std::string_view name, std::string_view args) {
  return dispatch::Invoke{std::string(name), std::string(args)};
}

TEST(DialogOptions, ReadsEveryMember) {
  auto options = read_dialog_options(call("plugin:dialog|open", R"({"options":{"title":"Open vault",
      "defaultPath":"/home/me","filters":[{"name":"Vault","extensions":["vault","db"]}],
      "multiple":true,"directory":false,"unknown":1}})"));
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->title, "Open vault");
  EXPECT_EQ(options->default_path, "/home/me");
  ASSERT_TRUE(options->filters);
  ASSERT_EQ(options->filters->size(), 1u);
  EXPECT_EQ(options->filters->front().name, "Vault");
  EXPECT_EQ(options->filters->front().extensions, (std::vector<std::string>{"vault", "db"}));
  EXPECT_EQ(options->multiple, true);
  EXPECT_EQ(options->directory, false);
}

TEST(DialogOptions, LeftOutOrNullMeansTheDefaults) {
  for (const char* args : {"{}", R"({"options":null})", R"({"options":{}})",
                           R"({"options":{"title":null,"filters":null,"multiple":null}})"}) {
    SCOPED_TRACE(args);
    auto options = read_dialog_options(call("plugin:dialog|save", args));
    ASSERT_TRUE(options) << options.error();
    EXPECT_FALSE(options->title);
    EXPECT_FALSE(options->filters);
    EXPECT_FALSE(options->multiple);
  }
}

TEST(DialogOptions, AWrongTypeIsAnsweredLikeADispatcherArgument) {
  auto options = read_dialog_options(call("plugin:dialog|open", R"({"options":{"title":5}})"));
  ASSERT_FALSE(options);
  EXPECT_TRUE(options.error().starts_with("invalid args `options` for command `plugin:dialog|open`: invalid type"))
      << options.error();
}

// GTK would show or act on the text cut at the NUL.
TEST(DialogOptions, ATextHoldingANulIsRefused) {
  struct Case {
    std::string_view options;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"title":"Open\u0000 vault"})", "The title holds a NUL character"},
      {R"({"defaultPath":"/home/me\u0000/x"})", "The default path holds a NUL character"},
      {R"({"filters":[{"name":"Vault\u0000","extensions":["vault"]}]})", "The filter name holds a NUL character"},
      {R"({"filters":[{"name":"Vault","extensions":["db","va\u0000ult"]}]})",
       "The file extension holds a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto options = read_dialog_options(call("plugin:dialog|open", fmt::format(R"({{"options":{}}})", c.options)));
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error(), c.error);
  }
}

TEST(WindowTitle, ReadsTheValueAndRefusesANul) {
  auto title = window_title(call("plugin:window|set_title", R"({"value":"Work — Tessaline"})"));
  ASSERT_TRUE(title) << title.error();
  EXPECT_EQ(*title, "Work — Tessaline");
  auto cut = window_title(call("plugin:window|set_title", R"({"value":"Work\u0000 — Tessaline"})"));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "The title holds a NUL character");
}

struct BasenameCase {
  std::string_view args;
  std::string_view answer;  // "error:" and the text's start for a failure
};

const BasenameCase kBasenames[] = {
    {R"({"path":"/home/me/Work.vault"})", "Work.vault"},
    {R"({"path":"/home/me/Work.vault","ext":".vault"})", "Work"},
    {R"({"path":"/home/me/Work.vault","ext":".db"})", "Work.vault"},
    {R"({"path":"/home/me/notes/"})", "notes"},
    {R"({"path":"Work.vault"})", "Work.vault"},
    {R"({"path":"/home/me/.vault","ext":".vault"})", ".vault"},
    {R"({"path":"/home/me/x","ext":null})", "x"},
    {R"({"path":"/"})", "error:Could not get the file name of the path /"},
    {R"({"path":""})", "error:Could not get the file name of the path "},
    {R"({"path":"/home/.."})", "error:Could not get the file name of the path /home/.."},
    {R"({})", "error:invalid args `path` for command `plugin:path|basename`: command plugin:path|basename missing "
              "required key path"},
};

TEST(PathBasename, AnswersTheLastPartOfThePath) {
  for (const auto& c : kBasenames) {
    SCOPED_TRACE(c.args);
    auto name = path_basename(call("plugin:path|basename", c.args));
    EXPECT_EQ(name ? std::string(*name) : "error:" + name.error(), c.answer);
  }
}

}  // namespace
}  // namespace tsl::shell

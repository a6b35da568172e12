// The desktop's user folders: the user-dirs.dirs text read as the shell
// reads it, and the documents folder of the shell-folder mapping checked
// against xdg-user-dir, the desktop's own tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/user_dirs.h"
#include "kernel/foundation/tests/scoped_env.h"
#include "oracle_tool.h"
#include "temp_tree.h"

namespace user_dirs_test {

namespace {

using kelo_test::utf8;

struct text_case {
  const char* text;
  const char* expected;
};

TEST(UserDirs, TextIsReadAsTheShellReadsIt) {
  const text_case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente"},  // as the desktop writes it
      {"XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"", "/home/u/Docs"},            // braces, no line end
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},               // absolute, trailing slash
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},                      // the folder switched off
      {"XDG_DOCUMENTS_DIR=$HOME/a\\ b # note\n", "/home/u/a b"},         // unquoted with an escape
      {"XDG_DOCUMENTS_DIR='/x/$HOME'\n", "/x/$HOME"},                    // single quotes: literal
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"F\\\"\"\n", "/home/u/My \"F\""}, // escaped quotes
      {"  XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},   // the last one wins
      {"# XDG_DOCUMENTS_DIR=\"/a\"\n", ""},                               // a comment
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},                        // another folder
      {"XDG_DOCUMENTS_DIRX=\"/a\"\n", ""},                                // another name
      {"XDG_DOCUMENTS_DIR=\"Documents\"\n", ""},                          // relative
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", ""},                           // another variable
      {"XDG_DOCUMENTS_DIR=\"/a/$USER\"\n", ""},                           // a variable inside
      {"XDG_DOCUMENTS_DIR=\"/a\n", ""},                                   // unterminated quote
      {"XDG_DOCUMENTS_DIR=`echo /a`\n", ""},                              // a command
  };
  for (const text_case& c : cases)
    EXPECT_EQ(Kelo::user_dir_in_text(c.text, "DOCUMENTS", "/home/u"), c.expected) << c.text;
  // Without a home folder "$HOME" means nothing.
  EXPECT_EQ(Kelo::user_dir_in_text("XDG_DOCUMENTS_DIR=\"$HOME/D\"", "DOCUMENTS", ""), "");
}

TEST(UserDirs, DocumentsFolderIsTheOneXdgUserDirReports) {
  if (!kelo_test::tool_present("xdg-user-dir")) GTEST_SKIP() << "xdg-user-dir is not installed";
  kelo_test::temp_tree tree;
  const kelo_test::scoped_env home("HOME", tree.root().c_str());
  const kelo_test::scoped_env config("XDG_CONFIG_HOME", nullptr);
  const kelo_test::scoped_env documents("XDG_DOCUMENTS_DIR", nullptr);
  struct oracle_case {
    const char* config_home;  // relative to the home folder; null: unset
    const char* file;         // the user-dirs.dirs text; null: no file
    const char* env;          // XDG_DOCUMENTS_DIR below the home folder; null: unset
  };
  const oracle_case cases[] = {
      {nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", nullptr},       // ~/.config
      {"cfg", "XDG_DESKTOP_DIR=\"$HOME/D\"\nXDG_DOCUMENTS_DIR=\"${HOME}/My Files\"\n", nullptr},
      {"cfg", "XDG_DOCUMENTS_DIR=\"$HOME/from file\"\n", "from env"},     // the file wins
      {"cfg", nullptr, "from env"},                                       // no file: the environment
      {"cfg", "XDG_MUSIC_DIR=\"$HOME/M\"\n", "env only"},                 // the file does not say
  };
  for (const oracle_case& c : cases) {
    const std::string folder = tree.at(c.config_home ? c.config_home : ".config");
    if (c.config_home)
      setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::remove((folder + "/user-dirs.dirs").c_str());
    if (c.file) tree.file((c.config_home ? c.config_home : std::string(".config")) + "/user-dirs.dirs", c.file);
    if (c.env)
      setenv("XDG_DOCUMENTS_DIR", tree.at(c.env).c_str(), 1);
    else
      unsetenv("XDG_DOCUMENTS_DIR");
    const kelo_test::tool_result reported = kelo_test::run_tool("xdg-user-dir DOCUMENTS", false);
    ASSERT_EQ(reported.status, 0);
    std::string expected = reported.output;
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    const Kelo::pathname got = Kelo::pathname::get_special_folder(Kelo::shell_folder::personal);
    EXPECT_EQ(utf8(got), expected + "/") << (c.file ? c.file : "(no file)");
    EXPECT_TRUE(got.is_directory());  // made when missing
  }
  // Nothing set anywhere: the usual folder in the home folder (where the
  // desktop's tool would give the home folder itself).
  unsetenv("XDG_DOCUMENTS_DIR");
  std::remove(tree.at("cfg/user-dirs.dirs").c_str());
  EXPECT_EQ(utf8(Kelo::pathname::get_special_folder(Kelo::shell_folder::personal)), tree.at("Documents") + "/");
}

}  // namespace

}  // namespace user_dirs_test

/*
 * Checks the search for an installed game step by step: reading library paths from VDF text,
 * picking the library that holds the executable, combining both for a given Steam root, and
 * finding that root under the home directory. The parser cases work on plain strings, while the
 * other tests create real folders and compare the resulting paths as strings. Several tests add
 * folders between checks, so the order of their statements matters.
 */
#include "steam/installation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace quorvane::steam {
namespace {

using Strings = std::vector<std::string>;
using testing::TempDir;

constexpr const char* kGameFolder = "steamapps/common/Football Manager 26";

// GoogleTest takes name as the test's suffix, so it must be unique and hold only letters and
// digits. The order of the paths in expected counts too.
struct ParseCase {
  const char* name;
  std::string vdf;
  Strings expected;
};

class ParseLibraryFolders : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLibraryFolders, FindsThePaths) {
  EXPECT_EQ(parse_library_folders(GetParam().vdf), GetParam().expected);
}

// A key with no value on its own line takes the first quoted string of the next non-blank line.
// When that line is "path" "/one", the string taken is path, and the line is then read for its own
// key as well, which adds /one. When that line is an opening brace, the key gets nothing and the
// search does not go on to the label line. Duplicates are compared exactly, so /a and /A both
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLibraryFolders,
    ::testing::Values(
        ParseCase{"SteamsOwnLayout",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/ann/.local/share/Steam\"\n"
                  "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"2252570\"\t\t\"1234\"\n\t\t}\n\t}\n"
                  "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/SteamLibrary\"\n\t}\n}\n",
                  {"/home/ann/.local/share/Steam", "/mnt/games/SteamLibrary"}},
        ParseCase{"DoubledBackslashesBecomeOne",
                  "\t\t\"path\"\t\t\"D:\\\\Games\\\\SteamLibrary\"\n",
                  {"D:\\Games\\SteamLibrary"}},
        ParseCase{"KeyInAnyLetterCase", "\"PATH\" \"/a\"\n\"Path\" \"/b\"\n\"pAtH\"\t\"/c\"", {"/a", "/b", "/c"}},
        ParseCase{"ValueOnTheNextNonBlankLine", "\"path\"\n\n   \t\n\t\"/next/line\"\n\"path\" \"/b\"\n",
                  {"/next/line", "/b"}},
        ParseCase{"NextLineWithoutQuotesGivesNothingAndTheParseGoesOn",
                  "\"path\"\n{\n\"label\" \"/not/a/path/line\"\n\"path\" \"/b\"\n", {"/b"}},
        ParseCase{"ALineThatSuppliedAValueIsStillReadForItsOwnKey",
                  "\"path\"\n\"path\" \"/one\"\n", {"path", "/one"}},
        ParseCase{"DuplicatesAndEmptyValuesAreDropped",
                  "\"path\" \"/a\"\n\"path\" \"\"\n\"path\" \"/a\"\n\"path\" \"/A\"\n", {"/a", "/A"}},
        ParseCase{"LongerKeysEndingInPathAreNotTheKey",
                  "\"contentpath\" \"/x\"\n\"path_extra\" \"/y\"\n", {}},
        ParseCase{"CarriageReturnsBelongToTheLineEnd", "\"path\" \"/a\"\r\n\"path\"\r\n\"/b\"\r\n", {"/a", "/b"}},
        ParseCase{"UnclosedQuoteGivesNothing", "\"path\" \"/never/closed\n", {}},
        ParseCase{"EmptyText", "", {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A library root with the game's executable in place.
void install_game(const TempDir& dir, const std::string& library) {
  dir.write(std::filesystem::path(library) / kGameFolder / "fm.exe", "MZ");
}

// The folder first is never created, so a missing library has to be passed over. Both second and
// third hold the game, so the list order decides.
TEST(FindGameInLibraries, TakesTheFirstLibraryThatHoldsTheGame) {
  TempDir dir;
  install_game(dir, "second");
  install_game(dir, "third");
  const auto root = dir.path().string();
  const auto found = find_game_in_libraries({root + "/first", root + "/second", root + "/third"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->install_dir, root + "/second/" + kGameFolder);
  EXPECT_EQ(found->exe_path, root + "/second/" + kGameFolder + "/fm.exe");
}

TEST(FindGameInLibraries, TrailingSeparatorsAreRemovedBeforeJoining) {
  TempDir dir;
  install_game(dir, "lib");
  const auto root = dir.path().string();
  // On Linux a backslash is an ordinary file name character, so one left in place would name a
  // different folder. The last suffix mixes both kinds, so the whole run has to go.
  for (const std::string suffix : {"/", "//", "\\", "/\\/"}) {
    const auto found = find_game_in_libraries({root + "/lib" + suffix});
    ASSERT_TRUE(found) << suffix;
    EXPECT_EQ(found->exe_path, root + "/lib/" + kGameFolder + "/fm.exe") << suffix;
  }
}

TEST(FindGameInLibraries, NothingWhenNoLibraryHoldsTheGame) {
  TempDir dir;
  // The game folder exists but fm.exe does not, so the folder alone must not count.
  dir.write(std::filesystem::path("lib") / kGameFolder / "other.exe", "");
  EXPECT_EQ(find_game_in_libraries({}), std::nullopt);
  EXPECT_EQ(find_game_in_libraries({dir.path().string() + "/lib", "/does/not/exist"}), std::nullopt);
}

TEST(DiscoverInstallation, LibrariesOfTheListComeBeforeTheSteamRoot) {
  TempDir dir;
  const auto root = dir.path().string();
  install_game(dir, "steam");
  install_game(dir, "library");
  dir.write("steam/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\"0\"\n{\n\"path\" \"" + root + "/steam\"\n}\n\"1\"\n{\n\"path\" \"" + root +
                "/library\"\n}\n}\n");
  // The list names the root first, so the root wins; listed twice, it is still searched once.
  auto found = discover_installation_at(root + "/steam");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->install_dir, root + "/steam/" + kGameFolder);

  // Both folders still hold the game, but the list no longer names the root. The library winning
  // shows that the root is tried after the listed entries.
  dir.write("steam/steamapps/libraryfolders.vdf", "\"path\" \"" + root + "/library\"\n");
  found = discover_installation_at(root + "/steam");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->install_dir, root + "/library/" + kGameFolder);
}

TEST(DiscoverInstallation, UnreadableListLeavesOnlyTheSteamRoot) {
  TempDir dir;
  const auto root = dir.path().string();
  install_game(dir, "library");
  // Not UTF-8: the list is ignored as a whole, including its valid entry.
  dir.write("steam/steamapps/libraryfolders.vdf", "\"path\" \"" + root + "/library\"\n\xff\xfe\n");
  EXPECT_EQ(discover_installation_at(root + "/steam"), std::nullopt);
  // The root held no game until now, hence the empty result above. An ignored list must not stop
  // the search of the root itself.
  install_game(dir, "steam");
  const auto found = discover_installation_at(root + "/steam");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->install_dir, root + "/steam/" + kGameFolder);
  EXPECT_EQ(discover_installation_at(root + "/missing"), std::nullopt);
}

// GoogleTest builds a new fixture object for each test, so each gets its own TempHome. The
// functions called here take no path, so home_ must exist before they run.
class SteamRootUnderHome : public ::testing::Test {
 protected:
  void make_folder(const std::string& relative) { std::filesystem::create_directories(home_.path() / relative); }
  std::string at_home(const std::string& relative) const { return (home_.path() / relative).string(); }

  testing::TempHome home_;
};

TEST_F(SteamRootUnderHome, FirstExistingRootWins) {
  EXPECT_EQ(find_steam_root(), std::nullopt);
  // Folders are added from the lowest priority to the highest, so each new one has to take over
  // from the one before.
  make_folder(".var/app/com.valvesoftware.Steam/.local/share/Steam");
  EXPECT_EQ(find_steam_root(), at_home(".var/app/com.valvesoftware.Steam/.local/share/Steam"));
  make_folder(".local/share/Steam");
  EXPECT_EQ(find_steam_root(), at_home(".local/share/Steam"));
  make_folder(".steam/steam");
  EXPECT_EQ(find_steam_root(), at_home(".steam/steam"));
}

TEST_F(SteamRootUnderHome, DiscoversTheGameThroughTheRootsLibraries) {
  EXPECT_EQ(discover_installation(), std::nullopt);
  home_.write(".local/share/Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + at_home("games") + "\"\n\t}\n}\n");
  // The list names games, but no executable is there yet, so a listed path alone is not enough.
  EXPECT_EQ(discover_installation(), std::nullopt);
  home_.write(std::string("games/") + kGameFolder + "/fm.exe", "MZ");
  const auto found = discover_installation();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->exe_path, at_home("games") + "/" + kGameFolder + "/fm.exe");
}

}  // namespace
}  // namespace quorvane::steam

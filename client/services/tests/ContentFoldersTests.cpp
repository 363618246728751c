/*
 * Tests for the directory scanner, the resource-path service and the content-folder helpers, run
 * against real folders built under the test work folder. TempTree makes a fresh folder and writes
 * files into it, ProgramTree fills it like a program folder with mixed-case scenes and avatars,
 * and Scan collects what one DirectoryScanner yields. All tests share the process-wide Settings
 * object, so each deletes or writes the keys it reads before calling the service. Tests that
 * change the working folder put the old one back. Expected paths are in internal form: backslash
 * separators, with names below the given folder text upper-cased.
 */
#include "client/services/DirectoryScanner.h"
#include "client/services/ResourcePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/base/AppVersion.h"
#include "client/base/Settings.h"
#include "client/services/tests/support/ServicesTestSupport.h"
#include "platform/paths/Paths.h"

namespace korvanth::client::test {

namespace fs = std::filesystem;

namespace {

// A fresh folder below the work folder, in internal form and on disk.
struct TempTree {
    // Path for std::filesystem calls.
    fs::path disk;
    // The same folder in the path module's form; every expected path is built from it.
    std::string internal;
    explicit TempTree(const std::string& name)
    {
        // Removing what an earlier run left keeps the expected scan lists exact, so each test
        // needs a tree name of its own.
        disk = WorkFolder() / name;
        fs::remove_all(disk);
        fs::create_directories(disk);
        internal = platform::paths::ToInternal(disk.string());
    }
    void File(const std::string& relative, const std::string& contents = "x") const
    {
        WriteAll(disk / relative, contents);
    }
};

// Pulls paths from one scanner until Next returns null, optionally recording whether each was a
// folder. It stops after 101 entries, so a scanner that keeps going (for instance through the
// folder link) ends the test instead of hanging it.
std::vector<std::string> Scan(const std::string& folder, const std::string& pattern, int flags,
                              std::vector<bool>* folders = nullptr)
{
    std::vector<std::string> paths;
    DirectoryScanner scanner(folder, pattern, flags);
    bool isFolder = false;
    while (const char* path = scanner.Next(&isFolder)) {
        paths.push_back(path);
        if (folders)
            folders->push_back(isFolder);
        if (paths.size() > 100)
            break;
    }
    return paths;
}

} // namespace

// Read from these expectations: flag value 1 descends into subfolders and value 2 leaves folders
// out of the results. The pattern matches regardless of case but needs the whole extension
// ("FOO.TNXB" is left out). Names starting with '.' are skipped, whether file or folder. Entries
// come in sorted order, with a folder's contents right after the folder itself.
TEST(DirectoryScanner, WalksDepthFirstWithUpperCasedNames)
{
    TempTree tree("scan");
    tree.File("a.tnx");
    tree.File("B.TNX");
    tree.File("x/e.Tnx");
    tree.File("x/notes.txt");
    tree.File("city.TNX");
    tree.File("CITY2.tnx");
    tree.File(".TNX");
    tree.File("FOO.TNXB");
    tree.File(".hidden/H.TNX");
    fs::create_directories(tree.disk / "z");
    fs::create_directory_symlink(tree.disk, tree.disk / "z" / "loop");  // a folder link back to the top
    // Prefix of the expected paths; the part passed in keeps its case, as the "z\\LOOP" and
    // "x\\E.TNX" results show.
    const std::string t = tree.internal + "\\";

    std::vector<bool> folders;
    // Flags 3: files from every level and no folder entries, so all five flags read false.
    EXPECT_EQ(Scan(tree.internal, "*.tnx", 3, &folders),
              (std::vector<std::string>{t + "A.TNX", t + "B.TNX", t + "CITY.TNX", t + "CITY2.TNX", t + "X\\E.TNX"}));
    EXPECT_EQ(folders, (std::vector<bool>(5, false)));

    folders.clear();
    // Flags 1: folder entries X and Z appear too, each before its own contents. The link below Z
    // is not listed, because its name does not match "*.TNX".
    EXPECT_EQ(Scan(tree.internal, "*.TNX", 1, &folders),
              (std::vector<std::string>{t + "A.TNX", t + "B.TNX", t + "CITY.TNX", t + "CITY2.TNX", t + "X",
                                        t + "X\\E.TNX", t + "Z"}));
    EXPECT_EQ(folders, (std::vector<bool>{false, false, false, false, true, false, true}));

    // Flags 0: top level only, with its folders listed.
    EXPECT_EQ(Scan(tree.internal, "*.tnx", 0), (std::vector<std::string>{t + "A.TNX", t + "B.TNX", t + "CITY.TNX",
                                                                           t + "CITY2.TNX", t + "X", t + "Z"}));
    // Flags 2 with a trailing separator: the six top-level files minus ".TNX", with no folders.
    EXPECT_EQ(Scan(tree.internal + "\\", "*.*", 2).size(), 5u) << "every file of the top folder but the hidden one";
    // The link is reported under flags 3, which leave folders out, so it comes back as a plain
    // entry and is not descended into.
    EXPECT_EQ(Scan(tree.internal + "\\z", "*.*", 3), (std::vector<std::string>{t + "z\\LOOP"}))
        << "a link to a folder is not followed";
    EXPECT_EQ(Scan(tree.internal + "\\x", "*.*", 3), (std::vector<std::string>{t + "x\\E.TNX", t + "x\\NOTES.TXT"}));
    // A folder that does not exist yields no entries rather than an error.
    EXPECT_TRUE(Scan(tree.internal + "\\missing", "*.*", 3).empty());

    // Upper-cased paths from the scanner open through the path module.
    EXPECT_TRUE(platform::paths::FileExists(t + "X\\E.TNX"));
}

TEST(DirectoryScanner, EmptyFolderTextSearchesWorkingFolder)
{
    TempTree tree("scan-here");
    tree.File("Here.tnx");
    const std::string previous = platform::paths::GetWorkingFolder();
    ASSERT_TRUE(platform::paths::SetWorkingFolder(tree.internal));
    const std::vector<std::string> found = Scan("", "*.tnx", 3);
    // The old folder is restored before the assertions below, so a failing ASSERT_EQ cannot leave
    // later tests running in the temporary folder.
    platform::paths::SetWorkingFolder(previous);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(platform::paths::GetFileNamePart(found[0]), "HERE.TNX");
    // Paths found through an empty folder text start with "./".
    EXPECT_EQ(found[0].rfind("./", 0), 0u);
}

namespace {

// A program folder with scenes and avatars in mixed case.
struct ProgramTree : TempTree {
    // "Scenes/zoo" and "scenes/Beach" are separate folders on a case-sensitive disk. The service
    // is expected to settle on "scenes", whose first scene is BEACH\BEACH.TNX. Only avatar folders
    // starting with "01_" take part in the rotation and the catalogue.
    explicit ProgramTree(const std::string& name) : TempTree(name)
    {
        File("Korvanth");
        File("Scenes/zoo/Zoo.TNX");
        File("scenes/Beach/beach.tnx");
        File("scenes/Beach/beach.spn");
        File("avatars/AARON/aaron.tnx");                      // no "01_": never rotated
        File("avatars/01_bob/01_Bob.tnx");
        File("avatars/01_bob/desc.txt", "Bob the builder\r\nsecond line\n");
        File("avatars/01_Cid/01_cid.TNX");                    // no desc.txt
        File("avatars/01_dee/01_dee.tnx");
        File("avatars/01_dee/DESC.TXT", "Bob the builder\n");  // same description as Bob
        File("avatars/01_eve/01_eve.tnx");                    // no desc.txt either
        File("avatars/01_fay/01_fay.tnx");
        File("avatars/01_fay/desc.txt", std::string(300, 'f') + "\n");
    }
    std::string Avatar(const std::string& tail) const { return internal + "\\avatars\\" + tail; }
};

} // namespace

TEST(ResourcePaths, FindsFoldersAndFirstContentInSortedOrder)
{
    ProgramTree tree("program");
    // The argument is the program's own path; its folder becomes the program folder.
    ResourcePaths paths((tree.disk / "Korvanth").string());
    EXPECT_EQ(paths.GetProgramFolder(), tree.internal);
    // One separator style in every path the service gives.
    EXPECT_EQ(paths.GetScenesFolder(), tree.internal + "\\scenes");
    EXPECT_EQ(paths.GetAvatarsFolder(), tree.internal + "\\avatars");
    EXPECT_EQ(paths.GetDefaultScene(), tree.internal + "\\scenes\\BEACH\\BEACH.TNX");
    EXPECT_TRUE(platform::paths::FileExists(paths.GetDefaultScene()));

    // The program folder of a relative or bare program path.
    const std::string previous = platform::paths::GetWorkingFolder();
    ASSERT_TRUE(platform::paths::SetWorkingFolder(platform::paths::ToInternal(WorkFolder().string())));
    // Relative program paths resolve against the working folder, and a bare name gives the working
    // folder itself.
    EXPECT_EQ(ResourcePaths("program/Korvanth").GetDefaultScene(), paths.GetDefaultScene());
    EXPECT_EQ(ResourcePaths("./program/Korvanth").GetProgramFolder(), tree.internal);
    EXPECT_EQ(ResourcePaths("./Korvanth").GetProgramFolder(), platform::paths::GetWorkingFolder());
    EXPECT_EQ(ResourcePaths("Korvanth").GetProgramFolder(), platform::paths::GetWorkingFolder());
    platform::paths::SetWorkingFolder(previous);

    Settings::Instance().DeleteKey(SETTINGS_CHAT, "scene");
    // A missing scene key reads as "nothing".
    EXPECT_STREQ(paths.GetSceneSetting(), "nothing");
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", "zoo");
    EXPECT_STREQ(paths.GetSceneSetting(), "zoo");
    const std::string longScene = tree.internal + "\\scenes\\" + std::string(200, 'L') + "\\L.TNX";
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", longScene.c_str());
    // A 200-character folder name comes back in full from the stored setting.
    EXPECT_EQ(paths.GetSceneSetting(), longScene) << "a long scene path is kept whole";

    // Without a display (these tests create no application object).
    int width = -5, height = -5;
    // With no display, the calls report -1 and false and leave the outputs untouched (width stays
    // -5), whether or not a pointer is null.
    EXPECT_EQ(paths.GetDesktopBitsPerPixel(), -1);
    EXPECT_FALSE(paths.GetDesktopSize(&width, &height));
    EXPECT_FALSE(paths.GetDesktopSize(nullptr, &height));
    EXPECT_EQ(width, -5);
}

// With no "01_" folders, the first avatar in sorted upper-case order is used: AMY before ZED. The
// second call gives the same file, and the choice is stored under the buddy's key.
TEST(ResourcePaths, WithoutFirstAvatarsTheFirstAvatarFoundIsUsed)
{
    TempTree tree("plain-avatars");
    tree.File("avatars/Zed/zed.tnx");
    tree.File("avatars/amy/Amy.TNX");
    Settings::Instance().DeleteKey(SETTINGS_BUDDY_AVATAR_FILES, "joe@example.org");
    ResourcePaths paths((tree.disk / "Korvanth").string());
    const std::string amy = tree.internal + "\\avatars\\AMY\\AMY.TNX";
    EXPECT_EQ(paths.GetBuddyAvatarFile("joe@example.org"), amy);
    EXPECT_EQ(paths.GetBuddyAvatarFile("joe@example.org"), amy);
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_BUDDY_AVATAR_FILES, "joe@example.org"), amy);
}

TEST(ResourcePaths, EmptyContentFoldersLeaveDefaultsEmpty)
{
    TempTree tree("bare");
    ResourcePaths paths((tree.disk / "Korvanth").string());
    EXPECT_EQ(paths.GetDefaultScene(), "");
    Settings::Instance().DeleteKey(SETTINGS_BUDDY_AVATAR_FILES, "lonely@example.org");
    EXPECT_EQ(paths.GetBuddyAvatarFile("lonely@example.org"), "");

    CapturedLog log;
    Settings::Instance().DeleteKey(SETTINGS_CHAT, "avatar");
    // With no matching file, FindFileSetting logs the error line and stores and returns "nothing".
    EXPECT_EQ(FindFileSetting(paths.GetAvatarsFolder(), "avatar", "*.tnx"), "nothing");
    EXPECT_EQ(log.Text(), "Error! Cant find *.tnx file(s)!\n");
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "avatar"), "nothing");
}

// A missing key is filled with the first scene found and written back to Settings. A key that is
// already present is returned as stored, even when no such file exists.
TEST(ResourcePaths, FindFileSettingFillsMissingKey)
{
    ProgramTree tree("program-setting");
    ResourcePaths paths((tree.disk / "Korvanth").string());
    Settings::Instance().DeleteKey(SETTINGS_CHAT, "scene");
    const std::string first = FindFileSetting(paths.GetScenesFolder(), "scene", "*.tnx");
    EXPECT_EQ(first, paths.GetDefaultScene());
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "scene"), first);
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", "mine.tnx");
    EXPECT_EQ(FindFileSetting(paths.GetScenesFolder(), "scene", "*.tnx"), "mine.tnx");
}

// Each read below must turn "\\scenes/\\" and "\\avatars/\\" into single backslashes and name a
// file that exists.
TEST(ResourcePaths, ContentPathsStoredWithMixedSeparatorsAreReadInOneStyle)
{
    // A settings file of an earlier version: the folder texts ended in '/'
    // and the names followed after a '\'.
    ProgramTree tree("program-mixed");
    ResourcePaths paths((tree.disk / "Korvanth").string());
    Settings& settings = Settings::Instance();
    const std::string scene = tree.internal + "\\scenes\\BEACH\\BEACH.TNX";
    const std::string bob = tree.Avatar("01_BOB\\01_BOB.TNX");
    settings.WriteString(SETTINGS_CHAT, "scene", (tree.internal + "\\scenes/\\BEACH\\BEACH.TNX").c_str());
    settings.WriteString(SETTINGS_CHAT, "avatar", (tree.internal + "\\avatars/\\01_BOB\\01_BOB.TNX").c_str());
    settings.WriteString(SETTINGS_BUDDY_AVATAR_FILES, "old@example.org",
                         (tree.internal + "\\avatars/\\01_BOB\\01_BOB.TNX").c_str());

    const std::pair<std::string, std::string> read[] = {
        {"the scene setting", paths.GetSceneSetting()},
        {"the scene setting where it may be filled in", FindFileSetting(paths.GetScenesFolder(), "scene", "*.tnx")},
        {"the avatar setting", paths.GetAvatarSetting()},
        {"the avatar setting where it may be filled in", FindFileSetting(paths.GetAvatarsFolder(), "avatar", "*.tnx")},
        {"a buddy's stored avatar", paths.GetBuddyAvatarFile("old@example.org")},
    };
    const std::string expected[] = {scene, scene, bob, bob, bob};
    for (std::size_t i = 0; i < std::size(read); ++i) {
        EXPECT_EQ(read[i].second, expected[i]) << read[i].first;
        EXPECT_TRUE(platform::paths::FileExists(read[i].second)) << read[i].first;
    }
    // Removes the mixed-form values so later tests that share Settings do not read them.
    settings.DeleteKey(SETTINGS_CHAT, "scene");
    settings.DeleteKey(SETTINGS_CHAT, "avatar");
}

TEST(ResourcePaths, BuddyAvatarsRotateOverFirstAvatarsAndAreKept)
{
    ProgramTree tree("program-rotation");
    const std::string buddies[] = {"ann@example.org", "ben@example.org", "cat@example.org", "dan@example.org",
                                   "eli@example.org", "fox@example.org", "gus@example.org"};
    for (const std::string& jid : buddies)
        Settings::Instance().DeleteKey(SETTINGS_BUDDY_AVATAR_FILES, jid.c_str());

    const std::string bob = tree.Avatar("01_BOB\\01_BOB.TNX"), cid = tree.Avatar("01_CID\\01_CID.TNX"),
                      dee = tree.Avatar("01_DEE\\01_DEE.TNX"), eve = tree.Avatar("01_EVE\\01_EVE.TNX"),
                      fay = tree.Avatar("01_FAY\\01_FAY.TNX");
    {
        ResourcePaths paths((tree.disk / "Korvanth").string());
        // The first-avatar folders in sorted order are BOB, CID, DEE, EVE and FAY. The fifth is
        // handed out twice before the rotation returns to the first, so seven new buddies get bob,
        // cid, dee, eve, fay, fay, bob.
        const std::string expected[] = {bob, cid, dee, eve, fay, fay, bob};
        for (std::size_t i = 0; i < std::size(buddies); ++i)
            EXPECT_EQ(paths.GetBuddyAvatarFile(buddies[i]), expected[i]) << buddies[i];
        EXPECT_EQ(paths.GetBuddyAvatarFile("ann@example.org"), bob) << "a stored choice is kept";
    }

    // A later run: stored choices come back, and the rotation starts over
    // for new buddies.
    Settings::Instance().WriteString(SETTINGS_BUDDY_AVATAR_FILES, "ben@example.org", "custom.tnx");
    // A new service keeps stored choices and takes any stored text as is ("custom.tnx"). Its
    // rotation starts again at the first avatar, which is why the new buddy gets bob.
    ResourcePaths again((tree.disk / "Korvanth").string());
    EXPECT_EQ(again.GetBuddyAvatarFile("cat@example.org"), dee);
    EXPECT_EQ(again.GetBuddyAvatarFile("ben@example.org"), "custom.tnx");
    Settings::Instance().DeleteKey(SETTINGS_BUDDY_AVATAR_FILES, "hal@example.org");
    EXPECT_EQ(again.GetBuddyAvatarFile("hal@example.org"), bob);

    // JIDs that cannot be keys of the settings file still get an avatar,
    // which is not stored: asking again moves the rotation on.
    const std::string unsafe[] = {"eve=admin@example.org", "[Chat]", ";x@example.org", "a\nb@example.org"};
    // The rotation goes on from bob. Since nothing is stored for these JIDs, repeating the first
    // one gives the following entries: fay (second time), then bob.
    const std::string next[] = {cid, dee, eve, fay};
    for (std::size_t i = 0; i < std::size(unsafe); ++i) {
        EXPECT_EQ(again.GetBuddyAvatarFile(unsafe[i]), next[i]) << unsafe[i];
        EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_BUDDY_AVATAR_FILES, unsafe[i].c_str()), "nothing");
    }
    EXPECT_EQ(again.GetBuddyAvatarFile("eve=admin@example.org"), fay);
    EXPECT_EQ(again.GetBuddyAvatarFile("eve=admin@example.org"), bob);
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_BUDDY_AVATAR_FILES, "ann@example.org"), bob);
}

TEST(AvatarCatalogue, DescriptionsOrNumberedNames)
{
    ProgramTree tree("program-catalogue");
    // Only "01_" folders are listed. A description is the first line of desc.txt, with its CR/LF
    // removed and cut to 259 characters. Folders without one get "-?N?-" names, numbered in folder
    // order among themselves. Of two equal descriptions, the later folder's path is kept.
    const AvatarCatalogue catalogue = BuildAvatarCatalogue(tree.internal + "\\avatars");
    const AvatarCatalogue expected = {
        {"Bob the builder", tree.Avatar("01_DEE\\01_DEE.TNX")},  // the later one of two equal descriptions
        {"-?0?-", tree.Avatar("01_CID\\01_CID.TNX")},
        {"-?1?-", tree.Avatar("01_EVE\\01_EVE.TNX")},
        {std::string(259, 'f'), tree.Avatar("01_FAY\\01_FAY.TNX")},
    };
    EXPECT_EQ(catalogue, expected);

    TempTree bare("no-avatars");
    // A missing avatars folder gives an empty catalogue.
    EXPECT_TRUE(BuildAvatarCatalogue(bare.internal + "\\avatars").empty());
}

TEST(ContentFolders, WorkingFolderAndNameParts)
{
    TempTree tree("folders");
    tree.File("sub/scene.tnx");
    const std::string previous = platform::paths::GetWorkingFolder();
    // An empty path fails. A name with no folder part succeeds without changing the working
    // folder.
    EXPECT_FALSE(SetWorkingFolderFor(""));
    EXPECT_TRUE(SetWorkingFolderFor("scene.tnx")) << "a bare name keeps the working folder";
    EXPECT_EQ(platform::paths::GetWorkingFolder(), previous);
    // Upper-cased folder text still reaches the lower-case "sub" folder on disk. A folder that
    // does not exist fails.
    EXPECT_TRUE(SetWorkingFolderFor(tree.internal + "\\SUB\\SCENE.TNX"));
    EXPECT_EQ(platform::paths::GetWorkingFolder(), tree.internal + "\\sub");
    EXPECT_FALSE(SetWorkingFolderFor(tree.internal + "\\gone\\x.tnx"));
    platform::paths::SetWorkingFolder(previous);

    // The split is at the last separator of either kind. The folder part keeps a '/' that comes
    // before that separator, and a bare name has an empty folder part.
    EXPECT_EQ(GetFileNamePart("P\\scenes/\\CITY\\CITY.TNX"), "CITY.TNX");
    EXPECT_EQ(GetFileNamePart("plain.wav"), "plain.wav");
    EXPECT_EQ(GetFolderPart("P\\scenes/\\CITY.TNX"), "P\\scenes/");
    EXPECT_EQ(GetFolderPart("plain.wav"), "");
    EXPECT_EQ(GetWindowTitle(), "Korvanth - " + GetVersionText());
}

} // namespace korvanth::client::test

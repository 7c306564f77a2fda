#include "engine/core/FilePaths.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace engine;
using enginetest::TempFolder;

TEST(FilePaths, FileExtensionIsTheTextAfterTheLastDotOfTheLastComponent)
{
    const struct {
        const wchar_t* path;
        const wchar_t* extension;
    } cases[] = {
        {L"assets.vca", L"vca"},     {L"a/b.tar.gz", L"gz"},   {L"ARCHIVE.ZIP", L"ZIP"},
        {L"assets", L""},            {L"a.d/assets", L""},     {L"a.d\\assets", L""},
        {L"name.", L""},             {L".hidden", L"hidden"},  {L"", L""},
        {L"./assets", L""},          {L"dir\\x.pk3", L"pk3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(getFileExtension(c.path)), toUtf8(c.extension, static_cast<u32>(wcslen(c.extension)))) << "extension of " << toUtf8(c.path);
}

TEST(FilePaths, JoiningANameToABaseResolvesDotSegments)
{
    const struct {
        const wchar_t* base;
        const wchar_t* name;
        const wchar_t* joined;
    } cases[] = {
        // Names that start with "../" climb from the base's folder.
        {L"scenes/menus/A.vscn", L"../x.png", L"scenes/x.png"},
        {L"scenes/menus/A.vscn", L"../../x.png", L"x.png"},
        {L"scenes/A.vscn", L"../../x.png", L"x.png"},
        {L"scenes/A.vscn", L"./x.png", L"scenes/x.png"},
        // Dot segments in the middle of a name.
        {L"scenes/A.vscn", L"images/../x.png", L"scenes/x.png"},
        {L"scenes/A.vscn", L"images/./x.png", L"scenes/images/x.png"},
        {L"scenes/menus/A.vscn", L"a/b/../../../x.png", L"scenes/x.png"},
        {L"scenes\\menus\\A.vscn", L"..\\img\\x.png", L"scenes/img/x.png"},
        {L"../assets/scenes/A.vscn", L"../x.png", L"../assets/x.png"},
        {L"../A.vscn", L"../x.png", L"../../x.png"},
        {L"/data/scenes/A.vscn", L"../../../x.png", L"/x.png"},
        {L"C:/scenes/A.vscn", L"../x.png", L"C:/x.png"},
        {L"scenes/A.vscn", L"x.png", L"scenes/x.png"},
        // Unchanged: no folder in the base, an empty base, an absolute name.
        {L"A.vscn", L"x.png", L"x.png"},
        {L"A.vscn", L"../x.png", L"../x.png"},
        {L"", L"x/../y.png", L"x/../y.png"},
        {L"scenes/A.vscn", L"C:/x.png", L"C:/x.png"},
        {L"scenes/A.vscn", L"//server/x.png", L"//server/x.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(joinRelativePath(c.base, c.name)), toUtf8(c.joined, static_cast<u32>(wcslen(c.joined))))
            << "joining " << toUtf8(c.name) << " to " << toUtf8(c.base);
}

TEST(FilePaths, AbsolutePathResolvesAgainstTheWorkingFolder)
{
    TempFolder temp;
    enginetest::writeBytes(temp / "sub/file.txt", "x");
    enginetest::WorkingFolderScope scope(temp.folder());
    const core::stringw working = getWorkingFolder();
    ASSERT_GT(working.size(), 0u) << "the working folder is known";

    core::stringw absolute = getAbsolutePath(L"sub/./extra/../file.txt");
    absolute.replace(L'\\', L'/');
    core::stringw expected = working + L"/sub/file.txt";
    expected.replace(L'\\', L'/');
    EXPECT_EQ(absolute, expected) << "the relative path is resolved below the working folder without dot segments";
    EXPECT_TRUE(diskEntryExists(getAbsolutePath(L"sub"))) << "the absolute folder exists";
    EXPECT_TRUE(isEnterableFolder(getAbsolutePath(L"sub"))) << "the absolute path names the folder";
    EXPECT_FALSE(isEnterableFolder(getAbsolutePath(L"sub/file.txt"))) << "a file is no folder";
}

TEST(FilePaths, DiskCallsTakeBackslashesAndRefuseWildcardsAndZeros)
{
    TempFolder temp;
    enginetest::writeBytes(temp / "sub/file.txt", "x");
    EXPECT_TRUE(diskEntryExists(temp.folder() + L"\\sub\\file.txt")) << "a backslash separates folders";
    EXPECT_FALSE(diskEntryExists(temp.folder() + L"/sub/*")) << "a wildcard matches nothing";
    core::stringw withZero = temp.folder() + L"/sub";
    withZero.append(L'\0');
    withZero += L"/nothing";
    EXPECT_FALSE(diskEntryExists(withZero)) << "a name with a zero character does not reach the system";

    EXPECT_TRUE(renameDiskFile(temp.file("sub/file.txt"), temp.file("sub/moved.txt"))) << "rename succeeds";
    EXPECT_TRUE(diskEntryExists(temp.file("sub/moved.txt"))) << "the file has its new name";
    EXPECT_TRUE(removeDiskFile(temp.file("sub/moved.txt"))) << "remove succeeds";
    EXPECT_FALSE(removeDiskFile(temp.file("sub/moved.txt"))) << "removing a missing file fails";
    EXPECT_TRUE(makeFolder(temp.file("made"))) << "a new folder is made";
    EXPECT_TRUE(makeFolder(temp.file("made"))) << "an existing folder is fine";
}

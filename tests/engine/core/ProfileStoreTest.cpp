/*
 * Exercises the profile store end to end: texts are scrambled and read back in memory, and profile
 * files are written, damaged, reloaded and compared as raw bytes. A test typically fills one
 * store, saves it into a temporary folder and loads the result with a second store, so that what
 * the second one knows can have come from the disk alone. The fixture supplies the folder and the
 * file system that its stores share, while the free functions move bytes around the store, so
 * files can be checked or broken without its help. Log output is captured around loads and saves,
 * because a damaged file or a failed save must also leave a message. The order of saves matters in
 * many tests, since a save over an existing file turns that file into the backup.
 */
#include "engine/core/ProfileStore.h"

#include "engine/core/DurableFile.h"
#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlWriter.h"

#include "support/FailingWriteFile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

using namespace engine;
using enginetest::FailingWriteFile;
using enginetest::LogCapture;

namespace {

// Sixteen characters, the same length as the wrong key used further down, so that case differs in
// the characters of the key and not in its length.
const char* const kKey = "Test-Key-16chars";

// A fresh folder with "user" and "common" subfolders, removed afterwards.
class TempFolder {
public:
    // The random number in the name keeps test processes that run at the same time out of each
    // other's folders. create_directories also makes the parent, so the first call creates the
    // root as well as "user".
    TempFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("engine_profiles_" + std::to_string(random()));
        std::filesystem::create_directories(path / "user");
        std::filesystem::create_directories(path / "common");
    }
    // The overload with an error code is used because an exception that leaves a destructor ends
    // the program. A folder that cannot be removed is left behind without failing the test.
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    static core::stringw wide(const std::filesystem::path& p) { return core::stringw(p.wstring().c_str()); }

    std::filesystem::path path;
};

// A file that cannot be opened and an empty file both give an empty string. Callers that need to
// tell them apart, or that compare two files which could both be absent, first assert that the
// bytes are not empty.
std::string readDisk(const std::filesystem::path& path)
{
    RefPtr<ReadFile> file(openReadFile(TempFolder::wide(path)));
    if (!file)
        return std::string();
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    // The first byte's address is taken only if there is one. The string is then cut to the count
    // that was really read, so a short read shows up as a size difference and not as trailing
    // zeros.
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(file->read(&bytes[0], static_cast<u32>(bytes.size()))));
    return bytes;
}

// The ASSERT macros return from the function they stand in, which is why this one returns void. A
// failure here is recorded, but the calling test continues.
void writeDisk(const std::filesystem::path& path, const std::string& bytes)
{
    RefPtr<WriteFile> file(openWriteFile(TempFolder::wide(path), false));
    ASSERT_TRUE(file) << "the file can be created";
    ASSERT_EQ(file->write(bytes.data(), static_cast<u32>(bytes.size())), static_cast<s32>(bytes.size()))
        << "every byte is written";
}

std::string readAll(IReadFile* file)
{
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    // The files passed in have just been written, so their position is at the end; without the
    // seek nothing would be read.
    file->seek(0);
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(file->read(&bytes[0], static_cast<u32>(bytes.size()))));
    return bytes;
}

std::string scramble(const ProfileStore& store, const std::string& plain)
{
    // The memory file takes a pointer to writable bytes, hence the copy of the const text. The
    // string keeps ownership of the buffer and is declared first, so it is destroyed after the
    // file that points into it.
    std::string source = plain;
    RefPtr<MemoryFile> in(new MemoryFile(source.empty() ? nullptr : &source[0], static_cast<s32>(source.size()),
                                         L"plain", false));
    RefPtr<ChunkedMemoryFile> out(new ChunkedMemoryFile(L"scrambled", 1024));
    EXPECT_TRUE(store.writeScrambled(in.get(), out.get())) << "scrambling into memory succeeds";
    return readAll(out.get());
}

// What reading gives back, and whether the checksum matched.
std::string unscramble(ProfileStore& store, const std::string& stored, bool plain, bool& crcValid)
{
    // With plain set to true the bytes come back as they are stored; with false they are
    // unscrambled and the checksum is cut off. As in scramble, the local copy must outlive the
    // memory file.
    std::string source = stored;
    RefPtr<MemoryFile> in(new MemoryFile(source.empty() ? nullptr : &source[0], static_cast<s32>(source.size()),
                                         L"stored", false));
    RefPtr<ChunkedMemoryFile> text(store.readScrambled(in.get(), plain));
    EXPECT_TRUE(text) << "reading into memory succeeds";
    // The store keeps the checksum result as state of its own, so it is fetched right after the
    // read it belongs to, before another read can replace it.
    crcValid = store.isCrcValid();
    return text ? readAll(text.get()) : std::string();
}

// Puts the last four bytes together with the lowest first: 26 39 F4 CB gives 0xCBF43926. The casts
// to u8 stop a byte of 0x80 or more from being sign-extended over the higher bits. At least four
// bytes are required, as the unsigned subtraction would wrap on a shorter string.
u32 storedCrc(const std::string& bytes)
{
    const size_t at = bytes.size() - 4;
    return static_cast<u32>(static_cast<u8>(bytes[at])) | static_cast<u32>(static_cast<u8>(bytes[at + 1])) << 8 |
           static_cast<u32>(static_cast<u8>(bytes[at + 2])) << 16 |
           static_cast<u32>(static_cast<u8>(bytes[at + 3])) << 24;
}

// GoogleTest builds a new fixture object for each test, so no test sees files that another one
// left.
class ProfileStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        fileSystem.reset(new VirtualFileSystem);
        fileSystem->setUserFolder(TempFolder::wide(folder.path / "user"));
        fileSystem->setCommonFolder(TempFolder::wide(folder.path / "common"));
    }

    // An empty key selects the plain form, without scrambling or checksum. Stores made here share
    // one file system and therefore the same two files, which is how a second store reads what a
    // first one saved.
    RefPtr<ProfileStore> makeStore(const char* key) const
    {
        RefPtr<ProfileStore> store(new ProfileStore(fileSystem.get(), nullptr));
        store->setKey(key);
        return store;
    }

    // The content of the committed fixtures.
    static void fill(ProfileStore& store)
    {
        // Values, names and their order end up in the saved bytes, so a change here calls for new
        // fixture files. The second name carries the characters that XML has to escape, and it is
        // the second player that is made active, so a load that merely picked the first would be
        // noticed.
        Parameters* common = store.getCommonProfile();
        common->addBool("FullScreen", true);
        common->addInt("VideoDriver", 2);
        common->addFloat("SoundVolume", 0.75f);
        ASSERT_TRUE(store.addProfile(L"Ann"));
        ASSERT_TRUE(store.addProfile(L"Bj\u00f6rn <&> \"Q\""));
        Parameters* ann = store.getProfile(0);
        ann->addInt("MaxUnlockedLevelIndex", 3);
        ann->addString("Scores", "10;20;30");
        core::stringw levelName(L"Zo\u00eb ");
        // U+1F600 does not fit into 16 bits. In UTF-16 it is the pair D83D DE00, which makes this
        // name a test of surrogate handling in both writing and reading.
        appendCodePoint(levelName, 0x1F600);
        levelName.append(L" & Co");
        ann->addStringW("LevelName", levelName);
        store.getProfile(1)->addBool("SoundOn", false);
        ASSERT_TRUE(store.setActiveProfile(1));
        store.getGlobalProfile()->addInt("RunCount", 7);
    }

    // The user file and the global file have the same name and differ by folder alone, so the
    // tests give the two folders separate paths.
    std::filesystem::path userFile() const { return folder.path / "user" / "profile.dat"; }
    std::filesystem::path globalFile() const { return folder.path / "common" / "profile.dat"; }
    static std::filesystem::path fixture(const char* name)
    {
        // The macro has to be defined by the build as the path of the test data.
        return std::filesystem::path(ENGINE_TEST_DATA_DIR) / "profiles" / name;
    }

    // Declared before the file system, so the folder exists when SetUp passes its paths on and is
    // deleted after the fixture's reference to the file system has been released.
    TempFolder folder;
    RefPtr<VirtualFileSystem> fileSystem;
};

} // namespace

// ---------------------------------------------------------------------------
// The file format

TEST_F(ProfileStoreTest, ScramblesWithTheRepeatingKeyAndAppendsTheStandardCrc)
{
    // 0xCBF43926 is the well-known CRC-32 check value of the text "123456789". Finding it here
    // shows that the checksum is taken over the text before scrambling and that the four checksum
    // bytes are not XORed themselves.
    RefPtr<ProfileStore> keyed = makeStore("abc");
    const std::string stored = scramble(*keyed, "123456789");
    ASSERT_EQ(stored.size(), 13u) << "nine scrambled bytes and a 4-byte checksum";
    EXPECT_EQ(storedCrc(stored), 0xCBF43926u) << "the checksum is the standard CRC-32, little-endian";
    const char* const key = "abc";
    // The key starts again after three bytes: '1' (0x31) with 'a' (0x61) is stored as 0x50, and
    // '4' (0x34) at index 3 meets 'a' again and is stored as 0x55.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<char>(stored[i] ^ key[i % 3]), "123456789"[i])
            << "byte " << i << " is XORed with the key";

    RefPtr<ProfileStore> plain = makeStore("");
    EXPECT_EQ(scramble(*plain, "123456789"), "123456789") << "without a key the text is written unchanged";
}

TEST_F(ProfileStoreTest, ReadsBackEverySizeAroundTheBlockBoundaries)
{
    RefPtr<ProfileStore> store = makeStore(kKey);
    // The seed is fixed and the sequence of mt19937 is laid down by the C++ standard, so a failing
    // size fails again with the same bytes.
    std::mt19937 random(7);
    // The sizes move the 4-byte checksum around offset 4096 and its multiples. A text of 4091
    // bytes makes a file of 4095, one byte short of the boundary, while a text of 4095 bytes puts
    // the checksum at offsets 4095 to 4098, split across it. Size 0 leaves nothing but the
    // checksum.
    for (size_t size : {size_t(0), size_t(1), size_t(4091), size_t(4095), size_t(4096), size_t(4097), size_t(8192),
                        size_t(8197), size_t(20000)}) {
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(random());
        const std::string stored = scramble(*store, text);
        bool crcValid = false;
        EXPECT_EQ(unscramble(*store, stored, false, crcValid), text) << "a text of " << size << " bytes reads back";
        EXPECT_TRUE(crcValid) << "the checksum of a text of " << size << " bytes matches";

        std::string damaged = stored;
        // One flipped bit is enough, since CRC-32 detects any single-bit change. The empty text is
        // skipped because index 0 would then be a checksum byte and not a byte of the text.
        if (!text.empty()) {
            damaged[size / 2] ^= 0x10;
            unscramble(*store, damaged, false, crcValid);
            EXPECT_FALSE(crcValid) << "a changed byte in " << size << " bytes breaks the checksum";
        }
        // A plain read ignores the key even though the store has one, so the result still contains
        // the scrambled bytes and the four checksum bytes.
        EXPECT_EQ(unscramble(*store, stored, true, crcValid), stored) << "a plain read copies the file as it is";
    }
}

TEST_F(ProfileStoreTest, TakesAKeyedFileShorterThanItsChecksumAsDamaged)
{
    RefPtr<ProfileStore> store = makeStore(kKey);
    for (const std::string& stored : {std::string(), std::string("\x01"), std::string("\x01\x02\x03")}) {
        // Starts as the opposite of the expected result, so the false checked below must have come
        // from the store.
        bool crcValid = true;
        EXPECT_EQ(unscramble(*store, stored, false, crcValid), "")
            << "no text is read from " << stored.size() << " bytes";
        EXPECT_FALSE(crcValid) << "a file of " << stored.size() << " bytes has no valid checksum";
    }
    // The counterpart to the short files: exactly four bytes are a complete file with an empty
    // text, so the limit lies between three and four.
    bool crcValid = false;
    unscramble(*store, scramble(*store, ""), false, crcValid);
    EXPECT_TRUE(crcValid) << "four bytes hold the checksum of the empty text";
}

// ---------------------------------------------------------------------------
// Saving and loading

TEST_F(ProfileStoreTest, WritesThePlainFormWithoutAKey)
{
    RefPtr<ProfileStore> store = makeStore("");
    fill(*store);
    ASSERT_TRUE(store->saveUserProfiles()) << "the user file is saved";

    // The same store writes the expected document straight into memory. The inner block releases
    // the writer before the memory is read, so anything it does on release is part of the
    // comparison.
    RefPtr<ChunkedMemoryFile> expected(new ChunkedMemoryFile(L"expected", 4096));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(expected.get()));
        store->writeUserDocument(writer.get());
    }
    const std::string onDisk = readDisk(userFile());
    EXPECT_EQ(onDisk, readAll(expected.get())) << "the file is the writer's output, with no checksum";
    // FF FE is the byte-order mark of little-endian UTF-16, which makes each character of the
    // markup two bytes in the file.
    EXPECT_EQ(onDisk.substr(0, 2), "\xFF\xFE") << "the file starts with the byte-order mark";
}

TEST_F(ProfileStoreTest, SavedProfilesLoadBackWithAKey)
{
    {
        // The block ends the first store's life before the file is loaded. Two saves are needed: a
        // player's set goes into the user file together with the common set and the other players,
        // while the global set has a file of its own.
        RefPtr<ProfileStore> store = makeStore(kKey);
        fill(*store);
        ASSERT_TRUE(store->getProfile(0)->save()) << "saving a player saves the user file";
        ASSERT_TRUE(store->getGlobalProfile()->save()) << "saving the global set saves the global file";
    }
    const std::string stored = readDisk(userFile());
    ASSERT_GT(stored.size(), 4u);
    // The mark is XORed like any other text. With the first two key characters 'T' and 'e', FF FE
    // is stored as AB 9B.
    EXPECT_NE(stored.substr(0, 2), "\xFF\xFE") << "the stored text is scrambled";

    RefPtr<ProfileStore> store = makeStore(kKey);
    LogCapture log;
    ASSERT_TRUE(store->load());
    EXPECT_EQ(log.text(), "") << "a good file loads without a message";
    ASSERT_EQ(store->getProfileCount(), 2u) << "both players are read";
    EXPECT_EQ(store->getProfile(0)->getName(), core::stringw(L"Ann"));
    EXPECT_EQ(store->getProfile(1)->getName(), core::stringw(L"Bj\u00f6rn <&> \"Q\"")) << "names keep their characters";
    // Compares pointers: the active profile is the object in the list itself, not a copy with the
    // same name.
    EXPECT_EQ(store->getActiveProfile(), store->getProfile(1)) << "the active player is restored";
    EXPECT_EQ(store->getProfile(0)->getInt("MaxUnlockedLevelIndex"), 3);
    core::stringw levelName(L"Zo\u00eb ");
    appendCodePoint(levelName, 0x1F600);
    levelName.append(L" & Co");
    EXPECT_EQ(store->getProfile(0)->getStringW("LevelName"), levelName) << "characters beyond 16 bits survive";
    EXPECT_FALSE(store->getProfile(1)->getBool("SoundOn"));
    EXPECT_TRUE(store->getCommonProfile()->getBool("FullScreen"));
    EXPECT_FLOAT_EQ(store->getCommonProfile()->getFloat("SoundVolume"), 0.75f);
    EXPECT_EQ(store->getGlobalProfile()->getInt("RunCount"), 7) << "the global set is read from its own file";
}

TEST_F(ProfileStoreTest, AcceptsAPlainUserFileWhenAKeyIsSet)
{
    {
        // Setting a key must not lose profiles that were saved without one, so the reading store
        // has to recognise the plain form although it holds a key.
        RefPtr<ProfileStore> writer = makeStore("");
        fill(*writer);
        ASSERT_TRUE(writer->saveUserProfiles());
    }
    RefPtr<ProfileStore> store = makeStore(kKey);
    LogCapture log;
    store->load();
    EXPECT_EQ(log.text(), "") << "a plain file is no damage";
    EXPECT_EQ(store->getProfileCount(), 2u) << "the plain file's players are read";
    EXPECT_FALSE(std::filesystem::exists(folder.path / "user" / "profile.dat.damaged")) << "nothing is kept aside";
}

TEST_F(ProfileStoreTest, ReadsTheFirstOfTwoProfilesWithOneName)
{
    // The second "Ann" is dropped together with its Active mark, and the nameless entry is dropped
    // too. "Cy" is kept, but its "TRUE" does not count as "true". That leaves two players and
    // nobody active.
    writeDisk(userFile(), "<Profiles>\n"
                          " <Profile Name=\"Ann\"><Parameters><int Name=\"Level\" Value=\"1\" />"
                          "</Parameters></Profile>\n"
                          " <Profile Name=\"Ann\" Active=\"true\"><Parameters><int Name=\"Level\" Value=\"2\" />"
                          "</Parameters></Profile>\n"
                          " <Profile Name=\"\"><Parameters /></Profile>\n"
                          " <Profile Name=\"Cy\" Active=\"TRUE\"><Parameters></Parameters></Profile>\n"
                          "</Profiles>\n");
    RefPtr<ProfileStore> store = makeStore("");
    store->load();
    ASSERT_EQ(store->getProfileCount(), 2u) << "a repeated name and an empty name add no profile";
    EXPECT_EQ(store->getProfile(0)->getInt("Level"), 1) << "the first profile of a name is the one read";
    EXPECT_EQ(store->getActiveProfile(), nullptr) << "only Active=\"true\" exactly marks the active profile";
}

TEST_F(ProfileStoreTest, AnEmptyElementInAHandEditedFileEndsItsSet)
{
    // Each short or missing "Parameters" is complete: the next player is
    // read as a player of its own, not into the one before.
    writeDisk(userFile(), "<Profiles>\n"
                          " <CommonProfile><Parameters/></CommonProfile>\n"
                          " <Profile Name=\"Ann\"><Parameters/></Profile>\n"
                          " <Profile Name=\"Bo\"><Parameters><int Name=\"Level\" Value=\"2\" /></Parameters></Profile>\n"
                          " <Profile Name=\"Cy\"></Profile>\n"
                          " <Profile Name=\"Di\" Active=\"true\"><Parameters><int Name=\"Level\" Value=\"4\"/>"
                          "</Parameters></Profile>\n"
                          " <Profile Name=\"Ed\"/>\n"
                          " <Profile Name=\"Fay\"><Parameters><int Name=\"Level\" Value=\"6\"/></Parameters></Profile>\n"
                          "</Profiles>\n");
    RefPtr<ProfileStore> store = makeStore("");
    LogCapture log;
    store->load();
    EXPECT_EQ(log.text(), "") << "the file is whole";
    ASSERT_EQ(store->getProfileCount(), 6u) << "every player is read";
    // A level of 0 stands for a value that is absent, because getInt gives 0 for it here. The
    // count tells such a set apart from one that holds a value, and shows that "Ann" did not take
    // in the level of "Bo".
    const struct {
        const wchar_t* name;
        u32 count;
        s32 level;
    } expected[] = {{L"Ann", 0, 0}, {L"Bo", 1, 2}, {L"Cy", 0, 0}, {L"Di", 1, 4}, {L"Ed", 0, 0}, {L"Fay", 1, 6}};
    for (u32 i = 0; i < 6; ++i) {
        Parameters* profile = store->getProfile(i);
        EXPECT_TRUE(profile->getName() == expected[i].name) << "player " << i << " in its place";
        EXPECT_EQ(profile->getCount(), expected[i].count) << "player " << i << " holds only its own values";
        EXPECT_EQ(profile->getInt("Level"), expected[i].level) << "player " << i << " has its own level";
    }
    EXPECT_EQ(store->getActiveProfile(), store->getProfile(3)) << "the active player is found";
    EXPECT_EQ(store->getCommonProfile()->getCount(), 0u) << "the empty common set takes in nothing";
}

TEST_F(ProfileStoreTest, FillsMissingValuesWithTheDefaultObjects)
{
    writeDisk(userFile(), "<Profiles><CommonProfile><Parameters><int Name=\"VSync\" Value=\"0\" /></Parameters>"
                          "</CommonProfile><Profile Name=\"Ann\"><Parameters><bool Name=\"SoundOn\" Value=\"false\" />"
                          "</Parameters></Profile></Profiles>");
    RefPtr<ProfileStore> store = makeStore("");
    // The defaults are set before load, because load is what fills the gaps from them. Each
    // default set gets one value that the file also holds and one that it lacks, to cover both
    // outcomes.
    store->getDefaultPlayer()->addBool("SoundOn", true);
    store->getDefaultPlayer()->addInt("LevelIndex", 4);
    store->getDefaultCommon()->addInt("VSync", 1);
    store->getDefaultCommon()->addInt("AntiAlias", 2);
    store->load();

    Parameters* ann = store->findProfile(L"Ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_FALSE(ann->getBool("SoundOn")) << "a value in the file wins over the default";
    // Raw pointers are compared, so a second object with the equal value 4 would not pass. The
    // player's set shares the value object of the default set.
    EXPECT_EQ(ann->get("LevelIndex").get(), store->getDefaultPlayer()->get("LevelIndex").get())
        << "a missing value is the default set's very value object";
    EXPECT_EQ(store->getCommonProfile()->getInt("VSync"), 0) << "a common value in the file wins";
    EXPECT_EQ(store->getCommonProfile()->getInt("AntiAlias"), 2) << "the default common values fill the rest";
    EXPECT_EQ(store->getGlobalProfile()->getCount(), 0u) << "without a global file the global set stays empty";

    // Added after the load, so the defaults must also be applied when a player is created and not
    // just when one is read.
    ASSERT_TRUE(store->addProfile(L"Bo"));
    EXPECT_EQ(store->findProfile(L"Bo")->getInt("LevelIndex"), 4) << "a new player starts with the defaults";
}

TEST_F(ProfileStoreTest, KeepsTheActivePlayerUnlessItIsRemoved)
{
    RefPtr<ProfileStore> store = makeStore("");
    for (const wchar_t* name : {L"A", L"B", L"C"})
        ASSERT_TRUE(store->addProfile(name));
    EXPECT_FALSE(store->addProfile(L"B")) << "a second profile of a name is refused";
    EXPECT_EQ(store->getProfile(3), nullptr) << "an index past the list gives no profile";
    EXPECT_FALSE(store->setActiveProfile(3)) << "an index past the list cannot be activated";
    EXPECT_EQ(store->findProfile(L"b"), nullptr) << "names are compared case-sensitively";

    // The active player is followed as an object, not as an index. With B active in A, B, C,
    // removing index 0 leaves B, C with B active at index 0; removing index 0 again takes B away
    // and leaves C with no active player.
    ASSERT_TRUE(store->setActiveProfile(1));
    store->removeProfile(5);
    EXPECT_EQ(store->getProfileCount(), 3u) << "removing past the list does nothing";
    store->removeProfile(0);
    EXPECT_EQ(store->getActiveProfile(), store->findProfile(L"B")) << "removing another player keeps the active one";
    EXPECT_EQ(store->getProfile(0)->getName(), core::stringw(L"B")) << "later profiles move up";
    store->removeProfile(0);
    EXPECT_EQ(store->getActiveProfile(), nullptr) << "removing the active player leaves none active";
    EXPECT_EQ(store->getProfileCount(), 1u);
}

TEST_F(ProfileStoreTest, SavesOnlyTheFileThatHoldsTheSet)
{
    RefPtr<ProfileStore> store = makeStore("");
    EXPECT_FALSE(store->save(store->getDefaultPlayer())) << "a default set is never saved";
    EXPECT_FALSE(store->save(nullptr));
    // A null owner means there is no store to pass the save on to, so save returns false.
    RefPtr<Parameters> loose(new Parameters(nullptr));
    EXPECT_FALSE(loose->save()) << "a set without an owner cannot be saved";
    EXPECT_FALSE(std::filesystem::exists(userFile()) || std::filesystem::exists(globalFile())) << "nothing was written";

    EXPECT_TRUE(store->getCommonProfile()->save());
    EXPECT_TRUE(std::filesystem::exists(userFile()) && !std::filesystem::exists(globalFile()))
        << "the common set is saved in the user file only";
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(ProfileStoreTest, KeepsADamagedUserFileAsideAndStartsFromTheDefaults)
{
    std::string keyed;
    {
        RefPtr<ProfileStore> writer = makeStore(kKey);
        fill(*writer);
        // One save into an empty folder makes no backup. That matters below: with nothing to fall
        // back on, load has to end at the defaults.
        ASSERT_TRUE(writer->saveUserProfiles());
        keyed = readDisk(userFile());
    }
    RefPtr<ProfileStore> helper = makeStore(kKey);
    std::mt19937 random(11);
    std::string garbage(300, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());

    // The key is the one the reading store gets, which need not be the key the bytes were written
    // with.
    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
    };
    // The cases fail at different stages. Half a file has scrambled text where its last four bytes
    // are taken as the checksum, and three bytes are too few for one. The scrambled "<Pro" has a
    // correct checksum, so it is the XML that gives it away; its length of 10 is passed because
    // the text contains zero bytes that would end it early. Without a key no checksum is looked
    // for, so the scrambled bytes are parsed as they stand.
    const Case cases[] = {
        {"garbage", garbage, kKey},
        {"a file scrambled with another key", keyed, "Another-key-16ch"},
        {"a truncated file", keyed.substr(0, keyed.size() / 2), kKey},
        {"a file shorter than its checksum", keyed.substr(0, 3), kKey},
        {"a valid checksum over invalid XML", scramble(*helper, std::string("\xFF\xFE<\0P\0r\0o\0", 10)), kKey},
        {"a scrambled file read without a key", keyed, ""},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // A file kept aside by the previous case would take the name, and the store would move on
        // to the next free one. The comparison at the end of the loop would then read the wrong
        // file.
        std::filesystem::remove(folder.path / "user" / "profile.dat.damaged", ignored);
        writeDisk(userFile(), c.bytes);

        RefPtr<ProfileStore> store = makeStore(c.key);
        // The written file holds 2 for this value, so reading 3 afterwards proves that nothing of
        // the damaged file reached the common set.
        store->getDefaultCommon()->addInt("VideoDriver", 3);
        LogCapture log;
        EXPECT_TRUE(store->load()) << "loading " << c.what << " still succeeds";
        EXPECT_TRUE(log.contains("ERR: The profile file ") && log.contains(" is damaged"))
            << "the damage of " << c.what << " is logged, not: " << log.text();
        EXPECT_TRUE(log.contains("profile.dat.damaged")) << "the log names where " << c.what << " was kept";
        EXPECT_EQ(log.text().find(kKey), std::string::npos) << "the key is never logged";
        EXPECT_EQ(store->getProfileCount(), 0u) << "no player is read from " << c.what;
        EXPECT_EQ(store->getCommonProfile()->getInt("VideoDriver"), 3) << "the defaults fill the common set";
        EXPECT_FALSE(std::filesystem::exists(userFile())) << c.what << " is no longer the profile file";
        EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.damaged"), c.bytes)
            << c.what << " is kept aside byte for byte";
    }
}

TEST_F(ProfileStoreTest, NeverOverwritesAFileKeptAside)
{
    // Neither text is XML or carries a matching checksum, and they differ, so the comparisons
    // below show which file ended up under which name.
    writeDisk(userFile(), "first damage");
    writeDisk(folder.path / "user" / "profile.dat.damaged", "older damage");
    RefPtr<ProfileStore> store = makeStore(kKey);
    {
        LogCapture log;
        store->load();
        EXPECT_TRUE(log.contains("profile.dat.damaged2")) << "the next free name is used";
    }
    EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.damaged"), "older damage") << "the older file is untouched";
    EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.damaged2"), "first damage") << "the new one is kept too";

    // After the damage the store must stay usable: the profile file has been moved away, and this
    // save creates a new one in its place.
    ASSERT_TRUE(store->addProfile(L"Ann"));
    ASSERT_TRUE(store->saveUserProfiles()) << "a new profile file can be saved afterwards";
    EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.damaged2"), "first damage")
        << "saving leaves the damaged file alone";
}

TEST_F(ProfileStoreTest, ReadsADamagedGlobalFileAnywayAndKeepsItAside)
{
    {
        RefPtr<ProfileStore> writer = makeStore(kKey);
        writer->getGlobalProfile()->addInt("RunCount", 7);
        writer->getGlobalProfile()->addInt("Other", 8);
        ASSERT_TRUE(writer->saveGlobalProfile());
    }
    std::string stored = readDisk(globalFile());
    stored[stored.size() - 1] ^= 0x01; // only the checksum is wrong
    // The text itself is whole and this folder has no backup. The global file is then still read,
    // unlike a keyed user file that fails its checksum, which gives no players in the same
    // situation.
    writeDisk(globalFile(), stored);

    RefPtr<ProfileStore> store = makeStore(kKey);
    LogCapture log;
    store->load();
    EXPECT_TRUE(log.contains("is damaged (its checksum does not match)")) << "the bad checksum is logged";
    EXPECT_EQ(store->getGlobalProfile()->getInt("RunCount"), 7) << "the global text is read whatever the checksum";
    EXPECT_EQ(readDisk(folder.path / "common" / "profile.dat.damaged"), stored) << "the damaged file is kept aside";
}

TEST_F(ProfileStoreTest, ReadsTheBackupWhenTheFileIsDamagedOrMissingAndKeepsItThroughTheNextSave)
{
    std::string backup;
    {
        RefPtr<ProfileStore> writer = makeStore(kKey);
        ASSERT_TRUE(writer->addProfile(L"Ann"));
        ASSERT_TRUE(writer->setActiveProfile(0));
        writer->getGlobalProfile()->addInt("RunCount", 7);
        // The first pair of saves writes Ann and a RunCount of 7, the second pair Ann, Bo and 8.
        // Each backup therefore holds the older state, and the number of players or the RunCount
        // reveals which file was read.
        ASSERT_TRUE(writer->saveUserProfiles());
        ASSERT_TRUE(writer->saveGlobalProfile());
        ASSERT_TRUE(writer->addProfile(L"Bo"));
        writer->getGlobalProfile()->setInt("RunCount", 8);
        ASSERT_TRUE(writer->saveUserProfiles());
        ASSERT_TRUE(writer->saveGlobalProfile());
        backup = readDisk(folder.path / "user" / "profile.dat.bak");
    }
    const std::string stored = readDisk(userFile());
    const std::string storedGlobal = readDisk(globalFile());
    const std::string backupGlobal = readDisk(folder.path / "common" / "profile.dat.bak");
    // When present is false no profile file is written and bytes goes unused.
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
    };
    const Case cases[] = {
        {"a missing file", false, ""},
        {"a truncated file", true, stored.substr(0, stored.size() / 2)},
        {"a file with a wrong checksum", true, stored.substr(0, stored.size() - 1) + "\x01"},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // The previous round ended with a save and may have kept a file aside. Both are removed
        // and the backup is written again, so that each case starts from the same folder.
        std::filesystem::remove(folder.path / "user" / "profile.dat.damaged", ignored);
        std::filesystem::remove(userFile(), ignored);
        writeDisk(folder.path / "user" / "profile.dat.bak", backup);
        if (c.present)
            writeDisk(userFile(), c.bytes);

        RefPtr<ProfileStore> store = makeStore(kKey);
        LogCapture log;
        EXPECT_TRUE(store->load());
        EXPECT_EQ(store->getUserOrigin(), ProfileOrigin::Backup) << "the backup is read for " << c.what;
        EXPECT_TRUE(log.contains("WRN: The profile file ") && log.contains("profile.dat.bak was read instead"))
            << "the log says which file was used for " << c.what << ": " << log.text();
        ASSERT_EQ(store->getProfileCount(), 1u) << "the players of the backup are read for " << c.what;
        EXPECT_EQ(store->getProfile(0)->getName(), core::stringw(L"Ann"));
        EXPECT_EQ(store->getActiveProfile(), store->getProfile(0)) << "the active player of the backup";
        // A file that does not exist is no damage, so just the two cases with a file leave
        // something kept aside.
        EXPECT_EQ(std::filesystem::exists(folder.path / "user" / "profile.dat.damaged"), c.present)
            << "a damaged file is kept aside";

        // The backup is the last good copy at this point. The save has to leave it alone, as
        // replacing it with the damaged file would lose that copy. The new file then holds Ann
        // from the backup and Cy.
        ASSERT_TRUE(store->addProfile(L"Cy"));
        ASSERT_TRUE(store->saveUserProfiles());
        EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.bak"), backup)
            << "the next save after " << c.what << " leaves the good backup as it is";
        RefPtr<ProfileStore> reread = makeStore(kKey);
        reread->load();
        EXPECT_EQ(reread->getUserOrigin(), ProfileOrigin::File);
        EXPECT_EQ(reread->getProfileCount(), 2u) << "the new file holds the backup's player and the new one";
    }

    // The global file the same way: damaged, its backup whole.
    writeDisk(globalFile(), storedGlobal.substr(0, storedGlobal.size() - 1) + "\x01");
    // Here a whole backup exists, so it is preferred to a text whose checksum fails: the result is
    // 7 from the backup, not 8 from the file. Without a backup the damaged global text would have
    // been read.
    RefPtr<ProfileStore> store = makeStore(kKey);
    LogCapture log;
    store->load();
    EXPECT_EQ(store->getGlobalOrigin(), ProfileOrigin::Backup) << "the global backup is read";
    EXPECT_EQ(store->getGlobalProfile()->getInt("RunCount"), 7) << "the global values come from the backup";
    EXPECT_EQ(readDisk(folder.path / "common" / "profile.dat.bak"), backupGlobal) << "the global backup stays";
}

TEST_F(ProfileStoreTest, WithADamagedBackupTooKeepsWhatTheFileGaveOrStartsFromTheDefaults)
{
    // Plain files, so that a cut one still gives what lies before the cut.
    {
        RefPtr<ProfileStore> writer = makeStore("");
        fill(*writer);
        ASSERT_TRUE(writer->saveUserProfiles());
    }
    const std::string stored = readDisk(userFile());
    // Forty bytes are twenty UTF-16 units off the end. The common set lies before the cut, so its
    // VideoDriver of 2 can still be read. The backup's 60 bytes are the byte-order mark and 29
    // units.
    const std::string cut = stored.substr(0, stored.size() - 40);
    const std::string brokenBackup = stored.substr(0, 60);
    struct Case {
        const char* what;
        bool present;
        ProfileOrigin origin;
        s32 videoDriver;
    };
    // The last column tells the sources apart: 2 comes from the cut file and 3 from the defaults.
    // With the origin None neither file supplied anything.
    const Case cases[] = {
        {"a cut file", true, ProfileOrigin::File, 2},
        {"a missing file", false, ProfileOrigin::None, 3},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        std::filesystem::remove(folder.path / "user" / "profile.dat.damaged", ignored);
        std::filesystem::remove(userFile(), ignored);
        if (c.present)
            writeDisk(userFile(), cut);
        writeDisk(folder.path / "user" / "profile.dat.bak", brokenBackup);
        RefPtr<ProfileStore> store = makeStore("");
        store->getDefaultCommon()->addInt("VideoDriver", 3);
        LogCapture log;
        EXPECT_TRUE(store->load());
        EXPECT_TRUE(log.contains("ERR: The profile backup ") && log.contains("cannot be read either"))
            << "the damaged backup is logged for " << c.what << ": " << log.text();
        EXPECT_EQ(store->getUserOrigin(), c.origin) << c.what;
        EXPECT_EQ(store->getCommonProfile()->getInt("VideoDriver"), c.videoDriver)
            << "what " << c.what << " held is kept, and nothing of the damaged backup";
        EXPECT_EQ(std::filesystem::exists(folder.path / "user" / "profile.dat.damaged"), c.present);
    }
}

TEST_F(ProfileStoreTest, AfterARemovalIsSavedTheBackupNoLongerHoldsTheRemovedPlayer)
{
    // The names of the players a file holds, read on its own.
    auto playersOf = [this](const std::string& bytes) {
        // Loading can move a damaged file aside, so the bytes are loaded from a folder of their
        // own and the files under test stay untouched. No common folder is set, as the names come
        // from the user file.
        TempFolder other;
        RefPtr<VirtualFileSystem> files(new VirtualFileSystem);
        files->setUserFolder(TempFolder::wide(other.path / "user"));
        writeDisk(other.path / "user" / "profile.dat", bytes);
        RefPtr<ProfileStore> reread(new ProfileStore(files.get(), nullptr));
        reread->setKey(kKey);
        reread->load();
        std::string names;
        for (u32 i = 0; i < reread->getProfileCount(); ++i)
            names += std::string(core::stringc(reread->getProfile(i)->getName().c_str()).c_str()) + " ";
        return names;
    };
    const std::filesystem::path backup = folder.path / "user" / "profile.dat.bak";
    RefPtr<ProfileStore> store = makeStore(kKey);
    ASSERT_TRUE(store->addProfile(L"Ann"));
    ASSERT_TRUE(store->addProfile(L"Bo"));
    // The second save is what creates the backup. Both files then list Ann and Bo, which is the
    // state a removal has to clear.
    ASSERT_TRUE(store->saveUserProfiles());
    ASSERT_TRUE(store->saveUserProfiles());
    ASSERT_EQ(playersOf(readDisk(backup)), "Ann Bo ");

    // An ordinary save would make the previous file the backup and so keep Bo in it. After a
    // removal the backup must be left without the removed player too.
    store->removeProfile(1);
    ASSERT_TRUE(store->saveUserProfiles());
    EXPECT_EQ(playersOf(readDisk(userFile())), "Ann ");
    EXPECT_EQ(playersOf(readDisk(backup)), "Ann ") << "the backup no longer holds the removed player";

    // Shows that the removal affects one save and not the later ones. The backup is now the
    // previous file with Ann alone; if it were still made from the new content, it would list Cy
    // as well.
    ASSERT_TRUE(store->addProfile(L"Cy"));
    ASSERT_TRUE(store->saveUserProfiles());
    EXPECT_EQ(playersOf(readDisk(userFile())), "Ann Cy ");
    EXPECT_EQ(playersOf(readDisk(backup)), "Ann ") << "later saves keep the previous file as the backup again";
}

// ---------------------------------------------------------------------------
// Failing saves

TEST_F(ProfileStoreTest, AFailingSaveLeavesThePreviousProfileIntact)
{
    RefPtr<ProfileStore> store = makeStore(kKey);
    fill(*store);
    ASSERT_TRUE(store->saveUserProfiles());
    const std::string previous = readDisk(userFile());
    // Goes from 3 to 9, one digit for another, so the new file is as long as the previous one. The
    // budgets below are worked out from the previous size and rely on this.
    store->getProfile(0)->setInt("MaxUnlockedLevelIndex", 9);
    EXPECT_FALSE(store->hasSaveFailed()) << "no save failed yet";

    struct Case {
        const char* what;
        s32 budget;
        bool failFinish;
    };
    // The budget is how many bytes can be written, and -1 sets no limit. A budget of the size
    // minus 2 lets the whole text through and cuts the 4-byte checksum in half. In the last case
    // the writing works and the finishing step fails.
    const Case cases[] = {
        {"a write that stops in the middle", static_cast<s32>(previous.size() / 2), false},
        {"a write that loses only the checksum", static_cast<s32>(previous.size() - 2), false},
        {"a sync that fails", -1, true},
    };
    for (const Case& c : cases) {
        // The lambda keeps a reference to the current case. The array lives until the end of the
        // test, so the reference stays valid after the loop has moved on.
        store->setWriteFileFactory([&c](const core::stringw& name) -> DurableWriteFile* {
            return FailingWriteFile::open(name, c.budget, c.failFinish);
        });
        LogCapture log;
        EXPECT_FALSE(store->saveUserProfiles()) << "the save reports " << c.what;
        EXPECT_TRUE(store->hasSaveFailed()) << "the store remembers that a save failed";
        EXPECT_TRUE(log.contains("ERR: Could not write the profile file ")) << c.what << " is logged: " << log.text();
        EXPECT_EQ(readDisk(userFile()), previous) << "after " << c.what << " the previous file is intact";
        EXPECT_FALSE(std::filesystem::exists(folder.path / "user" / "profile.dat.tmp"))
            << "no temporary file is left after " << c.what;
    }

    // A null factory brings back the ordinary files. The changed value was held in memory through
    // the failed saves, so this save can still write the 9.
    store->setWriteFileFactory(nullptr);
    ASSERT_TRUE(store->saveUserProfiles()) << "with a working disk the save succeeds";
    EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.bak"), previous) << "the previous file is the backup";
    RefPtr<ProfileStore> reread = makeStore(kKey);
    reread->load();
    ASSERT_EQ(reread->getProfileCount(), 2u);
    EXPECT_EQ(reread->getProfile(0)->getInt("MaxUnlockedLevelIndex"), 9) << "the new value was saved";
}

TEST_F(ProfileStoreTest, AFailingBackupStopsTheSaveAndKeepsTheOldBackup)
{
    RefPtr<ProfileStore> store = makeStore("");
    // Three states are kept apart: the backup without players, the file with Ann, and Bo in memory
    // only. Any mix-up among them shows in the comparisons below.
    ASSERT_TRUE(store->saveUserProfiles());
    ASSERT_TRUE(store->addProfile(L"Ann"));
    ASSERT_TRUE(store->saveUserProfiles());
    const std::string oldBackup = readDisk(folder.path / "user" / "profile.dat.bak");
    ASSERT_FALSE(oldBackup.empty()) << "the second save made a backup";
    const std::string previous = readDisk(userFile());
    ASSERT_TRUE(store->addProfile(L"Bo"));

    // The backup's copy is cut short (a full disk), or its sync fails.
    const s32 budgets[] = {0, static_cast<s32>(previous.size() / 2), -1};
    for (s32 budget : budgets) {
        store->setWriteFileFactory([budget](const core::stringw& name) -> DurableWriteFile* {
            // The suffix has eight characters, so "profile.dat.bak.tmp" matches and
            // "profile.dat.tmp" does not. The size is tested first because the unsigned
            // subtraction would wrap on a shorter name.
            const bool backup = name.size() > 8 && name.subString(name.size() - 8, 8) == L".bak.tmp";
            // Files other than the backup copy get no limit and no failure, so the save can fail
            // at the backup alone.
            return new FailingWriteFile(name, backup ? budget : -1, backup && budget < 0);
        });
        LogCapture log;
        EXPECT_FALSE(store->saveUserProfiles()) << "the save fails when the backup cannot be written";
        EXPECT_TRUE(log.contains("ERR: Could not keep the previous profile file as ")) << "the reason is logged";
        EXPECT_EQ(readDisk(userFile()), previous) << "the previous file stays in place";
        EXPECT_EQ(readDisk(folder.path / "user" / "profile.dat.bak"), oldBackup)
            << "the old backup is kept whole (budget " << budget << ")";
        EXPECT_FALSE(std::filesystem::exists(folder.path / "user" / "profile.dat.bak.tmp"))
            << "no partial backup is left";
    }
}

TEST_F(ProfileStoreTest, RefusesToSaveWithoutAKnownFolder)
{
    // Each case sets one folder and leaves out the other, so the message has to name the folder
    // that the requested save needs.
    const struct {
        bool user;
        const char* log;
    } cases[] = {{true, "ERR: Could not save the profile: the user folder is not known"},
                 {false, "ERR: Could not save the profile: the all-users folder is not known"}};
    for (const auto& c : cases) {
        RefPtr<VirtualFileSystem> noFolders(new VirtualFileSystem);
        if (c.user)
            noFolders->setCommonFolder(TempFolder::wide(folder.path / "common"));
        else
            noFolders->setUserFolder(TempFolder::wide(folder.path / "user"));
        RefPtr<ProfileStore> store(new ProfileStore(noFolders.get(), nullptr));
        ASSERT_TRUE(store->addProfile(L"Ann"));
        LogCapture log;
        EXPECT_FALSE(c.user ? store->saveUserProfiles() : store->saveGlobalProfile()) << "the save is refused";
        EXPECT_TRUE(log.contains(c.log)) << "the missing folder is named: " << log.text();
        // With no folder in front of it the file name would become a path at the root, so the
        // store gives an empty path instead.
        EXPECT_TRUE((c.user ? store->getUserFilePath() : store->getGlobalFilePath()).empty())
            << "no path at the root of the disk";
        EXPECT_TRUE(store->load()) << "loading without the folder reads nothing and goes on";
    }
}

TEST_F(ProfileStoreTest, ReportsAFileThatCannotBeCreated)
{
    // Unlike the unknown folder above, this path is set but does not exist. The store gets as far
    // as opening the file and must report that step, and it does not create the folders.
    fileSystem->setUserFolder(TempFolder::wide(folder.path / "missing" / "folder"));
    RefPtr<ProfileStore> store = makeStore(kKey);
    LogCapture log;
    EXPECT_FALSE(store->saveUserProfiles()) << "a save into a missing folder fails";
    EXPECT_TRUE(log.contains("ERR: Could not create the profile file ")) << "the failure is logged";
}

// ---------------------------------------------------------------------------
// Committed fixtures: the same bytes on every platform

TEST_F(ProfileStoreTest, WritesTheCommittedFixturesByteForByte)
{
    RefPtr<ProfileStore> store = makeStore(kKey);
    fill(*store);
    ASSERT_TRUE(store->saveUserProfiles());
    ASSERT_TRUE(store->saveGlobalProfile());
    EXPECT_EQ(readDisk(userFile()), readDisk(fixture("user_keyed.dat"))) << "the user file matches the fixture";
    EXPECT_EQ(readDisk(globalFile()), readDisk(fixture("global_keyed.dat"))) << "the global file matches the fixture";

    // Saves over the keyed user file in the same folder. The plain fixture covers the user
    // document, so no plain global file is written.
    RefPtr<ProfileStore> plain = makeStore("");
    fill(*plain);
    ASSERT_TRUE(plain->saveUserProfiles());
    EXPECT_EQ(readDisk(userFile()), readDisk(fixture("user_plain.dat"))) << "the plain user file matches the fixture";
}

TEST_F(ProfileStoreTest, ANameTypedAsUtf16UnitsIsSavedAsTheSameBytesEverywhere)
{
    // "Zo\u00eb " and U+1F600 as key events deliver them: UTF-16 units. The
    // fixture is that document made by iconv (UTF-8 to UTF-16LE, with the
    // mark FF FE in front).
    const u16 typed[] = {'Z', 'o', 0xEB, ' ', 0xD83D, 0xDE00};
    core::stringw joined;
    core::stringw unitByUnit; // as a caller that appends each unit as it comes
    // Where wchar_t has 32 bits the two names differ in memory. appendUtf16Unit joins D83D and
    // DE00 into 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, giving 5 characters, while the plain
    // append leaves both halves and gives 6. Where it has 16 bits both names hold the same 6
    // units.
    for (u16 unit : typed) {
        appendUtf16Unit(joined, unit);
        unitByUnit.append(static_cast<wchar_t>(unit));
    }
    EXPECT_EQ(joined.size(), sizeof(wchar_t) == 2 ? 6u : 5u) << "the pair is one character where wchar_t holds code points";
    const std::string expected = readDisk(fixture("user_astral_name.dat"));
    ASSERT_FALSE(expected.empty()) << "the fixture is there";
    // Whichever way the name is held in memory, the file must contain the bytes 3D D8 00 DE for
    // that character.
    for (const core::stringw* name : {&joined, &unitByUnit}) {
        RefPtr<ProfileStore> store = makeStore("");
        ASSERT_TRUE(store->addProfile(*name));
        ASSERT_TRUE(store->saveUserProfiles());
        EXPECT_EQ(readDisk(userFile()), expected) << "the file holds the character as one surrogate pair";
    }
    // The file on disk now comes from the second round, the name appended unit by unit. Comparing
    // it with the joined name shows that reading puts a pair together, even if it was in two
    // halves when saved.
    RefPtr<ProfileStore> reread = makeStore("");
    reread->load();
    ASSERT_EQ(reread->getProfileCount(), 1u);
    EXPECT_TRUE(reread->getProfile(0)->getName() == joined) << "the name reads back as typed";
}

TEST_F(ProfileStoreTest, RereadsAndResavesTheCommittedFixturesUnchanged)
{
    struct Case {
        const char* source;
        const char* user;
        const char* expected;
    };
    // The last column is the user file expected after saving. A plain file loaded under a key is
    // written back in the keyed form, so its content stays the same while its bytes become those
    // of the keyed fixture.
    const Case cases[] = {
        {"keyed user file", "user_keyed.dat", "user_keyed.dat"},
        {"plain user file under a key", "user_plain.dat", "user_keyed.dat"},
    };
    for (const Case& c : cases) {
        const std::string global = readDisk(fixture("global_keyed.dat"));
        // Two absent files would compare as equal empty strings further down, so the fixture is
        // checked before it is used.
        ASSERT_FALSE(global.empty()) << "the fixtures are present";
        writeDisk(userFile(), readDisk(fixture(c.user)));
        writeDisk(globalFile(), global);

        RefPtr<ProfileStore> store = makeStore(kKey);
        LogCapture log;
        store->load();
        EXPECT_EQ(log.text(), "") << "the " << c.source << " loads without a message";
        ASSERT_TRUE(store->saveUserProfiles());
        ASSERT_TRUE(store->saveGlobalProfile());
        EXPECT_EQ(readDisk(userFile()), readDisk(fixture(c.expected))) << "the " << c.source << " is saved unchanged";
        EXPECT_EQ(readDisk(globalFile()), global) << "the global file is saved unchanged";
    }
}

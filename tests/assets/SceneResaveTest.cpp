// Every committed scene file, loaded with the engine's and the game's
// classes and written back, gives the bytes recorded below: the default
// content as the build copies it, and the scene files of tests/data. A
// change to how nodes load or save their properties must leave every one
// of them as it was; a file whose output changes on purpose gets its new
// checksum here, with the reason in the commit.
//
// The checksum is FNV-1a (64 bits) of the whole saved file (its XML header
// included). A node's states are written in the order of the name table,
// so the figures hold for a test process that loads nothing before (ctest
// runs each test on its own). A mismatch leaves the saved file beside the
// test program as <folder>_<file>.resaved for a diff.

#include "tests/assets/ContentFolder.h"
#include "tests/assets/GameNodeFactory.h"


#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "tests/engine/resources/TextureTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

#include "support/LogCapture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

using namespace engine;
using namespace enginetest;

namespace {

// Pairs a scene file, named relative to its folder's root with forward slashes, with the figure
// its saved form must hash to. The pointer refers to a string literal, so entries can be copied
// freely.
struct Resaved {
    const char* file;
    std::uint64_t checksum;
};

// The folders: the built content, then tests/data's scene folders. Each is
// mounted on its own, as the game or the tests mount it.
struct SceneFolder {
    // This one UTF-8 path is used both to mount the folder and to walk it on disk, so the names
    // found by the walk also work as names inside the mount.
    std::string root;
    // The order is part of the record: files load from first to last in one process, and states
    // are written in name table order. Moving an entry, or adding one before others, can change
    // the figures of the files after it, so new files are best added at the end.
    std::vector<Resaved> files; // names relative to root
};

// Builds the whole table by value. The order of the folders matters as much as the order of files
// within them, because names met while loading an earlier folder are already known when a later
// one is read.
std::vector<SceneFolder> folders()
{
    const std::string data = std::string(ENGINE_TEST_DATA_DIR);
    // The same relative path may stand under two roots with different figures, as
    // scenes/HelpScene.vscn does in the first two folders, so a figure is only meaningful together
    // with its root. The two hand_ files share one figure: they must save to identical bytes.
    return {
        {contentFolder(),
         {
             {"scenes/AchievementUnlockedScene.vscn", 0x65f8637064703fabull},
             {"scenes/AchievementsScene.vscn", 0xf5784fa1ea9ea3a7ull},
             {"scenes/Comics/episode1/ComicsScene.vscn", 0x50f68c137e0d7f28ull},
             {"scenes/CreditsScene.vscn", 0x5c5eb29cbc855baeull},
             {"scenes/GamePlayScene.vscn", 0x88c3d6bd19d7ab3dull},
             {"scenes/HeadquartersScene.vscn", 0x4ca29c2a6740cd5aull},
             {"scenes/HelpScene.vscn", 0x5f132dba74d19f01ull},
             {"scenes/InGameMenuScene.vscn", 0x3771597720345d27ull},
             {"scenes/IntroScene.vscn", 0x8f41563ce0ac01deull},
             {"scenes/LevelCompletedScene.vscn", 0xe90768af658c4df9ull},
             {"scenes/LevelObjectivesScene.vscn", 0xe0bff21811f6b480ull},
             {"scenes/LogosScene.vscn", 0xdac52f6bfe60ce79ull},
             {"scenes/MainMenuScene.vscn", 0x6d731a41ae3f35cdull},
             {"scenes/MapNewScene.vscn", 0xf9ac2b1ffcb779b8ull},
             {"scenes/OptionsScene.vscn", 0xa39164d3417b79b4ull},
             {"scenes/QuitConfirmationScene.vscn", 0x4b171e5308ffae32ull},
             {"scenes/SelectPlayerInputNameScene.vscn", 0x9230779cd3fa90daull},
             {"scenes/SelectPlayerScene.vscn", 0x69e3584dc53f12a2ull},
             {"scenes/TemplateCollection.vscn", 0x05a9c7afb38bc12aull},
             {"scenes/Shop/AdditionalMaterialsButton.vscn", 0x8c3ca58a6176b6e2ull},
             {"scenes/Shop/AdditionalWorkersButton.vscn", 0x01cec922eaea4717ull},
             {"scenes/Shop/AlleyOfStars2.vscn", 0xa1f5f9d2189e477cull},
             {"scenes/Shop/AlleyOfStars3.vscn", 0xf0bac7028ebed1adull},
             {"scenes/Shop/AlleyOfStarsSellPriceInc.vscn", 0x6716699e55376e29ull},
             {"scenes/Shop/Casino2.vscn", 0x69b27c2141675726ull},
             {"scenes/Shop/Casino3.vscn", 0xe86db888413ae497ull},
             {"scenes/Shop/CasinoJackpotBonus.vscn", 0x2c5f4e9ab25620a1ull},
             {"scenes/Shop/Fountain2.vscn", 0x6d4d8ef8987b4e67ull},
             {"scenes/Shop/Fountain3.vscn", 0xec22b81e44be17b6ull},
             {"scenes/Shop/NeonStatue2.vscn", 0xa878f8bf8562bf4full},
             {"scenes/Shop/NeonStatue3.vscn", 0x700749176c362c1eull},
             {"scenes/Shop/PRAgencyGuestsAndRatingIncrease.vscn", 0x30a1a1180b72f303ull},
             {"scenes/Shop/PRAgencyGuestsIncrease.vscn", 0xdb3a1bcd1cfffee7ull},
             {"scenes/Shop/REAgencyAllForSale.vscn", 0x39b6305f6e169fccull},
             {"scenes/Shop/REAgencyBuyBuildingPriceDiscount.vscn", 0x740ffd85f2bb42f5ull},
             {"scenes/Shop/REAgencyCanInstantSell.vscn", 0x9db01ffc53a08ea4ull},
             {"scenes/Shop/REAgencyIncomeBonusAffectsOnSellPrice.vscn", 0x20599f7db695bb09ull},
             {"scenes/Shop/REAgencyLowBall.vscn", 0xd71a2bd9529b3ed2ull},
             {"scenes/Shop/REAgencyOwnedBuildingPriceBonus.vscn", 0x37941e202473ebbcull},
             {"scenes/Shop/RapidMaterialsDelivery.vscn", 0xf99759d73186ac7full},
             {"scenes/Shop/RollerCoaster2.vscn", 0x5cbf47ac93af4260ull},
             {"scenes/Shop/RollerCoaster3.vscn", 0x2ea747b87093e911ull},
             {"scenes/Shop/RollerCoasterGuestsInc.vscn", 0x34e61984048aa6adull},
             {"scenes/Shop/SteakHouse2.vscn", 0xc8d03ec16aed3883ull},
             {"scenes/Shop/SteakHouse3.vscn", 0xee1ab3dab09ed752ull},
             {"scenes/Shop/TruckStationBuildTimeReduction.vscn", 0x57abfc874486e7eeull},
             {"scenes/Shop/TruckStationDisableBroken.vscn", 0x94c3f176b83c376full},
             {"scenes/Shop/TruckStationInstantMaterialsDelivery.vscn", 0x8e0083483adfbf7bull},
             {"scenes/Shop/TruckStationInstantUpgrade.vscn", 0x73c5ef408132b097ull},
             {"scenes/Shop/TruckStationRemovePollution.vscn", 0xf5486ee1f8232d2cull},
             {"scenes/Shop/UniqUpgrade1.vscn", 0x3ffeca9a7d00fdcfull},
             {"scenes/Shop/UniqUpgrade2.vscn", 0x054856b5a1a51bdcull},
             {"scenes/Shop/UniqUpgrade3.vscn", 0x95556778e443438dull},
             {"scenes/Shop/WeddingChapel2.vscn", 0xd681354adef38966ull},
             {"scenes/Shop/WeddingChapel3.vscn", 0xbc7005177f0c74d7ull},
             {"scenes/Shop/WorkersBuyDiscount.vscn", 0x3e045f456ed36b5bull},
             {"scenes/ShopNewScene.vscn", 0xeb4ed271ac4473c8ull},
             {"scenes/WindowModeWarningScene.vscn", 0xd5e51fa0cbd56c1dull},
             // Read after the front end's, whose states it shares.
             {"levels/common/TemplateCollection.vscn", 0xb36cdf9c50cbf306ull},
             // Read last: its names come after those of every other file.
             {"levels/level1/Level.vscn", 0xf6193bc3667a0cf0ull},
             // The campaign's levels, in the order of their numbers.
             {"levels/level2/Level.vscn", 0x67ca86dffd53d250ull},
             {"levels/level3/Level.vscn", 0x52288be890ba1fa5ull},
             {"levels/level4/Level.vscn", 0x8fa3c8a35adc6f30ull},
             {"levels/level5/Level.vscn", 0x6f25da611f035ea6ull},
             {"levels/level6/Level.vscn", 0xc3282417308aee90ull},
             {"levels/level7/Level.vscn", 0xbd8500e330a101e5ull},
             {"levels/level8/Level.vscn", 0x577e901ce5623d86ull},
             {"levels/level9/Level.vscn", 0xed2df2ac89622986ull},
             {"levels/level10/Level.vscn", 0x263f654a924327f6ull},
             {"levels/level11/Level.vscn", 0xe7ef8fe6b585760eull},
             {"levels/level12/Level.vscn", 0xa0b2b7f007c6be06ull},
             {"levels/level13/Level.vscn", 0xe9568d862c98a83eull},
             {"levels/level14/Level.vscn", 0x28975b5118a9c7e6ull},
             {"levels/level15/Level.vscn", 0xc3a90eeeb2f9836eull},
             {"levels/level16/Level.vscn", 0xba620e131e19af33ull},
             {"levels/level17/Level.vscn", 0x091de92dc21f6e59ull},
             {"levels/level18/Level.vscn", 0x13f26c27fc802005ull},
             {"levels/level19/Level.vscn", 0xf73d0fb745457f8bull},
             {"levels/level20/Level.vscn", 0x93ca67aa188c47d9ull},
             {"levels/level21/Level.vscn", 0xa1aae90af26f6fa5ull},
             {"levels/level22/Level.vscn", 0x05e23f89a79b82dbull},
             {"levels/level23/Level.vscn", 0xb4eb947d69b0ec31ull},
             {"levels/level24/Level.vscn", 0x7785090c451e5b4bull},
             {"levels/level25/Level.vscn", 0x723c34ce00a288e0ull},
             {"levels/level26/Level.vscn", 0x1a1af34d6867dbbdull},
             {"levels/level27/Level.vscn", 0xa6e462714c03062bull},
             {"levels/level28/Level.vscn", 0x813d5aea50786870ull},
             {"levels/level29/Level.vscn", 0x79fb073a2fc41ccdull},
             {"levels/level30/Level.vscn", 0xab662f87ca0c118bull},
             {"levels/level31/Level.vscn", 0x9a1ccab68bee2970ull},
             {"levels/level32/Level.vscn", 0xe6da4f75a6d2af89ull},
             {"levels/level33/Level.vscn", 0xfe55ddef6f60af32ull},
             {"levels/level34/Level.vscn", 0x4272eada859232f8ull},
             {"levels/level35/Level.vscn", 0x73da2aa7447727e1ull},
             {"levels/level36/Level.vscn", 0xba5e7d651ee8e88aull},
             {"levels/level37/Level.vscn", 0x4637d506df8a9de0ull},
             {"levels/level38/Level.vscn", 0x9d75b2bc55bc9a39ull},
             {"levels/level39/Level.vscn", 0xc6c525f1e3cdd412ull},
             // The later comics: written from the first with their own pictures and words, read after the levels.
             {"scenes/Comics/episode2/ComicsScene.vscn", 0xaa05bd2b2af04f08ull},
             {"scenes/Comics/episode3/ComicsScene.vscn", 0x3866becbc1f58d48ull},
             {"scenes/Comics/episode4/ComicsScene.vscn", 0xa288d84ff01bd7e8ull},
             {"scenes/Comics/episode5/ComicsScene.vscn", 0x9cee2bd47a789da8ull},
         }},
        {data + "/game/app/assets",
         {
             {"scenes/AchievementUnlockedScene.vscn", 0xde55c435809e886cull},
             {"scenes/AchievementsScene.vscn", 0xe148bc4822bfb65full},
             {"scenes/Comics/episode1/ComicsScene.vscn", 0x912aba2c596fd112ull},
             {"scenes/CreditsScene.vscn", 0xafdf12a9693b70efull},
             {"scenes/DebugStatsScene.vscn", 0x4407384c9878648eull},
             {"scenes/GameCreditsScene.vscn", 0x91ba65fb3a2c723dull},
             {"scenes/HelpScene.vscn", 0x6475283c31045d7full},
             {"scenes/InGameMenuScene.vscn", 0xf5659ab93c68dbe7ull},
             {"scenes/IntroScene.vscn", 0x75ee216f4b0cd3a7ull},
             {"scenes/LogosScene.vscn", 0xaab098b1e16a6c4cull},
             {"scenes/MainMenuScene.vscn", 0xf207521b20d0730full},
             {"scenes/OptionsScene.vscn", 0xfb60b52ddb896f07ull},
             {"scenes/QuitConfirmationScene.vscn", 0xc7c5768072463722ull},
             {"scenes/SelectPlayerInputNameScene.vscn", 0x8d90561ae6fdbdbbull},
             {"scenes/SelectPlayerScene.vscn", 0x610c70cc4737332full},
             {"scenes/TemplateCollection.vscn", 0x65416837209aca7eull},
             {"scenes/WindowModeWarningScene.vscn", 0xe6497f61a196e1a7ull},
         }},
        {data + "/scene", {{"hand_utf16.vscn", 0xf955e949ca929ca8ull}, {"hand_utf8.vscn", 0xf955e949ca929ca8ull}}},
        {data + "/scene/controls", {{"ControlsScene.vscn", 0x2afba29a7cfcf3d6ull}, {"TemplateCollection.vscn", 0x3f05ee84476f4ba7ull}}},
        {data + "/scene/widgets", {{"TemplateCollection.vscn", 0x85bc8deb6b4d4c08ull}, {"WidgetsScene.vscn", 0x13ae5b20baefa5dbull}}},
    };
}

// The files below root whose names end with ending, relative and sorted;
// with topOnly, those of root itself.
std::vector<std::string> filesEndingWith(const std::string& root, const std::string& ending, bool topOnly)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    // u8path reads the root as UTF-8 whatever narrow encoding the platform uses, which matches the
    // u8 names produced below.
    const fs::path base = fs::u8path(root);
    // Keeps regular files with the wanted ending. The generic form has forward slashes on Windows
    // too, as the table does. The size test must come before the subtraction: for a name of 3
    // characters and ".vscn", 3 - 5 would wrap to a huge offset and compare would throw. For
    // "scenes/HelpScene.vscn", 21 characters, the comparison starts at 16.
    const auto take = [&](const fs::directory_entry& entry) {
        const std::string name = fs::relative(entry.path(), base).generic_u8string();
        if (entry.is_regular_file() && name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    };
    // Both iterators throw when the root can't be opened, so a missing folder ends the test with
    // an exception instead of giving an empty list.
    if (topOnly) {
        for (const fs::directory_entry& entry : fs::directory_iterator(base))
            take(entry);
    } else {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base))
            take(entry);
    }
    // Directory iteration has no specified order. Sorting makes the list comparable with the
    // recorded names and gives the atlases the same loading order on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Hashes byte by byte, xor first and multiplication second; swapping the two would give FNV-1 and
// other figures. An empty string returns the starting value unchanged.
std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xC3 would widen to 0xFFFFFFFFFFFFFFC3 and flip the
        // upper 56 bits as well. The cast keeps the result the same on every platform.
        hash ^= static_cast<unsigned char>(byte);
        // The product is meant to overflow: unsigned arithmetic keeps it modulo 2^64, which is
        // what the algorithm asks for.
        hash *= 1099511628211ull;
    }
    return hash;
}

// Prints a checksum as the literal used in the table above, so the value in a failure message can
// be pasted into it as it stands.
std::string hex(std::uint64_t value)
{
    // The text takes 2 characters for "0x", 16 digits and 3 for "ull", so 21 and the closing zero,
    // which fits in 24.
    char text[24];
    // The padding to 16 digits keeps leading zeros, as in 0x01cec922eaea4717. The cast is needed
    // because uint64_t is unsigned long on some platforms, while %llx expects unsigned long long.
    std::snprintf(text, sizeof(text), "0x%016llxull", static_cast<unsigned long long>(value));
    return text;
}

// One folder mounted with its atlas collections loaded, so that sprites
// keep their pictures' names.
struct MountedFolder {
    // Each object is built from raw pointers to the ones before it: the processors need the driver
    // and the files, the content manager needs all three. This works because the members are
    // declared in that same order, which is the order C++ initialises them in.
    explicit MountedFolder(const std::string& root)
        : files(new VirtualFileSystem()), driver(new TextureMakingDriver()),
          processors(new CContentProcessorsManager(driver.get(), files.get(), &gameNodeFactory())),
          content(new CContentManager(driver.get(), files.get(), processors.get()))
    {
        // The processors are registered before anything is requested from the content manager,
        // since the atlases below and the scenes in the test are both loaded through it.
        addSceneContentProcessors(*processors);
        // An ASSERT can't be used in a constructor, as it returns from the function. A failed
        // mount is therefore recorded here and construction goes on.
        EXPECT_TRUE(files->addFileArchive(fromUtf8(root.data(), root.size()), nullptr)) << root << " mounts";
        for (const std::string& name : filesEndingWith(root, ".xml", false)) {
            // Takes an XML file that lies under atlases/ (8 characters) or has "_atlas.xml" in its
            // name: "atlases/menu.xml" and "scenes/menu_atlas.xml" pass, "levels/menu.xml" is
            // skipped. A name shorter than 8 characters is handled by compare itself, which simply
            // finds it different.
            if (name.compare(0, 8, "atlases/") != 0 && name.find("_atlas.xml") == std::string::npos)
                continue;
            // The cast is unchecked and relies on the content type requested in the same call. The
            // two must be changed together.
            atlases.emplace_back(static_cast<CAtlasTextureCollection*>(
                content->getContent(ECT_ATLAS_TEXTURE_COLLECTION, fromUtf8(name.data(), name.size()), true)));
        }
    }
    // Lets go of the atlas references first, so the cache is cleared when this object no longer
    // holds any of its collections. Both steps run while the driver and the processors still
    // exist.
    ~MountedFolder()
    {
        atlases.clear();
        content->clearCache();
    }

    // Keep this order of declaration. It sets the order of construction, and members are destroyed
    // in reverse, so the content manager goes before the processors, driver and files it was
    // given.
    RefPtr<VirtualFileSystem> files;
    RefPtr<TextureMakingDriver> driver;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> content;
    // Holding the collections here keeps them referenced while the folder's scenes are loaded and
    // saved, not just during the constructor.
    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
};

} // namespace

// Walks the folders in table order within a single test. For each one it first compares the list
// of files, then mounts the folder, then loads, saves and hashes each file. Splitting it into
// several tests would change what has been loaded before a given file, and with it the figures.
TEST(SceneResave, EveryCommittedSceneFileSavesTheBytesRecordedForIt)
{
    const std::vector<SceneFolder> all = folders();
    for (size_t at = 0; at < all.size(); ++at) {
        const SceneFolder& folder = all[at];
        // Adds the folder to every failure reported in this pass, since the relative names alone
        // may belong to more than one root.
        SCOPED_TRACE(folder.root);
        // Every scene file on disk has its figure, and every figure its file.
        std::vector<std::string> recorded;
        for (const Resaved& file : folder.files)
            recorded.push_back(file.file);
        // The table is in loading order, not sorted order: it has level2 before level10, while a
        // byte-wise sort puts level10 first. Only this copy of the names is sorted; the loading
        // loop below still follows the table.
        std::sort(recorded.begin(), recorded.end());
        // The subfolders controls and widgets of this folder have entries of their own, with their
        // own mounts. A full walk would also find "controls/ControlsScene.vscn" here and the lists
        // would differ. The path must stay spelled exactly as in folders() for the comparison to
        // match.
        const bool topOnly = folder.root == std::string(ENGINE_TEST_DATA_DIR) + "/scene";
        // An EXPECT lets the checksums be compared even when the lists differ. A file on disk that
        // has no entry is reported here and nowhere else, because the loop below loads only what
        // the table names.
        EXPECT_EQ(filesEndingWith(folder.root, ".vscn", topOnly), recorded)
            << "each scene file of the folder has a recorded checksum";

        // Lives for one pass of the outer loop, so each folder gets a fresh file system, driver
        // and content manager. The scene roots in the inner loop are released before it.
        MountedFolder mounted(folder.root);
        for (const Resaved& file : folder.files) {
            LogCapture log;
            // Some nodes draw their look at random when they are read (the
            // cars of the traffic): the same seed for every file makes the
            // figure independent of the tests that ran before.
            EngineServices::getInstance()->getRandomGenerator()->seed(20261227);
            RefPtr<BaseNode> root(mounted.content->getSceneNode(fromUtf8(file.file, std::strlen(file.file))));
            // A scene that did not load gives an empty string, so sceneText is never handed a null
            // root. The assertion below then reports it.
            const std::string saved = root ? sceneText(root.get()) : std::string();
            log.text();
            // This leaves the whole test, so the remaining files and folders go unchecked. A wrong
            // checksum, by contrast, is only recorded and the loop continues.
            ASSERT_TRUE(root) << file.file << " loads";
            const std::uint64_t checksum = fnv1a(saved);
            // With RESAVE_ALWAYS set to any value, even an empty one, no file is skipped: each is
            // written out and reported as a failure although its checksum may match. That is a way
            // to collect every saved file, not a passing run.
            if (checksum == file.checksum && !std::getenv("RESAVE_ALWAYS"))
                continue;
            // The folder's index keeps equal relative names apart: scenes/HelpScene.vscn becomes
            // 0_scenes_HelpScene.vscn.resaved for the first folder and
            // 1_scenes_HelpScene.vscn.resaved for the second.
            std::string copy = std::to_string(at) + "_" + file.file + ".resaved";
            // A remaining slash would name a directory, which ofstream does not create, and the
            // copy would not be written.
            std::replace(copy.begin(), copy.end(), '/', '_');
            // Binary mode prevents newline translation, so the file holds exactly the bytes that
            // were hashed. The temporary stream is closed at the end of the statement.
            std::ofstream(copy, std::ios::binary) << saved;
            ADD_FAILURE() << file.file << " saves as " << hex(checksum) << " (" << saved.size()
                          << " bytes, written to " << copy << "), where " << hex(file.checksum) << " is recorded";
        }
    }
}

// The sound pack: every cue the game plays, with sounds the engine decodes.

#include "tests/assets/ContentFolder.h"

#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/core/EngineServices.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "game/ui/SoundCueNames.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;
namespace cues = game::SoundCues;

namespace {

// The shared table of the game's cue names, in its order.
const NameId* const TableOfCues[] = {
    &cues::ObjectivesWindow, &cues::AchievementUnlocked, &cues::TutorialWindow, &cues::ButtonMissed,
    &cues::ButtonClick, &cues::ButtonOver, &cues::ObjFound, &cues::HOHint, &cues::ComicsMusic,
    &cues::MiniGamesMusic, &cues::MenuMusic, &cues::MainMenuAmbient, &cues::MainMenuCarOut, &cues::MainMenuCarTo,
    &cues::Bus, &cues::Helicopter, &cues::Building, &cues::Upgrading, &cues::Destroying,
    &cues::CleaningDecoration, &cues::Sold, &cues::Bought, &cues::FeatureCommercial, &cues::FeatureFactory,
    &cues::FeatureREAgency, &cues::FeaturePRAgency, &cues::TimedActionEnd, &cues::AlmostEnd, &cues::TimeOver,
    &cues::LevelCompleted, &cues::Income, &cues::MaterialsDelivered, &cues::WorkersTrained, &cues::Broken,
    &cues::Dirty, &cues::MoneyLetter, &cues::GameCar, &cues::ForSale, &cues::BuyRequest, &cues::SoundVolumeChange,
};

// A driver whose sounds are stand-ins for the files the engine's decoders
// accept: the pack then loads as far as the game's device would load it.
class DecodingDriver : public NullAudioDriver {
public:
    DecodingDriver() : NullAudioDriver(AudioCreationParameters(), nullptr, nullptr) {}
    // The stream is made only to learn whether a registered decoder accepts the file; it is
    // released on return, and the scripted sound that takes its place carries just the file name.
    // A file that no decoder accepts gives null, as a failed load would.
    ISoundSource* createSound(IReadFile* file, const ContentId& key) override
    {
        RefPtr<SoundStream> stream(EngineServices::getInstance()->getSoundDecoderRegistry()->createSoundStream(file, key));
        return stream ? new ScriptedSound(nullptr, toUtf8(file->getFileName())) : nullptr;
    }
};

} // namespace

// Loads the pack through the content manager, as a running game would, so the processors and the
// driver above take part. The log is then searched for complaints, and the cues are indexed by
// name to compare them with the table.
TEST(SoundPackContent, DefinesEveryCueOfTheGamesTableInItsGroup)
{
    // Checked while compiling: the array's size divided by that of one pointer is its length. A
    // cue added to the table stops the build until this number is changed with it.
    static_assert(sizeof(TableOfCues) / sizeof(TableOfCues[0]) == 40, "the game's table has 40 cues");
    RefPtr<VirtualFileSystem> files(new VirtualFileSystem());
    // The content folder is mounted as an archive, which is why the pack is asked for below by a
    // path relative to that folder.
    ASSERT_TRUE(files->addFileArchive(fromUtf8(contentFolder().data(), contentFolder().size()), nullptr));
    RefPtr<DecodingDriver> driver(new DecodingDriver());
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(nullptr, files.get(), nullptr));
    // The audio processors must be registered before the pack is requested, since the content
    // manager loads through them.
    addAudioContentProcessors(*processors, driver.get());
    RefPtr<CContentManager> content(new CContentManager(nullptr, files.get(), processors.get()));
    // Starts capturing just before the load, so the two searches below see the messages of the
    // load.
    LogCapture log;
    RefPtr<SoundPack> pack(static_cast<SoundPack*>(content->getContent(ECT_SOUND_PACK, L"sounds/SoundPack.xml", true)));
    ASSERT_TRUE(pack) << "sounds/SoundPack.xml loads as a sound pack";
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WRN: "), std::string::npos) << log.text();

    std::map<s32, const SoundCue*> byName;
    // The map's emplace returns false for a key it already holds, so a second cue of the same name
    // fails here and the first one stays in the map.
    for (u32 i = 0; i < pack->getCueCount(); ++i)
        EXPECT_TRUE(byName.emplace(pack->getCue(i)->getName().getId(), pack->getCue(i)).second)
            << pack->getCue(i)->getName().getString().c_str() << " is defined once";
    for (const NameId* name : TableOfCues) {
        const auto found = byName.find(name->getId());
        // Fatal, because the iterator is dereferenced next. It also means that the lookups after
        // the loop find their cues.
        ASSERT_TRUE(found != byName.end()) << "the cue " << name->getString().c_str() << " is in the sound pack";
        const SoundCue& cue = *found->second;
        // Only these three count as music. The menu's ambience does not: it loops too, but has to
        // be in group 0 or 2 so that it can sound together with the music.
        const bool music = *name == cues::MenuMusic || *name == cues::ComicsMusic || *name == cues::MiniGamesMusic;
        if (music) {
            EXPECT_EQ(cue.getGroup(), 1) << name->getString().c_str() << " is music: one at a time, faded";
            EXPECT_TRUE(cue.isLooping()) << name->getString().c_str() << " loops";
        } else {
            EXPECT_TRUE(cue.getGroup() == 0 || cue.getGroup() == 2)
                << name->getString().c_str() << " plays among the effects, not over the music";
        }
    }
    EXPECT_TRUE(byName.at(cues::MainMenuAmbient.getId())->isLooping()) << "the street ambience loops under the music";
    EXPECT_TRUE(byName.at(cues::Building.getId())->isLooping()) << "a building's state sound loops while it lasts";
}

// Works in both directions: each sound the pack names must exist and decode, and each sound file
// in the content must be named by the pack.
TEST(SoundPackContent, EverySoundFileDecodes)
{
    const XmlElement pack = readContentXml("sounds/SoundPack.xml");
    SoundDecoderRegistry* decoders = EngineServices::getInstance()->getSoundDecoderRegistry();
    ASSERT_TRUE(decoders);
    std::set<std::string> named;
    for (const XmlElement* sound : pack.all("Sound")) {
        // The resolved name serves twice, to open the file and to be compared with the content's
        // file list, so it must have the same form as the names in that list.
        const std::string name = resolveInside("sounds/SoundPack.xml", sound->attribute("Filename"));
        // Several cues may share a file. It is then decoded once for each use but stands in the
        // set only once.
        named.insert(name);
        const std::string path = contentPath(name);
        RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
        ASSERT_TRUE(file) << name << " is in the content";
        RefPtr<SoundStream> stream(decoders->createSoundStream(file.get(), ContentId()));
        ASSERT_TRUE(stream) << name << " decodes";
        EXPECT_EQ(stream->getSampleRate(), 44100) << name;
        EXPECT_GT(stream->getLength(), 1000u) << name << " is not empty";
        // The length test comes first because a shorter name would make the start position wrap
        // around and compare would throw. For "theme.ogg", 9 characters long, the last 4 from
        // position 5 are compared, and two channels are expected.
        const bool ogg = name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0;
        EXPECT_EQ(stream->getChannels(), ogg ? 2 : 1) << name << ": music in stereo, effects in mono";
    }
    for (const std::string& file : contentFiles(".wav"))
        EXPECT_TRUE(named.count(file)) << file << " is made but no cue plays it";
    for (const std::string& file : contentFiles(".ogg"))
        EXPECT_TRUE(named.count(file)) << file << " is made but no cue plays it";
}

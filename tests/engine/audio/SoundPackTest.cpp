/*
 * Checks how an XML sound pack becomes cues, using scripted or silent drivers so that no audio
 * device is needed. The fixture links a memory file system, the content processors and a content
 * manager to a driver that records its loads. A pack is requested through the content manager, the
 * cues' sounds are requested while it is being read, and those requests end in the driver's
 * createSound. The tests then compare the cues, the driver's record, the log and the cache with
 * what the XML asked for. The last test builds the same chain on a plain NullAudioDriver, where
 * the cues load but their sounds do not.
 */
#include "AudioTestSupport.h"

#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/resources/ContentTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// A driver whose sounds are scripted; it notes each file it was asked for
// with the streaming threshold in force at that moment.
class ScriptedDriver : public NullAudioDriver {
public:
    ScriptedDriver() : NullAudioDriver(AudioCreationParameters(), nullptr, nullptr) {}
    // An entry reads "path@threshold" with the threshold in decimal, so click.wav loaded at
    // 0x40000 is noted as "sounds/click.wav@262144". The bytes are not looked at: whatever the
    // file holds, the caller gets a new ScriptedSound named after its path.
    ISoundSource* createSound(IReadFile* file, const ContentId& key) override
    {
        created.push_back(narrow(file->getFileName()) + "@" + std::to_string(getStreamingThreshold()));
        return new ScriptedSound(nullptr, narrow(file->getFileName()));
    }
    // Kept in call order, so comparing the whole vector also checks the order in which sounds
    // load.
    std::vector<std::string> created;
};

class SoundPackTest : public testing::Test {
protected:
    SoundPackTest()
        : driver(new ScriptedDriver), files(new MemoryFileSystem),
          processors(new CContentProcessorsManager(nullptr, files.get(), nullptr))
    {
        // Hands the driver to the processors, which is how a request for ECT_SOUND reaches
        // ScriptedDriver::createSound.
        addAudioContentProcessors(*processors, driver.get());
        content.reset(new CContentManager(nullptr, files.get(), processors.get()));
        // The word "sound" is enough content because the scripted driver decodes nothing. No
        // sounds/missing.ogg is added, and the first test relies on its absence.
        for (const char* name : {"sounds/click.wav", "sounds/music/menu.ogg", "sounds/music/menu2.ogg", "sounds/big.ogg"})
            files->addFile(name, "sound");
    }

    // The pack sits at a fixed path in sounds/, so a cue's "click.wav" means sounds/click.wav. The
    // result is null if nothing was loaded or the content is not a SoundPack, hence the
    // ASSERT_TRUE(pack) in the callers.
    RefPtr<SoundPack> loadPack(const std::string& xml)
    {
        files->addFile("sounds/SoundPack.xml", xml);
        return RefPtr<SoundPack>(dynamic_cast<SoundPack*>(content->getContent(ECT_SOUND_PACK, L"sounds/SoundPack.xml", false)));
    }

    // Members are built in this order and destroyed in reverse. The processors and the content
    // manager take raw pointers to the members above them, so moving a declaration up would pass
    // on a pointer that is not set yet.
    RefPtr<ScriptedDriver> driver;
    RefPtr<MemoryFileSystem> files;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> content;
};

} // namespace

TEST_F(SoundPackTest, ReadsItsCuesWithTheirSoundsRelativeToThePack)
{
    LogCapture capture;
    // The XML collects the awkward cases: a Sound outside any cue, a cue nested in a foreign
    // element, a foreign element between two sounds, a file that does not exist, cues closed in
    // their own tag, a repeated name, and a cue after the root has ended.
    RefPtr<SoundPack> pack = loadPack(
        "<?xml version=\"1.0\"?>\n<SoundPack>\n"
        "  <SoundCue Name=\"ButtonClick\" GroupID=\"0\" Vol=\"0.5\" Loop=\"true\"><Sound Filename=\"click.wav\"/></SoundCue>\n"
        "  <Sound Filename=\"click.wav\"/>\n"
        "  <Comment Text=\"skipped\"><SoundCue Name=\"Nested\"/></Comment>\n"
        "  <SoundCue Name=\"MenuMusic\" GroupID=\"1\" Loop=\"True\">\n"
        "    <Sound Filename=\"music/menu.ogg\"/><Other/><Sound Filename=\"missing.ogg\"/><Sound Filename=\"music/menu2.ogg\"/>\n"
        "  </SoundCue>\n"
        "  <SoundCue Name=\"Empty\" Loop=\"1\"/>\n"
        "  <SoundCue Name=\"AfterEmpty\"><Sound Filename=\"click.wav\"/></SoundCue>\n"
        "  <SoundCue Name=\"ButtonClick\" GroupID=\"2\"/>\n"
        "</SoundPack>\n<SoundCue Name=\"AfterTheEnd\"/>\n");
    ASSERT_TRUE(pack);
    EXPECT_TRUE(capture.contains("sounds/missing.ogg")) << "the content manager names the missing sound";
    EXPECT_EQ(pack->getContentFlags(), u32(ECFL_SHARED));
    // Absent attributes give group -1, volume 1 and no loop. MenuMusic lists three sounds but
    // counts 2, because missing.ogg is dropped, and its Loop="True" is as false as the "1" of
    // Empty.
    const struct {
        const char* name;
        s32 group;
        f32 volume;
        bool loop;
        u32 sounds;
    } expected[] = {
        {"ButtonClick", 0, 0.5f, true, 1}, {"Nested", -1, 1.0f, false, 0}, {"MenuMusic", 1, 1.0f, false, 2},
        {"Empty", -1, 1.0f, false, 0},     {"AfterEmpty", -1, 1.0f, false, 1}, {"ButtonClick", 2, 1.0f, false, 0},
    };
    // Has to be an ASSERT: the loop below indexes expected with the pack's own count, so a longer
    // pack would read past the table.
    ASSERT_EQ(pack->getCueCount(), std::size(expected)) << "every SoundCue inside the pack, in file order";
    for (u32 i = 0; i < pack->getCueCount(); ++i) {
        SoundCue* cue = pack->getCue(i);
        EXPECT_EQ(cue->getName(), NameId(expected[i].name)) << i;
        EXPECT_EQ(cue->getGroup(), expected[i].group) << expected[i].name;
        EXPECT_FLOAT_EQ(cue->getVolume(), expected[i].volume) << expected[i].name;
        EXPECT_EQ(cue->isLooping(), expected[i].loop) << expected[i].name << ": only \"true\" loops";
        EXPECT_EQ(cue->getSoundCount(), expected[i].sounds) << expected[i].name;
    }
    // The dropped file leaves no gap: menu2.ogg is the third Sound of the cue in the XML but has
    // index 1.
    EXPECT_EQ(static_cast<ScriptedSound*>(pack->getCue(2)->getSound(1))->name, "sounds/music/menu2.ogg")
        << "sound names are relative to the pack file";
    // A folder left on the stack would make later relative names resolve under sounds/.
    EXPECT_EQ(content->getDirectoryDepth(), 1u) << "the pack's folder is popped again";

    // Registration plays nothing, so the manager can do without a driver.
    SoundManager manager(nullptr);
    pack->registerCues(manager);
    // Six cues less the second ButtonClick make 5.
    EXPECT_EQ(manager.getCueCount(), 5u) << "a repeated name is not registered";
    EXPECT_EQ(manager.findCue(NameId("ButtonClick")), pack->getCue(0)) << "the first cue of a name wins";
    EXPECT_EQ(manager.findCue(NameId("ButtonClick"))->getOwner(), &manager);
}

TEST_F(SoundPackTest, CueNamesNarrowAsTheEnginesNamesDoWhateverTheirLength)
{
    const std::string longName(200000, 'n');
    // C3 A9 is the UTF-8 form of U+00E9, which fits in one byte. The second name uses a character
    // reference to a code above 255, where 0x151 & 0xFF = 0x51.
    RefPtr<SoundPack> pack = loadPack("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SoundPack>"
                                      "<SoundCue Name=\"Caf\xC3\xA9\"/><SoundCue Name=\"Caf&#x151;\"/>"
                                      "<SoundCue Name=\"" + longName + "\"/></SoundPack>");
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->getCueCount(), 3u);
    EXPECT_EQ(pack->getCue(0)->getName(), NameId("Caf\xE9")) << "Latin-1 characters are kept as their byte";
    EXPECT_EQ(pack->getCue(1)->getName(), NameId("CafQ"))
        << "other characters keep their low byte (U+0151: 'Q'), as every 8-bit name of the engine does";
    // Compared as text, because two NameIds built from the same string could match even if both
    // had been cut short.
    EXPECT_EQ(std::string(pack->getCue(2)->getName().getString().c_str()), longName) << "a long name is kept whole";
}

TEST_F(SoundPackTest, StreamingTypeSetsTheThresholdWhileTheCuesSoundsLoad)
{
    driver->setStreamingThreshold(0x40000);
    // Cue C comes last and has no StreamingType, so its entry shows that the threshold was
    // restored between cues and not just at the end of the pack. Types 1 and 2 show up as 0 and
    // 0xFFFFFFFF.
    RefPtr<SoundPack> pack = loadPack("<SoundPack>"
                                      "<SoundCue Name=\"A\" StreamingType=\"1\"><Sound Filename=\"click.wav\"/></SoundCue>"
                                      "<SoundCue Name=\"B\" StreamingType=\"2\"><Sound Filename=\"big.ogg\"/></SoundCue>"
                                      "<SoundCue Name=\"C\"><Sound Filename=\"music/menu.ogg\"/></SoundCue>"
                                      "</SoundPack>");
    ASSERT_TRUE(pack);
    EXPECT_EQ(driver->created, (std::vector<std::string>{"sounds/click.wav@0", "sounds/big.ogg@4294967295",
                                                          "sounds/music/menu.ogg@262144"}))
        << "1 streams every sound, 2 none, 0 keeps the driver's threshold";
    EXPECT_EQ(driver->getStreamingThreshold(), 0x40000u) << "the threshold is restored after each cue";
}

TEST_F(SoundPackTest, TheSoundProcessorFollowsTheDriverAndReleasesCachedSoundsWithIt)
{
    IContentProcessor* sounds = processors->findProcessor(ECT_SOUND);
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->getPriority(), 1);
    EXPECT_EQ(sounds->getEventMask() & EEC_DEVICE, u32(EEC_DEVICE)) << "it hears the device's driver events";
    ASSERT_NE(processors->findProcessor(ECT_SOUND_PACK), nullptr);
    EXPECT_TRUE(processors->findProcessor(ECT_SOUND_PACK)->save(content.get(), nullptr, nullptr, nullptr))
        << "saving a pack succeeds and writes nothing";

    RefPtr<IContent> first(content->getContent(ECT_SOUND, L"sounds/click.wav", false));
    ASSERT_TRUE(first);
    // The count must be 1 here, or the 0 after the release event would prove nothing.
    EXPECT_EQ(content->getCachedCount(ECT_SOUND), 1u);

    const RefPtr<CEvent> releasing(new CEventDeviceAudioDriverReleasing());
    // The event goes to the processors and to the content manager separately, as neither is
    // attached to the other here. The cache empties although first still holds a reference to the
    // sound.
    processors->deliver(EEP_SELF_THEN_DOWN, releasing.get());
    content->deliver(EEP_SELF_THEN_DOWN, releasing.get());
    EXPECT_EQ(content->getCachedCount(ECT_SOUND), 0u) << "no cached sound outlives its driver";
    {
        // Opened in its own block so that it captures the log of this one failed request. The file
        // still exists; what is lacking is a driver to make the sound.
        LogCapture capture;
        EXPECT_EQ(content->getContent(ECT_SOUND, L"sounds/click.wav", false), nullptr) << "no driver, no sound";
        EXPECT_TRUE(capture.contains("ERR: Content file could not be read (\"isnd\"): sounds/click.wav"));
    }

    RefPtr<ScriptedDriver> next(new ScriptedDriver);
    const RefPtr<CEvent> created(new CEventDeviceAudioDriverCreated(next.get()));
    processors->deliver(EEP_SELF_THEN_DOWN, created.get());
    RefPtr<IContent> again(content->getContent(ECT_SOUND, L"sounds/click.wav", false));
    EXPECT_TRUE(again);
    // One entry in the new driver's record shows both that the request was not answered from the
    // cache and that the processor has switched drivers.
    EXPECT_EQ(next->created.size(), 1u) << "the sound is loaded anew through the new driver";
}

TEST(SoundPack, OnTheNullDriverLoadsItsCuesWithoutSoundsAndWarnsOnce)
{
    RefPtr<NullAudioDriver> silent(new NullAudioDriver(AudioCreationParameters(), nullptr, nullptr));
    RefPtr<MemoryFileSystem> files(new MemoryFileSystem);
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(nullptr, files.get(), nullptr));
    addAudioContentProcessors(*processors, silent.get());
    RefPtr<CContentManager> content(new CContentManager(nullptr, files.get(), processors.get()));
    files->addFile("sounds/click.wav", "sound");
    files->addFile("sounds/SoundPack.xml",
                   "<SoundPack>\n"
                   "  <SoundCue Name=\"ButtonClick\" GroupID=\"0\"><Sound Filename=\"click.wav\"/></SoundCue>\n"
                   "  <SoundCue Name=\"Music\" GroupID=\"1\" Loop=\"true\">\n"
                   "    <Sound Filename=\"click.wav\"/><Sound Filename=\"missing.ogg\"/>\n"
                   "  </SoundCue>\n"
                   "</SoundPack>\n");
    // Starts after the setup, because the test compares the whole captured text with a single
    // line.
    LogCapture capture;
    RefPtr<SoundPack> pack(
        dynamic_cast<SoundPack*>(content->getContent(ECT_SOUND_PACK, L"sounds/SoundPack.xml", false)));
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->getCueCount(), 2u) << "the cues are there, so that playing them is a silent no-op";
    EXPECT_EQ(pack->getCue(1)->getGroup(), 1);
    EXPECT_EQ(pack->getCue(1)->getSoundCount(), 0u);
    // The 3 counts Sound elements over both cues, 1 + 2. It includes missing.ogg, which brings no
    // error of its own since no sound is requested.
    EXPECT_EQ(capture.text(), "INF: No audio device: the 3 sounds of sounds/SoundPack.xml are not loaded\r\n")
        << "one line for the pack, no error for each sound";
}

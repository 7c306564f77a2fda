// The level's content against what the running level looks up by name:
// the instant upgrade's effect and the state it plays, the money letters'
// children, the sound cues and the dictionary tags of the completion's
// blocks. The level skips what it does not find, so only this check shows
// a gap.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/level/BuildingContentNames.h"
#include "game/level/LevelSceneContentNames.h"

#include "engine/core/Dictionary.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cstring>
#include <set>

using namespace engine;
using namespace enginetest;

namespace {

} // namespace

// Everything is resolved from the real content files: the atlases are loaded first, then the
// template collection, then each name from the game's own constants is looked up. ASSERT is used
// where a later line dereferences the pointer, and EXPECT elsewhere, so one run reports as many
// gaps as it can.
TEST(LevelSceneContent, TheTemplatesTheLevelClonesAreThereWithTheirChildrenAndStates)
{
    ContentOnDisk content(&gameNodeFactory());
    content.loadAllAtlases();
    TemplateCollectionNode* templates = content.loadTemplates(L"levels/common/TemplateCollection.vscn");
    ASSERT_TRUE(templates) << "the levels' template collection loads";

    // The picture is asked for by name, which works only while the atlas that defines it is
    // loaded, so this has to stay after loadAllAtlases.
    RefPtr<CAtlasTexture> rain(content.content->getAtlasTexture(fromUtf8(game::LevelSceneContent::RainPicture,
                                                                          strlen(game::LevelSceneContent::RainPicture)),
                                                                 false));
    EXPECT_TRUE(rain) << "the rain's picture";
    // One WeatherParticle element is enough to pass; the values inside it are not looked at.
    const XmlElement rainTuning = readContentXml(game::LevelSceneContent::RainConfiguration);
    EXPECT_FALSE(rainTuning.all("WeatherParticle").empty()) << "the rain's tuning";

    const BaseNode* effect = templates->getTemplate(game::LevelSceneContent::LevelUpEffect);
    ASSERT_TRUE(effect) << "the instant upgrade's effect";
    EXPECT_TRUE(animates(effect, game::LevelSceneContent::Anim)) << "LevelUpEffect plays Anim";
    // Two letters with three states each give six state checks. A letter that is not found ends
    // the whole test, because the checks below dereference it.
    for (NameId letterName : {game::BuildingContent::MoneyLetter, game::BuildingContent::MoneyLetterUp}) {
        const BaseNode* letter = templates->getTemplate(letterName);
        ASSERT_TRUE(letter) << letterName.getString().c_str();
        EXPECT_TRUE(letter->findChild(game::BuildingContent::Text, 1)) << "the letter shows its money";
        EXPECT_TRUE(letter->findChild(game::BuildingContent::Progress, 1)) << "the letter shows its time";
        for (NameId state : {game::BuildingContent::Appear, game::BuildingContent::Disappear,
                             game::BuildingContent::DisappearHit})
            EXPECT_TRUE(animates(letter, state)) << letterName.getString().c_str() << " plays "
                                                 << state.getString().c_str();
    }
}

// Cues and tags are plain strings in the game's tables, so each is compared with what the content
// files define. A failure names the cue or tag at fault and the loop goes on to the next.
TEST(LevelSceneContent, TheSoundPackAndDictionaryHaveTheLevelsCuesAndHints)
{
    const std::set<std::string> cues = soundCues();
    for (const char* cue : game::LevelSceneContent::CueNames)
        EXPECT_TRUE(cues.count(cue)) << "the sound pack plays the cue " << cue;

    RefPtr<Dictionary> dictionary = contentDictionary();
    ASSERT_TRUE(dictionary) << "the content's dictionary loads";
    for (const char* tag : game::LevelSceneContent::BlockedHintTags) {
        const core::stringw text = dictionary->getText(tag);
        // Two results count as a gap: an empty text, and the tag itself between percent signs. For
        // a tag Hint the second would be "%Hint%", which is not empty and would pass a check for
        // emptiness alone.
        EXPECT_FALSE(text.empty() || text == core::stringw(("%" + std::string(tag) + "%").c_str()))
            << "the dictionary has " << tag;
    }
}

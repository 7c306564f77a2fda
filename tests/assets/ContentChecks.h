#pragma once
// What the content tests ask of the scenes and files they read: the class
// a node was read as, whether a node shows a state, the settings the levels
// are played in, the sound pack's cues and the content's dictionary.

#include "tests/assets/ContentFolder.h"

#include "engine/core/Dictionary.h"
#include "engine/core/Unicode.h"
#include "engine/scene/BaseNode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace enginetest {

inline std::string classOf(const engine::BaseNode* node) { return engine::toUtf8(node->getClassNameW()); }

// A state shows on a node when the node itself animates it (a node that is
// played directly) or one of its descendants does (the node's setState
// plays its children). A missing node shows none.
inline bool animates(const engine::BaseNode* node, engine::NameId state)
{
    if (!node)
        return false;
    if (node->getStateAnimator(state))
        return true;
    for (engine::u32 i = 0; i < node->getChildCount(); ++i)
        if (animates(node->getChild(i), state))
            return true;
    return false;
}
inline bool animates(const engine::BaseNode* node, const char* state) { return animates(node, engine::NameId(state)); }
inline bool animates(const engine::BaseNode* node, const std::string& state) { return animates(node, state.c_str()); }

// The settings the levels are played in (their SettingIndex values).
inline std::set<std::string> levelSettings()
{
    std::set<std::string> settings;
    for (const std::string& file : contentFiles("LevelConfiguration.xml")) {
        const XmlElement level = readContentXml(file);
        for (const XmlElement* value : level.all("int"))
            if (value->attribute("Name") == "SettingIndex")
                settings.insert(value->attribute("Value"));
    }
    EXPECT_FALSE(settings.empty()) << "the levels name their settings";
    return settings;
}

// The names of the sound pack's cues.
inline std::set<std::string> soundCues()
{
    std::set<std::string> cues;
    const XmlElement pack = readContentXml("sounds/SoundPack.xml");
    for (const XmlElement* cue : pack.all("SoundCue"))
        cues.insert(cue->attribute("Name"));
    return cues;
}

// The content's dictionary; null when it does not load.
inline engine::RefPtr<engine::Dictionary> contentDictionary()
{
    using namespace engine;
    const std::string path = contentPath("strings/Dictionary.xml");
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    if (!file)
        return RefPtr<Dictionary>();
    RefPtr<Dictionary> dictionary(new Dictionary());
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    return dictionary->load(reader.get()) ? dictionary : RefPtr<Dictionary>();
}

} // namespace enginetest

#pragma once
// What the content tests ask of the scenes and files they read: the class
// a node was read as, whether a node shows a state, and the settings the
// levels are played in.

#include "tests/assets/ContentFolder.h"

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

} // namespace enginetest

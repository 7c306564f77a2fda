#pragma once
// The goals of a level: the <Objective> elements of the <Objectives> list in
// the level's "LevelConfiguration.xml", one of nine kinds by "Type":
//
//   Money, Income, Workers, GuestsCount, Rating: a store or total of the
//     level against "Value";
//   HaveTypedBuildingsCount: buildings of the listed kinds (and places);
//   HaveEachTypeBuildingsCount: "Value" buildings of each listed kind;
//   TypedHistoryActionsCount: finished actions of one code in the history;
//   HaveConcurrentFeatures: pairs (kind, feature index) running at once.
//
// A level is passed when every goal is done. Goals test themselves against
// the running level (IGameLevel), describe themselves, show their progress
// as "reached/needed", and name their icon, hint and briefing texts, all
// dictionary tags or texts formatted through the dictionary.
//
// The compound kinds look at the description a place counts as: none while
// the building is demolished, the previous one while it is under
// construction (a new building therefore does not count), and none for a
// description of Level 0. "Working and owned" means owned, not on sale, in
// no service task (building state 3) and in service state 0.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"
#include "engine/core/ReferenceCounted.h"

#include <memory>
#include <vector>

namespace engine {
class XmlReader;
}

namespace game {

class IGameLevel;

class GLevelGoal {
public:
    virtual ~GLevelGoal() = default;

    // Called when the goals start; only the concurrent-features goal keeps
    // anything to forget.
    virtual void reset() {}
    virtual bool isDone(const IGameLevel& level) = 0;
    // The goal's sentence; full asks for the long form where a kind has one.
    virtual core::stringw getInfoText(bool full) const = 0;
    // The amount reached, "/", the amount needed.
    virtual core::stringw getProgressText(const IGameLevel& level) const = 0;
    // A dictionary tag; empty for the kinds without a hint.
    virtual core::stringw getHintText() const { return core::stringw(); }
    // Reads the attributes of the <Objective> element the reader stands on.
    virtual void read(XmlReader* reader);

    // "scenes/images/GameMenu/GoalIcons/" and the icon's file name.
    const core::stringw& getIconPath() const { return iconPath; }
    // The briefing tag; empty unless the kind sets one.
    const core::stringw& getTaskText() const { return briefing; }

protected:
    explicit GLevelGoal(const wchar_t* defaultIcon);
    void setIcon(const core::stringw& fileName);

    core::stringw iconPath;
    core::stringw briefing;
};

// A new goal of the kind named exactly so, or null.
std::unique_ptr<GLevelGoal> createLevelGoal(const core::stringc& type);

class GLevelGoals : public ReferenceCounted {
public:
    // The reader stands on an opening <Objectives>: destroys the goals held,
    // then appends one goal per <Objective> of a known "Type" up to
    // </Objectives> (a self-closing list is complete and empty). False when
    // the document ended first.
    bool load(XmlReader* reader);

    u32 getCount() const { return static_cast<u32>(goals.size()); }
    GLevelGoal* get(u32 index) const { return goals[index].get(); }
    void append(std::unique_ptr<GLevelGoal> goal) { goals.push_back(std::move(goal)); }

private:
    std::vector<std::unique_ptr<GLevelGoal>> goals;
};

} // namespace game

#pragma once
// SetStates: the instant animator item that puts its target node, or some
// of the target's direct children, into named states each time it is
// started (with apply): an entry without child names sets the state on the
// target (BaseNode::setState); an entry with names plays the state's
// animator on each direct child of those names (names that match no direct
// child are skipped). Like SetProps it belongs in the start and end lists.
// In a scene file:
//   <EndAnimator Type="SetStates">
//       <State Name="Focus" Children="OkButton;CancelButton" />
//   </EndAnimator>

#include "engine/scene/AnimatorItem.h"

namespace engine {

struct SetStatesEntry {
    NameId state;
    core::array<NameId> children;
};

class SetStates : public ClassIdentity<SetStates, Base> {
public:
    static constexpr u32 TYPE_ID = EAIT_SET_STATES;
    static constexpr char CLASS_NAME[] = "SetStates";

    SetStates();

    void start(f32 timeMs, bool apply) override;
    f32 getTime() const override { return 0.f; }
    s32 getDuration() const override { return 0; }
    // "State" elements without a name are dropped.
    void readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                 const core::stringw& elementName) override;
    void writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName) override;
    Base* clone(BaseNode* node, SceneManager* sceneManager) override;

    const core::array<SetStatesEntry>& getEntries() const { return entries; }
    // Entries for the empty state are not kept.
    void addEntry(const SetStatesEntry& entry);

private:
    core::array<SetStatesEntry> entries;
};

} // namespace engine

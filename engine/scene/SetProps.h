#pragma once
// SetProps: the instant animator item that sets a fixed collection of
// reflected property values on its target node each time it is started
// (with apply). Values whose name the target's class does not publish are
// skipped. It has no time of its own: it belongs in the start and end
// lists of an Animator; placed in the timeline it detaches at its first
// tick without reporting an end. In a scene file the values stand directly
// inside the item's element:
//   <StartAnimator Type="SetProps">
//       <bool Name="Visible" Value="false" />
//   </StartAnimator>

#include "engine/core/Properties.h"
#include "engine/scene/AnimatorItem.h"

namespace engine {

class SetProps : public ClassIdentity<SetProps, Base> {
public:
    static constexpr u32 TYPE_ID = EAIT_SET_PROPS;
    static constexpr char CLASS_NAME[] = "SetProps";

    SetProps();

    // Maps the values to the target's properties by name.
    void setTarget(BaseNode* node) override;
    void start(f32 timeMs, bool apply) override;
    f32 getTime() const override { return 0.f; }
    s32 getDuration() const override { return 0; }
    void readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                 const core::stringw& elementName) override;
    void writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName) override;
    Base* clone(BaseNode* node, SceneManager* sceneManager) override;

    // Never null. The values are shared with the item's clones until one is
    // changed: the non-const form gives this item a collection of its own
    // first.
    const Properties* getProperties() const { return properties.get(); }
    Properties* getProperties();

private:
    // A copy's start: clone hands it the values it shares.
    explicit SetProps(RefPtr<Properties> values);

    core::array<s32> propertyMap;
    RefPtr<Properties> properties;
};

} // namespace engine

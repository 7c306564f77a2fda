#pragma once
// Base: the common base class of animator items, the pieces an Animator
// plays for a node state (Animator.h). An item animates its target node,
// the node of its Animator. It may stand in one of three lists of its
// Animator: start items and end items are applied once, at time 0;
// timeline items are started at time 0 and then played over time by a
// timer manager (play registers them), and report their end to their
// Animator (CEventAnimatorItemFinished). The engine's item classes are KeyFrame,
// SetProps and SetStates; item classes are created by class name through
// the node factory, so the game may add its own.
//
// An item knows its Animator and its target without counting them: the
// Animator's lists hold the items. Times are milliseconds of the clock of
// the timer manager that plays the item. Interval 20 ms unless the item
// class sets another; the item's own update detaches it at once.
//
// clone hands the caller a new item with the same configuration. Each
// change of what clone copies (the configuration, and a key frame's working
// values) calls noteChanged first, which tells the Animator to forget the
// image its node's clones share (Animator.h); an item class of the game's
// does the same.

#include "engine/core/ClassIdentity.h"
#include "engine/core/IPropertiesSerializable.h"
#include "engine/core/PropertyTable.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/NodeEvents.h"

namespace engine {

class Animator;
class BaseNode;
class CContentManager;
class SceneManager;
class XmlReader;
class XmlWriter;

// The type ids of the engine's item classes.
enum EAnimatorItemTypeId : u32 {
    EAIT_BASE = 0,
    EAIT_KEY_FRAME = 1,
    EAIT_SET_PROPS = 2,
    EAIT_SET_STATES = 3,
};

class Base : public EventReceiver, public IPropertiesSerializable, public PropertyObject, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = EAIT_BASE;

    Base();
    ~Base() override;

    virtual const core::stringc& getClassName() const;
    virtual const core::stringw& getClassNameW() const;
    virtual u32 getTypeId() const { return TYPE_ID; }
    // True for the class's own id, each ancestor's id and 0.
    virtual bool isKindOf(u32 typeId) const { return typeId == EAIT_BASE; }
    virtual void setTarget(BaseNode* node) { target = node; }
    // Puts the item at timeMs; applies its values when apply is true.
    virtual void start(f32 timeMs, bool apply) = 0;
    // The item's current time and its total length, in ms.
    virtual f32 getTime() const = 0;
    virtual s32 getDuration() const = 0;
    // Registers the item on timers (leaving the manager it was on) and marks
    // it playing; true.
    virtual bool play(ITimerManager* timers);
    // Unregisters the item; with notify, reports its end (finish). The
    // result is not used.
    virtual bool stop(bool jumpToEnd, bool notify);
    // Reads the item's element (named elementName; the reader on its start
    // tag) and leaves the reader on its closing tag. The scene manager is
    // not used by the engine's items.
    virtual void readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                         const core::stringw& elementName) = 0;
    virtual void writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName) = 0;
    // The engine's items ignore both arguments.
    virtual Base* clone(BaseNode* node, SceneManager* sceneManager) = 0;

    // Detaches at once.
    bool update(u32 elapsedMs) override { return false; }

    void setAnimator(Animator* owner) { animator = owner; }
    Animator* getAnimator() const { return animator; }
    BaseNode* getTarget() const { return target; }
    NameId getName() const { return name; }
    void setName(NameId value)
    {
        noteChanged();
        name = value;
    }
    bool isPlaying() const { return playing; }
    u32 getPeriod() const { return interval; }

    // Reports the end of the item to its Animator (CEventAnimatorItemFinished, through the
    // Animator's onEvent); clears playing. The Animator's answer, or false
    // without an Animator that takes node events.
    bool finish(s32 timeMs, bool looped);

protected:
    // The item element's start tag with "Type" and, when the item has a
    // name, "Name", followed by the given further attributes.
    void writeItemElement(XmlWriter* writer, const core::stringw& elementName,
                          core::array<core::stringw> names = core::array<core::stringw>(),
                          core::array<core::stringw> values = core::array<core::stringw>()) const;
    void setPeriod(u32 periodMs) { interval = periodMs; }
    // Before a change of what clone copies.
    void noteChanged();

    NameId name;
    Animator* animator = nullptr;
    BaseNode* target = nullptr;
    bool playing = false;
};

} // namespace engine

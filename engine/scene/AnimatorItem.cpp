/*
 * Implements what the item classes share: registration on a timer manager, the report of an item's
 * end and the opening element in a scene file. play moves the item onto a timer manager; stop
 * takes it off and, on request, runs finish, which sends a pooled event through the owning
 * Animator's onEvent. noteChanged makes that Animator drop the image its clones share, so it has
 * to run before the change.
 */
#include "engine/scene/AnimatorItem.h"

#include "engine/core/EventPool.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlWriter.h"
#include "engine/scene/Animator.h"

namespace engine {

Base::Base()
{
    interval = 20;
}

// The IUpdatable part leaves its timer manager.
Base::~Base() = default;

const core::stringc& Base::getClassName() const
{
    static const core::stringc className("Base");
    return className;
}

const core::stringw& Base::getClassNameW() const
{
    static const core::stringw className(L"Base");
    return className;
}

void Base::noteChanged()
{
    if (animator)
        animator->forgetImage();
}

bool Base::play(ITimerManager* timers)
{
    // Playing again on the same manager leaves the registration as it is; null just takes the item
    // off its old manager.
    if (timers != getTimerManager()) {
        if (ITimerManager* old = getTimerManager())
            old->removeTimer(this);
        if (timers)
            timers->addTimer(this);
    }
    playing = true;
    return true;
}

bool Base::stop(bool jumpToEnd, bool notify)
{
    if (ITimerManager* timers = getTimerManager())
        timers->removeTimer(this);
    if (notify) {
        playing = false;
        finish(0, false);
    }
    return true;
}

bool Base::finish(s32 timeMs, bool looped)
{
    playing = false;
    if (!animator || !(animator->getEventMask() & EEC_NODE))
        return false;
    // The Animator's handlers may release this item's last list entry.
    RefPtr<Base> self = RefPtr<Base>::share(this);
    // The Animator is held too, since a handler may make the node drop it while onEvent still
    // runs.
    RefPtr<Animator> owner = RefPtr<Animator>::share(animator);
    static EventPool<CEventAnimatorItemFinished> pool;
    const RefPtr<CEventAnimatorItemFinished> event = pool.take(this, timeMs, looped);
    return owner->onEvent(event.get());
}

void Base::writeItemElement(XmlWriter* writer, const core::stringw& elementName, core::array<core::stringw> names,
                            core::array<core::stringw> values) const
{
    core::array<core::stringw> allNames;
    core::array<core::stringw> allValues;
    allNames.push_back(L"Type");
    allValues.push_back(getClassNameW());
    if (name.getId() != -1) {
        allNames.push_back(L"Name");
        allValues.push_back(widen(name.getString()));
    }
    // The shorter list sets the count.
    for (u32 i = 0; i < names.size() && i < values.size(); ++i) {
        allNames.push_back(names[i]);
        allValues.push_back(values[i]);
    }
    writer->writeElement(elementName.c_str(), false, allNames, allValues);
    writer->writeLineBreak();
}

} // namespace engine

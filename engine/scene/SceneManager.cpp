#include "engine/scene/SceneManager.h"

namespace engine {

SceneManager::SceneManager(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(contentId, parent, sceneManager)
{
    eventMask |= EEC_KEYBOARD | EEC_MOUSE | EEC_NODE;
    interval = 0;
}

SceneManager::~SceneManager()
{
    for (core::list<PostedEvent>::Iterator it = eventQueue.begin(); it != eventQueue.end(); ++it) {
        it->event->drop();
        it->receiver->drop();
    }
    eventQueue.clear();
}

BaseNode* SceneManager::clone(BaseNode* parent, SceneManager* sceneManager)
{
    return cloneAs<SceneManager>(parent, sceneManager);
}

const core::stringc& SceneManager::getClassName() const
{
    static const core::stringc name("SceneManager");
    return name;
}

const core::stringw& SceneManager::getClassNameW() const
{
    static const core::stringw name(L"SceneManager");
    return name;
}

bool SceneManager::update(u32 elapsedMs)
{
    deliverPostedEvents();
    return true;
}

void SceneManager::postEvent(EventReceiver* receiver, u32 phase, CEvent* event)
{
    if (!receiver || !event)
        return;
    receiver->grab();
    event->grab();
    const PostedEvent entry = {receiver, phase, event};
    if (delivering)
        eventQueue.push_front(entry);
    else
        eventQueue.push_back(entry);
}

void SceneManager::deliverPostedEvents()
{
    delivering = true;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    while (!eventQueue.empty()) {
        core::list<PostedEvent>::Iterator front = eventQueue.begin();
        const PostedEvent entry = *front;
        eventQueue.erase(front);
        entry.receiver->deliver(entry.phase, entry.event);
        entry.event->drop();
        entry.receiver->drop();
    }
    delivering = false;
}

} // namespace engine

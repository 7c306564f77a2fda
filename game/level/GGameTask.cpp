// The task base, the helpers every kind shares, the loader's factory and the
// task list's tick.

#include "game/level/GGameTask.h"

#include "game/level/GGameTaskSupport.h"
#include "game/level/GGameTasks.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace game {

// Supplies what the level's timed tasks share: a loader that turns a saved class name back into a
// task, the tick that updates the task list, and helpers for nodes, vehicles, times, events and
// names. A task clones its nodes with cloneTemplate, which gives it a reference of its own, and
// gives them back through releaseNode or releaseBus. Saved text goes out through formatFloat and
// formatInt and returns through readTaskNumbers. The constructor adds game and node events to the
// mask, so a task can hear the state changes that drive its stages.
GGameTask::GGameTask() { eventMask |= EEC_GAME | EEC_NODE; }

namespace {
// Characters from 128 up become '?', so the result has one byte per source character and ASCII
// class names pass unchanged.
core::stringc narrow(const core::stringw& text)
{
    core::stringc out;
    for (u32 i = 0; i < text.size(); ++i)
        out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}
} // namespace

core::stringc GGameTask::getTaskClassName() const { return narrow(getClassName()); }
core::stringc GGameTask::getSavedString() const { return narrow(saveToString()); }

// The zero amounts are placeholders that loadFromString replaces, but the constructor has already
// run with them. The building's current description serves as the target, and only the
// GGameTaskBuilding branch uses uniqueUpgrade and upgrade.
GGameTask* createGameTaskForLoad(const core::stringw& className, const GGameTaskContext& context,
                                 GBuildingNode* building, bool uniqueUpgrade, const GUniqUpgradeDescription* upgrade)
{
    if (!building)
        return nullptr;
    if (className == L"GGameTaskBuilding")
        return new GGameTaskBuilding(context, building, building->getDescription(), 0.f, 0, uniqueUpgrade, upgrade);
    if (className == L"GGameTaskClean")
        return new GGameTaskClean(context, building, 0.f, 0);
    if (className == L"GGameTaskRepair")
        return new GGameTaskRepair(context, building, 0.f, 0);
    if (className == L"GGameTaskServe")
        return new GGameTaskServe(context, building, 0.f, 0);
    if (className == L"GGameTaskDestroy")
        return new GGameTaskDestroy(context, building);
    if (className == L"GGameTaskRestore")
        return new GGameTaskRestore(context, building, 0.f, 0);
    return nullptr;
}

void runGameTasks(core::array<RefPtr<GGameTask>>& tasks, u32 elapsedMs)
{
    u32 i = 0;
    while (i < tasks.size()) {
        // The task may cancel others or itself through the level's answers
        // to its events: it is held until its update has returned.
        RefPtr<GGameTask> task = tasks[i];
        if (task->update(elapsedMs)) {
            ++i;
            continue;
        }
        // The update may have changed the list; find the task again.
        for (u32 k = 0; k < tasks.size(); ++k) {
            // If the task already left the list during its own update, the search finds nothing
            // and the loop goes on with whatever now stands at i.
            if (tasks[k].get() == task.get()) {
                tasks[k] = tasks.getLast();
                tasks.erase(tasks.size() - 1);
                break;
            }
        }
    }
}

// Collects the numbers in order and skips all other characters, so the separator does not matter
// and a missing field shifts the later ones forward. "120.75;4;-3" gives 120, 4 and -3.
core::array<s32> readTaskNumbers(const core::stringw& saved)
{
    core::array<s32> numbers;
    const u32 n = saved.size();
    u32 i = 0;
    while (i < n) {
        const wchar_t c = saved[i];
        // A minus counts as a sign only directly before a digit; a lone one is skipped like a
        // separator.
        const bool minus = c == L'-' && i + 1 < n && saved[i + 1] >= L'0' && saved[i + 1] <= L'9';
        if (!(c >= L'0' && c <= L'9') && !minus) {
            ++i;
            continue;
        }
        char buffer[64];
        u32 length = 0;
        auto take = [&](wchar_t ch) {
            // One place stays free for the closing zero. Digits beyond 63 characters are consumed
            // but not stored, so they cannot come back as a second number.
            if (length + 1 < sizeof(buffer))
                buffer[length++] = static_cast<char>(ch);
        };
        if (minus)
            take(saved[i++]);
        while (i < n && saved[i] >= L'0' && saved[i] <= L'9')
            take(saved[i++]);
        if (i + 1 < n && saved[i] == L'.' && saved[i + 1] >= L'0' && saved[i + 1] <= L'9') {
            take(saved[i++]);
            while (i < n && saved[i] >= L'0' && saved[i] <= L'9')
                take(saved[i++]);
        }
        // The exponent is looked at ahead with k and taken only if a digit follows. "2e3" gives
        // 2000, while "2e;" gives 2 and leaves the e to be skipped.
        if (i < n && (saved[i] == L'e' || saved[i] == L'E')) {
            u32 k = i + 1;
            if (k < n && (saved[k] == L'-' || saved[k] == L'+'))
                ++k;
            if (k < n && saved[k] >= L'0' && saved[k] <= L'9') {
                while (i < k)
                    take(saved[i++]);
                while (i < n && saved[i] >= L'0' && saved[i] <= L'9')
                    take(saved[i++]);
            }
        }
        buffer[length] = 0;
        double value = std::strtod(buffer, nullptr);
        // Hostile saves may carry any size: the value is clamped to s32.
        if (!(value == value))
            value = 0.0;
        // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. The limits come before
        // the cast because converting a double outside the s32 range is undefined.
        value = std::trunc(value);
        if (value > 2147483647.0)
            value = 2147483647.0;
        if (value < -2147483648.0)
            value = -2147483648.0;
        numbers.push_back(static_cast<s32>(value));
    }
    return numbers;
}

namespace tasks {

BaseNode* cloneTemplate(TemplateCollectionNode* templates, NameId name, BaseNode* parent, bool moverOnly)
{
    if (!templates || !parent)
        return nullptr;
    BaseNode* source = templates->getTemplate(name);
    // Callers that pass moverOnly cast the result straight to GPathMovableNode, so a template of
    // another kind is refused here.
    if (!source || (moverOnly && !source->isKindOf(GPathMovableNode::TYPE_ID)))
        return nullptr;
    SceneManager* manager = parent->getSceneManager();
    BaseNode* clone = source->clone(parent, manager);
    // The parent holds the clone; the task holds its own reference.
    if (clone)
        clone->grab();
    if (clone && manager && clone->getOwningScene() != parent->getOwningScene())
        clone->setSceneManager(manager, parent->getOwningScene());
    return clone;
}

void releaseNode(BaseNode*& node)
{
    if (!node)
        return;
    // held takes over the task's reference and the caller's pointer is cleared before the removal,
    // so an event raised by removeChild already finds the task without the node.
    RefPtr<BaseNode> held(node);
    node = nullptr;
    if (BaseNode* parent = held->getParent())
        parent->removeChild(held.get());
}

void releaseBus(IGameTaskLevel* level, GPathMovableNode*& bus)
{
    if (!bus)
        return;
    // The level must forget the car while the pointer is still valid.
    if (level)
        level->removeMovingCar(bus);
    releaseNode(bus);
}

bool hasUsableRoute(const GLevelPath* route) { return route && route->getPoints().size() > 1; }

void startBuses(const GGameTaskContext& context, GTaskVehicles& vehicles, s32 workers, bool many)
{
    if (!hasUsableRoute(context.route))
        return;
    const NameId names[3] = {LevelContent::Bus, LevelContent::Bus2, LevelContent::Bus3};
    // Up to 3 workers give one bus, 4 and 5 give two, 6 and more give three; without many it is
    // one.
    const s32 count = !many ? 1 : workers > 5 ? 3 : workers > 3 ? 2 : 1;
    for (s32 i = 0; i < count; ++i) {
        BaseNode* clone = cloneTemplate(context.templates, names[i], context.cargosNode, true);
        if (!clone)
            continue;
        vehicles.buses.push_back(static_cast<GPathMovableNode*>(clone));
        vehicles.turned.push_back(0);
    }
    const u32 n = vehicles.buses.size();
    for (u32 i = 0; i < n; ++i) {
        GPathMovableNode* bus = vehicles.buses[i];
        bus->setVisible(true);
        if (context.level)
            context.level->addMovingCar(bus);
        bus->setSpeed(140.f);
        bus->setPath(context.route->getPoints(), LevelContent::MovingTo.getId(), false, false);
        if (SoundManager* sound = soundOf(context.level))
            sound->playCue(LevelContent::BusCue, false, 0);
        // Start positions are spaced by 70 with the last bus at 0: three buses get 140, 70 and 0.
        // The last in the array thus trails the others, which lets a task take its arrival as the
        // arrival of all.
        bus->setProgress(static_cast<f32>(n - 1 - i) * 70.f);
    }
}

void releaseBuses(IGameTaskLevel* level, GTaskVehicles& vehicles)
{
    for (u32 i = 0; i < vehicles.buses.size(); ++i)
        releaseBus(level, vehicles.buses[i]);
    vehicles.buses.clear();
    vehicles.turned.clear();
}

f32 timeFactor(const IGameTaskLevel* level)
{
    const f32 value = level ? level->getBuildTimeFactor() : 1.f;
    if (value > 0.f && std::isfinite(value))
        return value;
    static f32 reported = 1.f;
    // The last bad value is remembered across all tasks, so a factor of 0 seen on every tick is
    // logged once.
    if (!(reported == value)) {
        reported = value;
        logError(core::stringc("Game task: the level's build time factor is 0 or less, 1 is used instead"));
    }
    return 1.f;
}

f32 checkedTime(f32 value, const char* what, const GBuildingDescription* of)
{
    if (value > 0.f && std::isfinite(value))
        return value;
    core::stringc message("Game task: ");
    message += what;
    message += " of ";
    message += of ? of->getName().getString() : core::stringc("(none)");
    message += " is 0 or less, 1 ms is used instead";
    logError(message);
    return 1.f;
}

SoundManager* soundOf(const IGameTaskLevel* level) { return level ? level->getSoundManager() : nullptr; }

bool isSelected(const IGameTaskLevel* level, const GBuildingNode* building)
{
    return level && building && level->getSelectedBuilding() == building;
}

void postEvent(IGameTaskLevel* level, CEvent* event)
{
    if (level && event)
        level->postGameEvent(event);
}

void postTaskEnded(IGameTaskLevel* level, GBuildingNode* building, f32 materials, s32 workers)
{
    RefPtr<GTaskEndedEvent> event(new GTaskEndedEvent(GBuildingRef(building), materials, workers));
    postEvent(level, event.get());
}

core::stringw formatFloat(f32 value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    core::stringw out;
    for (const char* c = buffer; *c; ++c)
        out += static_cast<wchar_t>(*c);
    return out;
}

core::stringw formatInt(s32 value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    core::stringw out;
    for (const char* c = buffer; *c; ++c)
        out += static_cast<wchar_t>(*c);
    return out;
}

void listen(EventReceiver* task, BaseNode* cargosNode, GBuildingNode* building)
{
    if (cargosNode)
        cargosNode->addPostHandler(task);
    if (building)
        building->addPostHandler(task);
}

void stopListening(EventReceiver* task, BaseNode* cargosNode, GBuildingNode* building)
{
    if (cargosNode)
        cargosNode->removePostHandler(task);
    if (building)
        building->removePostHandler(task);
}

// The names are built on the stack: a known name is found without
// allocating; a name too long for the buffer is built on the heap.
NameId suffixed(const char* prefix, s32 number)
{
    char text[128];
    const int length = std::snprintf(text, sizeof text, "%s%d", prefix ? prefix : "", int(number));
    // snprintf returns the length the full text needs, so 128 or more means it was cut. A null
    // prefix leaves just the number, which fits, so the heap path below never sees a null prefix.
    if (length >= 0 && length < int(sizeof text))
        return NameId(text);
    core::stringc name(prefix);
    name += number;
    return NameId(name);
}

NameId joined(NameId base, const char* suffix)
{
    const core::stringc& start = base.getString();
    const size_t extra = suffix ? std::strlen(suffix) : 0;
    char text[128];
    // The strict comparison keeps a byte for the closing zero: 127 characters fit, 128 go to the
    // heap.
    if (start.size() + extra < sizeof text) {
        std::memcpy(text, start.c_str(), start.size());
        if (extra)
            std::memcpy(text + start.size(), suffix, extra);
        text[start.size() + extra] = 0;
        return NameId(text);
    }
    core::stringc name(start);
    if (suffix)
        name += suffix;
    return NameId(name);
}

bool contains(NameId state, const char* part)
{
    return state.getId() != -1 && std::strstr(state.getString().c_str(), part) != nullptr;
}

} // namespace tasks
} // namespace game

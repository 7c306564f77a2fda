// GNeutralCarSpawner
//   - the roads and their ranges
//   - registered vehicles
//   - the traffic tick
//   - spawning a car

#include "game/level/GNeutralCarSpawner.h"

#include "game/nodes/GCarNode.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/ui/SoundCueNames.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace game {

namespace {

const NameId& neutralCarGroup()
{
    static const NameId group("NeutralCar");
    return group;
}

RandomGenerator* random()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

// Time left after dt ms, kept in the s32 range.
s32 countDown(s32 countdown, u32 elapsedMs)
{
    // Subtracts in 64 bits because elapsedMs can exceed the s32 range: 100 left minus
    // 4,000,000,000 gives -3,999,999,900, which is held at -2,147,483,647 instead of wrapping to a
    // positive wait.
    const s64 left = s64(countdown) - s64(elapsedMs);
    return left < -0x7FFFFFFFll ? -0x7FFFFFFF : s32(left);
}

// Names the road by its cars, the one thing that tells roads apart in a
// level's file.
void logRange(const GLevelPath& path, const wchar_t* what, const core::vector2d<s32>& range, const wchar_t* instead)
{
    core::stringw cars;
    for (u32 i = 0; i < path.getCars().size(); ++i) {
        if (i)
            cars += L";";
        cars += core::stringw(path.getCars()[i].getString().c_str());
    }
    logError(core::stringw(L"NeutralCar path (Cars \"") + cars + L"\"): " + what + L" \"" + core::stringw(range.X) +
             L"," + core::stringw(range.Y) + L"\" " + instead);
}

} // namespace

// ---- The roads and their ranges ----------------------------------------------------

GNeutralCarSpawner::GNeutralCarSpawner(ITrafficLevel* owner, BaseNode* layer, GLevelPaths* paths)
    : cargoLayer(layer), level(owner)
{
    if (!paths)
        return;
    const core::array<RefPtr<GLevelPath>> group = paths->getPathsOfGroup(neutralCarGroup());
    for (u32 i = 0; i < group.size(); ++i) {
        GLevelPath* path = group[i].get();
        // Keeps the range as the file gave it. The log lines and the test for a path without cars
        // use this copy, while road.timeRange is corrected below.
        const core::vector2d<s32> time = path->getTimeRange();
        Road road;
        road.path = group[i];
        road.speedRange = path->getSpeedRange();
        road.timeRange = time;
        // Both ends may be equal, which gives a fixed speed: "70,70" passes, while "0,80" and
        // "90,80" are replaced by the defaults.
        if (!(road.speedRange.X > 0 && road.speedRange.Y >= road.speedRange.X)) {
            logRange(*path, L"the speed range", road.speedRange, L"cannot be driven; 70 to 80 pixels per second instead");
            road.speedRange = core::vector2d<s32>(DEFAULT_MIN_SPEED, DEFAULT_MAX_SPEED);
        }
        // The minimum is corrected before the maximum is compared with it. "-5,-3" first becomes
        // "0,-3", then "0,0", and is dropped by the last check below.
        if (road.timeRange.X < 0) {
            logRange(*path, L"the time range", time, L"starts below 0; from 0 instead");
            road.timeRange.X = 0;
        }
        if (road.timeRange.Y < road.timeRange.X) {
            logRange(*path, L"the time range", time, L"ends before it starts; its start alone instead");
            road.timeRange.Y = road.timeRange.X;
        }
        // The first countdown lies anywhere up to the longest wait.
        if (time.Y != -1)
            road.countdown = s32(random()->nextFast() % (u32(road.timeRange.Y) + 1u));
        // Tests the file's own values, so a deliberate "0,0" is skipped without a log line; a
        // range that only became "0,0" by correction is logged further down.
        if (path->getCars().empty() || (time.X == 0 && time.Y == 0))
            continue;
        // A corrected range of no time would send a car on every tick.
        if (road.timeRange.X == 0 && road.timeRange.Y == 0) {
            logRange(*path, L"the time range", time, L"leaves no time between cars; the path gets none");
            continue;
        }
        // Skipped paths leave no gap, so a road index is a position in this list and not in the
        // path group.
        roads.push_back(road);
    }
}

GNeutralCarSpawner::~GNeutralCarSpawner() = default;

void GNeutralCarSpawner::detach()
{
    level = nullptr;
    cargoLayer = nullptr;
}

s32 GNeutralCarSpawner::drawCountdown(const Road& road) const
{
    // Both ends can be drawn: for "2000,5000" the span is 3001, the remainder 0 to 3000 and the
    // result 2000 to 5000. The constructor's checks (0 <= X <= Y) keep the subtraction from
    // overflowing and the span above 0.
    const u32 span = u32(road.timeRange.Y - road.timeRange.X) + 1u;
    return road.timeRange.X + s32(random()->nextFast() % span);
}

// ---- Registered vehicles ------------------------------------------------------------

void GNeutralCarSpawner::addCar(GPathMovableNode* vehicle, bool taskVehicle)
{
    if (!vehicle)
        return;
    Vehicle record;
    record.taskVehicle = taskVehicle;
    // This is the speed update restores after a slowdown, so a vehicle needs its speed set before
    // it registers; a later change is not seen here.
    record.normalSpeed = vehicle->getSpeed();
    // Task vehicles start with the horn already done and so stay silent. Of the others, about half
    // get a honk, decided here by one random bit.
    record.hornDone = taskVehicle || (random()->nextFast() & 1u) != 0;
    record.position = vehicle->getPosition();
    record.node = vehicle;
    vehicles.push_back(record);
}

// The records hold plain pointers that update calls into, so a vehicle must be removed before it
// is destroyed. One that is not in the list changes nothing.
void GNeutralCarSpawner::removeCar(GPathMovableNode* vehicle)
{
    for (u32 i = 0; i < vehicles.size(); ++i) {
        if (vehicles[i].node == vehicle) {
            vehicles.erase(i);
            return;
        }
    }
}

core::vector3df GNeutralCarSpawner::getVehiclePosition(u32 index) const
{
    return index < vehicles.size() ? vehicles[index].position : core::vector3df();
}

// Compares with the recorded positions, taken at registration or in the latest tick, not with
// where the nodes are now.
bool GNeutralCarSpawner::hasVehicleAt(const core::vector2df& at) const
{
    for (u32 i = 0; i < vehicles.size(); ++i) {
        if (standsAt(vehicles[i].position, at))
            return true;
    }
    return false;
}

// ---- The traffic tick -------------------------------------------------------------------

void GNeutralCarSpawner::update(u32 elapsedMs)
{
    if (!level || !cargoLayer)
        return;
    // Runs before the countdowns, so a road whose first countdown ends in this same tick can get a
    // second car.
    if (firstTick) {
        populate(elapsedMs);
        firstTick = false;
    }
    updateCountdowns(elapsedMs);
    // The positions the tick works with and the cars read until the next
    // one, taken off the nodes once (slowing a car moves nothing).
    for (u32 i = 0; i < vehicles.size(); ++i)
        vehicles[i].position = vehicles[i].node->getPosition();
    // Must run after the positions are refreshed and before the loop below, which takes this tick
    // off the slow time at once: a car near a task vehicle is set to 1000 and, at 16 ms a tick,
    // leaves with 984. The second therefore runs out only after the car has got clear.
    slowNearTaskVehicles();

    const f32 dt = f32(elapsedMs);
    for (u32 i = 0; i < vehicles.size(); ++i) {
        Vehicle& record = vehicles[i];
        if (record.status == 2) {
            record.slowTimeLeft -= dt;
            if (record.slowTimeLeft < 0.f) {
                record.slowTimeLeft = 0.f;
                record.status = 1;
                record.node->setSpeed(record.normalSpeed);
            }
        }
        if (!record.hornDone && record.position.X >= 400.f && record.position.X <= 600.f) {
            record.hornDone = true;
            level->playSoundCue(SoundCues::GameCar);
        }
    }
}

void GNeutralCarSpawner::populate(u32 elapsedMs)
{
    for (u32 i = 0; i < roads.size(); ++i) {
        if ((random()->next() & 1u) != 0)
            continue;
        // The cargo layer holds the car and spawnCar only lends it; the shared reference keeps it
        // valid through the update below, whatever that does to its place in the layer.
        RefPtr<GCarNode> car = RefPtr<GCarNode>::share(spawnCar(i));
        if (!car)
            continue;
        // Moves the car ahead by a random number of ticks of the current length: 16 ms and a draw
        // of 255 give 4080 ms, about 306 pixels at 75 pixels per second. The product is formed in
        // 64 bits and capped, since a very long first tick times 510 can exceed u32.
        const u64 ahead = u64(elapsedMs) * u64(random()->randomInt(0, 510));
        car->update(ahead > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(ahead));
    }
}

void GNeutralCarSpawner::updateCountdowns(u32 elapsedMs)
{
    for (u32 i = 0; i < roads.size(); ++i) {
        roads[i].countdown = countDown(roads[i].countdown, elapsedMs);
        if (roads[i].countdown > 0)
            continue;
        // The new wait replaces the overdue time instead of adding to it, so even a long tick
        // sends at most one car per road. It is drawn whether or not spawnCar succeeds: a road
        // whose place is not working waits a full delay before the next try.
        roads[i].countdown = drawCountdown(roads[i]);
        spawnCar(i);
    }
}

void GNeutralCarSpawner::slowNearTaskVehicles()
{
    // Every pair of a task vehicle and a car, at the positions of this tick.
    for (u32 i = 0; i < vehicles.size(); ++i) {
        if (!vehicles[i].taskVehicle)
            continue;
        const core::vector3df a = vehicles[i].position;
        for (u32 j = 0; j < vehicles.size(); ++j) {
            if (vehicles[j].taskVehicle)
                continue;
            const core::vector3df b = vehicles[j].position;
            // The bounds are exclusive and Z is ignored. Around a task vehicle at (500, 300), a
            // car counts as near with X between 465 and 535 and Y between 284 and 316.
            if (a.X - 35.f < b.X && b.X < a.X + 35.f && a.Y - 16.f < b.Y && b.Y < a.Y + 16.f) {
                vehicles[j].status = 2;
                vehicles[j].slowTimeLeft = 1000.f;
                vehicles[j].node->setSpeed(160.f);
            }
        }
    }
}

// ---- Spawning a car -------------------------------------------------------------------

GCarNode* GNeutralCarSpawner::spawnCar(u32 roadIndex)
{
    if (roadIndex >= roads.size() || !level || !cargoLayer)
        return nullptr;
    Road& road = roads[roadIndex];
    GLevelPath* path = road.path.get();
    if (path->getPlaceToUnlock() != 0) {
        // Looked up at each spawn, so a road starts or stops getting cars as its place's building
        // changes. A negative index means no usable place and gives no car.
        const s32 place = path->getPlaceToUnlockIndex(level->getPlaceCount());
        if (place < 0 || !level->isPlaceWorking(u32(place)))
            return nullptr;
    }

    const core::array<NameId>& cars = path->getCars();
    // At least 1, because the constructor drops paths without cars; index 0 is therefore valid
    // when nothing is drawn.
    const s32 n = s32(cars.size());
    s32 chosen = 0;
    if (n > 1) {
        chosen = random()->randomInt(0, n - 1);
        if (chosen == road.lastCar)
            chosen = n - 1;
    }
    // Stored before the template is looked up, so a choice that ends in no car still counts as the
    // last one.
    road.lastCar = chosen;

    SceneManager* manager = cargoLayer->getSceneManager();
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* model = collection ? collection->getTemplate(cars[u32(chosen)]) : nullptr;
    // The type check is what makes the cast of the clone below valid; a template of another kind
    // gives no car.
    if (!model || !model->isKindOf(GCarNode::TYPE_ID))
        return nullptr;
    GCarNode* car = static_cast<GCarNode*>(model->clone(cargoLayer, nullptr));
    if (!car)
        return nullptr;
    car->setVisible(true);
    car->setSpawner(this);
    car->setSpeed(f32(random()->randomInt(road.speedRange.X, road.speedRange.Y)));
    // Comes last because the path starts the car, which by then has its spawner and its speed.
    car->setPath(path);
    return car;
}

} // namespace game

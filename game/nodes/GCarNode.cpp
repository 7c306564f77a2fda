// GCarNode
//   - names and the crossing list
//   - identity, loading and drawing
//   - laying out a road
//   - driving
//   - body frames and the spline

#include "game/nodes/GCarNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"

#include <cmath>

namespace game {

namespace {

struct CarNames {
    const NameId body{"Body"};
    const NameId bodyColor{"BodyColor"};
    const NameId cargo{"Cargo"};
    const NameId start{"Start"};
    const NameId rotation{"Rotation"};
};

const CarNames& names()
{
    static const CarNames table;
    return table;
}

struct CarCrossingRecord {
    u32 id;
    s32 crossing;
    u32 priority;
    f32 x;
    f32 y;
};

// Shared by every car of the process; each registered car has one record.
core::array<CarCrossingRecord>& crossingRecords()
{
    static core::array<CarCrossingRecord> records;
    return records;
}

u32 crossingCounter = 0;

s32 findCrossingRecord(u32 id)
{
    core::array<CarCrossingRecord>& records = crossingRecords();
    for (u32 i = 0; i < records.size(); ++i) {
        if (records[i].id == id)
            return s32(i);
    }
    return -1;
}

// The direct child of that name when it is a sprite, else null.
RefPtr<BaseNode> findSprite(const BaseNode* node, NameId name)
{
    BaseNode* child = node->findChild(name, 1);
    return RefPtr<BaseNode>::share(child && child->isKindOf(ENT_SPRITE_NODE) ? child : nullptr);
}

// Plays on the child "<prefix>k" for a random k from 1 to its number of
// states less one (its looks; the child has one state more than looks).
void pickLook(BaseNode* child, const char* prefix)
{
    const u32 count = child->getStateAnimators().size();
    u32 look = 1;
    if (count > 2) {
        const f32 drawn = 1.f + EngineServices::getInstance()->getRandomGenerator()->randomFloat() * f32(count - 1);
        // The draw reaches 1.0 now and then: that is the last look too.
        look = core::clamp(u32(drawn), 1u, count - 1);
    }
    child->playStateAnimator(NameId(core::stringc(prefix) + core::stringc(look)));
}

// Puts the first item of the node's "Rotation" state at the frame's time
// and stops it there.
void showFrame(BaseNode* node, s32 frame)
{
    const NameId rotation = names().rotation;
    node->playStateAnimator(rotation);
    Animator* animator = node->getStateAnimator(rotation);
    Base* item = animator ? animator->getItem(0) : nullptr;
    if (!item || !item->isKindOf(KeyFrame::TYPE_ID))
        return;
    RefPtr<Base> held = RefPtr<Base>::share(item);
    item->start(f32(10 * frame), true);
    item->stop(false, false);
}

core::vector2df tangentAt(const core::array<PathPoint>& points, u32 i)
{
    const u32 last = points.size() - 1;
    if (i == 0)
        return core::vector2df(points[1].x - points[0].x, points[1].y - points[0].y);
    if (i == last)
        return core::vector2df(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return core::vector2df(points[i + 1].x - points[i - 1].x, points[i + 1].y - points[i - 1].y) * 0.5f;
}

core::vector2df normalized(core::vector2df v)
{
    v.normalize();
    return v;
}

} // namespace

u32 getCarCrossingRecordCount()
{
    return crossingRecords().size();
}

// ---- Identity, loading and drawing ----------------------------------------------

GCarNode::GCarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 10;
}

GCarNode::~GCarNode()
{
    leaveCrossing();
    setTimerManager(nullptr);
}

void GCarNode::onLoaded()
{
    BaseNode::onLoaded();
    const CarNames& n = names();
    body = findSprite(this, n.body);
    bodyColor = findSprite(this, n.bodyColor);
    if (bodyColor)
        pickLook(bodyColor.get(), "color");
    if (RefPtr<BaseNode> cargo = findSprite(this, n.cargo))
        pickLook(cargo.get(), "cargo");
}

void GCarNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (!getTimerManager())
        setTimerManager(getSceneTimerManager());
}

// ---- Laying out a road -----------------------------------------------------------

void GCarNode::setPath(GLevelPath* path)
{
    if (!path || path->getPoints().size() < 2)
        return;
    core::array<PathPoint>& points = path->getPoints();
    const u32 count = points.size();

    // A car that cannot move would stay on its road for ever while the
    // spawner keeps sending more.
    if (!(speed > 0.f) || !std::isfinite(speed)) {
        logError(core::stringw(L"GCarNode: a speed of ") + core::stringw(speed) +
                 L" pixels per second cannot drive; the car takes " + core::stringw(DEFAULT_SPEED));
        speed = DEFAULT_SPEED;
    }

    keys.set_used(0);
    keys.reallocate(count);
    for (u32 i = 0; i < count; ++i) {
        CarPathKey key;
        key.position = core::vector2df(points[i].x, points[i].y);
        key.incoming = key.outgoing = tangentAt(points, i);
        key.length = points[i].length;
        key.scale = points[i].s;
        key.depth = points[i].z;
        keys.push_back(key);
    }

    if (points[0].length < 0.f) {
        for (u32 i = 0; i + 1 < count; ++i) {
            f32 length = 0.f;
            core::vector2df previous = keys[i].position;
            for (f32 t = 0.03f; t <= 1.0001f; t += 0.03f) {
                const core::vector2df p = carHermitePoint(keys[i], keys[i + 1], t);
                length += (p - previous).getLength();
                previous = p;
            }
            keys[i].length = length;
        }
        keys[count - 1].length = 1.f;
        for (u32 i = 0; i < count; ++i)
            points[i].length = keys[i].length;
    }
    // Also for lengths another car cached: a segment of no length is driven
    // as one of a pixel, never divided by.
    for (u32 i = 0; i < count; ++i) {
        if (!(keys[i].length > 0.001f))
            keys[i].length = 1.f;
    }

    for (u32 i = 0; i < count; ++i) {
        if (i != 0)
            keys[i].incoming = normalized(keys[i].incoming) * keys[i - 1].length;
        keys[i].outgoing = normalized(keys[i].outgoing) * keys[i].length;
    }

    keyIndex = 0;
    distance = 0.f;
    setPosition(core::vector3df(keys[0].position.X, keys[0].position.Y, 0.f));
    markTransformDirty();
    setState(names().start);

    // A car laid out again leaves its old crossing first.
    leaveCrossing();
    if (path->getCrossId() != 0) {
        ++crossingCounter;
        if (crossingCounter == 0)
            ++crossingCounter;
        const CarCrossingRecord record = {crossingCounter, path->getCrossId(), u32(path->getPriority()),
                                          keys[0].position.X, keys[0].position.Y};
        crossingRecords().push_back(record);
        crossingId = crossingCounter;
    }
}

void GCarNode::leaveCrossing()
{
    if (crossingId == 0)
        return;
    const s32 index = findCrossingRecord(crossingId);
    if (index >= 0)
        crossingRecords().erase(u32(index));
    crossingId = 0;
}

// ---- Driving ----------------------------------------------------------------------

void GCarNode::yieldAtCrossing(f32& step) const
{
    const s32 own = findCrossingRecord(crossingId);
    if (own < 0)
        return;
    const core::array<CarCrossingRecord>& records = crossingRecords();
    const CarCrossingRecord self = records[u32(own)];
    for (u32 i = 0; i < records.size(); ++i) {
        const CarCrossingRecord& other = records[i];
        if (other.priority <= self.priority || other.crossing != self.crossing)
            continue;
        const f32 d = core::vector2df(other.x - self.x, other.y - self.y).getLength();
        if (d < 50.f)
            step = 0.f;
        if (d < 60.f)
            step *= 0.5f;
        else
            step *= 1.1f;
    }
}

bool GCarNode::update(u32 elapsedMs)
{
    // Leaving the parent may release every reference but this one; the car
    // stays alive until its update is over.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    if (keyIndex + 1 >= keys.size()) {
        setParent(nullptr);
        return false;
    }

    f32 step = f32(elapsedMs) * 0.001f;
    const core::vector3df current = getPosition();
    f32 x = current.X, y = current.Y, depth = current.Z;

    if (crossingId != 0)
        yieldAtCrossing(step);

    if (carSpawner && carSpawner->hasVehicleAt(keys[keyIndex].position))
        hurry = true;
    if (hurry)
        step *= 3.f;

    distance += speed * step;
    while (keys[keyIndex].length <= distance && keyIndex + 1 < keys.size()) {
        distance -= keys[keyIndex].length;
        ++keyIndex;
    }
    const f32 u = distance / keys[keyIndex].length;

    if (keyIndex + 1 < keys.size()) {
        const CarPathKey& a = keys[keyIndex];
        const CarPathKey& b = keys[keyIndex + 1];
        const core::vector2df p = carHermitePoint(a, b, u);
        x = p.X;
        y = p.Y;
        const f32 u2 = u * u;
        const core::vector2df d = a.position * (6.f * u2 - 6.f * u) + b.position * (6.f * u - 6.f * u2) +
                                  a.outgoing * (3.f * u2 - 4.f * u + 1.f) + b.incoming * (3.f * u2 - 2.f * u);
        f32 angle = std::atan2(-d.Y, d.X);
        if (angle < 0.f)
            angle += 6.2831855f;
        setRotation(angle * 57.29578f);
        depth = a.depth + u * (b.depth - a.depth);
        const f32 scale = a.scale + u * (b.scale - a.scale);
        setScale(core::vector3df(scale, scale, 1.f));
    }

    setPosition(core::vector3df(x, y, depth));
    markTransformDirty();
    if (crossingId != 0) {
        const s32 own = findCrossingRecord(crossingId);
        if (own >= 0) {
            crossingRecords()[u32(own)].x = x;
            crossingRecords()[u32(own)].y = y;
        }
    }
    return true;
}

// ---- Body frames and the spline ------------------------------------------------------

void GCarNode::setRotation(f32 angleDegrees)
{
    if (!body)
        return;
    const s32 shown = angleToCarFrame(angleDegrees);
    // The frame already shown stays as it is.
    if (shown < 0 || shown == frame)
        return;
    frame = shown;
    showFrame(body.get(), frame);
    if (bodyColor)
        showFrame(bodyColor.get(), frame);
}

s32 angleToCarFrame(f32 a)
{
    // Far or undefined angles would keep the turns below counting for ever.
    if (!std::isfinite(a))
        return -1;
    if (a > 360.f || a < 0.f)
        a = std::fmod(a, 360.f);
    while (a > 360.f)
        a -= 360.f;
    while (a < 0.0001f)
        a += 360.f;
    const f32 base = a > 180.f ? 180.f : 0.f;
    static const f32 T[19] = {0.f,   5.f,    20.f,   25.f,   27.f,   33.f,   50.f,   56.f,   65.f, 84.2f,
                              90.f,  129.f,  130.1f, 143.3f, 153.6f, 161.8f, 170.9f, 176.6f, 180.f};
    s32 found = -1;
    for (s32 i = 0; i < 18; ++i) {
        if (base + T[i] < a && a <= base + T[i + 1]) {
            found = a > base + (T[i] + T[i + 1]) / 2.f ? i + 1 : i;
            break;
        }
    }
    if (found < 0)
        return -1;
    if (a > 180.f)
        found += 18;
    return found == 36 ? 0 : found;
}

core::vector2df carHermitePoint(const CarPathKey& a, const CarPathKey& b, f32 t)
{
    const f32 t2 = t * t, t3 = t2 * t;
    const f32 h00 = 2.f * t3 - 3.f * t2 + 1.f;
    const f32 h01 = 3.f * t2 - 2.f * t3;
    const f32 h10 = t3 - 2.f * t2 + t;
    const f32 h11 = t3 - t2;
    return a.position * h00 + b.position * h01 + a.outgoing * h10 + b.incoming * h11;
}

} // namespace game

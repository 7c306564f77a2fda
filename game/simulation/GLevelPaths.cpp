/*
 * Reads car and pedestrian paths from XML and hands out random ones without repeating the previous
 * choice. GLevelPaths::load creates each path and lets it read its own attributes and points, then
 * files it under its group's key or in the pedestrian list. Both random getters go through
 * chooseAvoidingLast, which records its choice in the group or in the pedestrian counter, so
 * asking for a path changes state.
 */
#include "game/simulation/GLevelPaths.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/RandomGenerator.h"

namespace game {

namespace {

// A random index in [0, n) other than last, when there is another; keeps
// last up to date.
GLevelPath* chooseAvoidingLast(const core::array<RefPtr<GLevelPath>>& paths, s32& last)
{
    const u32 n = paths.size();
    // An empty list must leave here, as the modulo below would divide by zero.
    if (n == 0)
        return nullptr;
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    u32 index;
    // Draws from one slot fewer and lets the last index stand for the final one, which keeps the
    // others equally likely without drawing again. With n = 4 and last = 1 the draws 0, 1, 2 give
    // 0, 3, 2. A single path is simply repeated.
    if (last != -1 && n > 1) {
        index = random->nextFast() % (n - 1);
        if (index == static_cast<u32>(last))
            index = n - 1;
    } else {
        index = random->nextFast() % n;
    }
    last = static_cast<s32>(index);
    return paths[index].get();
}

PathPoint readPoint(const XmlReader* reader)
{
    PathPoint point;
    const core::vector2df position = parseVector2dW(reader->getAttributeValue(L"p").c_str());
    point.x = position.X;
    point.y = position.Y;
    point.d1 = reader->getAttributeValueAsFloat(L"d1", 0.f);
    point.d2 = reader->getAttributeValueAsFloat(L"d2", 0.f);
    // The empty check tells a missing depth from a written 0: p="100;200" without z gets depth
    // 200, while z="0" stays 0. The scale below works likewise, with 1 when missing.
    point.z = reader->getAttributeValue(L"z").empty() ? point.y : reader->getAttributeValueAsFloat(L"z", 0.f);
    point.s = reader->getAttributeValue(L"s").empty() ? 1.f : reader->getAttributeValueAsFloat(L"s", 0.f);
    return point;
}

} // namespace

void GLevelPath::read(XmlReader* reader)
{
    points.clear();
    id = attributeNameId(reader, L"ID");
    // A missing speed keeps the range the path already has, 70 to 80 for a new one.
    const core::stringw& speed = reader->getAttributeValue(L"v");
    if (!speed.empty())
        speedRange = parseIntPair(speed);
    const core::stringw& cross = reader->getAttributeValue(L"CrossID");
    if (!cross.empty())
        crossId = parseIntPair(cross).X;
    const core::stringw& priorityText = reader->getAttributeValue(L"Priority");
    if (!priorityText.empty())
        priority = parseIntPair(priorityText).X;
    const core::stringw& unlock = reader->getAttributeValue(L"PlaceToUnlock");
    if (!unlock.empty())
        placeToUnlock = parseIntPair(unlock).X;
    timeRange = parseIntPair(reader->getAttributeValue(L"Time"));
    cars = attributeNameIds(reader, L"Cars");
    // Any non-empty text sets the flag, "0" included.
    bFlag = !reader->getAttributeValue(L"b").empty();
    // The points come last because this moves the reader past the attributes of the Path element.
    readElementContent(reader, L"Path", [&] {
        if (reader->getNodeName() == L"p")
            points.push_back(readPoint(reader));
    });
}

s32 GLevelPath::getPlaceToUnlockIndex(u32 placeCount) const
{
    // Testing for values below 1 first keeps negative numbers out of the unsigned comparison. With
    // 5 places, 3 gives index 2 and 6 gives -1.
    if (placeToUnlock < 1 || static_cast<u32>(placeToUnlock) > placeCount)
        return -1;
    return placeToUnlock - 1;
}

bool GLevelPaths::load(XmlReader* reader)
{
    carPaths.clear();
    pedestrianPaths.clear();
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"LevelPaths", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"CarPaths") {
            readElementContent(reader, L"CarPaths", [&] {
                if (reader->getNodeName() != L"Path")
                    return;
                RefPtr<GLevelPath> path(new GLevelPath);
                // Reading comes before the ID test: it supplies the ID and also consumes the
                // points of a path that is then dropped.
                path->read(reader);
                if (path->getId() == NameId())
                    return;
                // Paths with the same ID gather in one group, which carries its own last choice.
                GLevelPathGroup& group =
                    carPaths.insert(catalogueKey(path->getId()), GLevelPathGroup()).iterator.getValue();
                group.paths.push_back(path);
            });
        } else if (element == L"PedestrianPaths") {
            readElementContent(reader, L"PedestrianPaths", [&] {
                if (reader->getNodeName() != L"Path")
                    return;
                RefPtr<GLevelPath> path(new GLevelPath);
                path->read(reader);
                pedestrianPaths.push_back(path);
            });
        }
    });
    // A truncated document is logged, but the paths read up to that point stay in place.
    if (!complete)
        logTruncatedDocument("Level paths", L"LevelPaths");
    return complete;
}

GLevelPath* GLevelPaths::getRandomPath(NameId group)
{
    TreeMap<u32, GLevelPathGroup>::Iterator it = carPaths.find(catalogueKey(group));
    if (it.atEnd())
        return nullptr;
    GLevelPathGroup& paths = it.getValue();
    return chooseAvoidingLast(paths.paths, paths.lastChosen);
}

core::array<RefPtr<GLevelPath>> GLevelPaths::getPathsOfGroup(NameId group) const
{
    TreeMap<u32, GLevelPathGroup>::ConstIterator it = carPaths.find(catalogueKey(group));
    return it.atEnd() ? core::array<RefPtr<GLevelPath>>() : it.getValue().paths;
}

// The last choice outlives a reload and may exceed a shorter new list; the draw still stays within
// the list's bounds.
GLevelPath* GLevelPaths::getRandomPedestrianPath() { return chooseAvoidingLast(pedestrianPaths, lastPedestrian); }

} // namespace game

// Reads level paths from arbitrary bytes, then draws random paths of every
// group and of the pedestrians and checks that each comes from its list.

#include "game/simulation/GLevelPaths.h"

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

namespace {

bool holds(const core::array<RefPtr<GLevelPath>>& paths, const GLevelPath* path)
{
    for (u32 i = 0; i < paths.size(); ++i) {
        if (paths[i].get() == path)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"LevelPaths.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GLevelPaths> paths(new GLevelPaths);
    paths->load(reader.get());

    volatile u32 sink = 0;
    for (const char* group : {"NeutralCar", "Bike", "Place1", "Car", "A", ""}) {
        const core::array<RefPtr<GLevelPath>> list = paths->getPathsOfGroup(group);
        for (int draw = 0; draw < 4; ++draw) {
            GLevelPath* path = paths->getRandomPath(group);
            if ((path == nullptr) != list.empty() || (path && !holds(list, path)))
                __builtin_trap();
            if (path) {
                const s32 index = path->getPlaceToUnlockIndex(12);
                if (index < -1 || index >= 12)
                    __builtin_trap();
                sink = sink + static_cast<u32>(index) + path->getPoints().size();
            }
        }
    }
    for (int draw = 0; draw < 4; ++draw) {
        GLevelPath* path = paths->getRandomPedestrianPath();
        if ((path == nullptr) != paths->getPedestrianPaths().empty() ||
            (path && !holds(paths->getPedestrianPaths(), path)))
            __builtin_trap();
    }
    return 0;
}

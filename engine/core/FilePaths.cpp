#include "engine/core/FilePaths.h"

#include <vector>

namespace engine {

const wchar_t pathSeparators[3] = L"/\\";
const wchar_t driveSeparator[2] = L":";

core::stringw getFileExtension(const core::stringw& path)
{
    s32 dot = -1;
    s32 separator = -1;
    for (u32 i = 0; i < path.size(); ++i) {
        if (path[i] == L'.')
            dot = static_cast<s32>(i);
        else if (isPathSeparator(path[i]))
            separator = static_cast<s32>(i);
    }
    if (dot < 0 || dot < separator)
        return core::stringw();
    return path.subString(static_cast<u32>(dot) + 1, path.size() - static_cast<u32>(dot) - 1);
}

bool isAbsoluteWithRoot(const core::stringw& path)
{
    if (path.size() < 2)
        return false;
    return path[1] == driveSeparator[0] || (isPathSeparator(path[0]) && isPathSeparator(path[1]));
}

namespace {

// The number of characters of the root a path starts with: "X:/" or "X:",
// "//", "/", or none.
u32 rootLength(const core::stringw& path)
{
    if (path.size() >= 2 && path[1] == driveSeparator[0])
        return (path.size() >= 3 && isPathSeparator(path[2])) ? 3 : 2;
    if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]))
        return 2;
    if (path.size() >= 1 && isPathSeparator(path[0]))
        return 1;
    return 0;
}

// Pushes the segments of text[from, end) onto the stack, resolving "."
// and ".." as it goes. A ".." with nothing left to remove is kept when
// keepClimbing is set (the base's own), else dropped.
void pushSegments(std::vector<core::stringw>& stack, const core::stringw& text, u32 from, u32 end, bool keepClimbing)
{
    u32 start = from;
    for (u32 i = from; i <= end; ++i) {
        if (i < end && !isPathSeparator(text[i]))
            continue;
        const core::stringw segment = text.subString(start, i - start);
        start = i + 1;
        if (segment.size() == 0 || segment == L".")
            continue;
        if (segment == L"..") {
            // One that meets a ".." kept from the base adds to it.
            if (stack.empty() && !keepClimbing)
                continue;
            if (!stack.empty() && stack.back() != L"..") {
                stack.pop_back();
                continue;
            }
        }
        stack.push_back(segment);
    }
}

} // namespace

core::stringw joinRelativePath(const core::stringw& base, const core::stringw& name)
{
    if (base.size() == 0 || isAbsoluteWithRoot(name))
        return name;
    s32 lastSeparator = -1;
    for (u32 i = 0; i < base.size(); ++i) {
        if (isPathSeparator(base[i]))
            lastSeparator = static_cast<s32>(i);
    }
    if (lastSeparator < 0)
        return name;
    const u32 folderEnd = static_cast<u32>(lastSeparator);
    const u32 root = core::min_(rootLength(base), folderEnd + 1);
    core::stringw result = base.subString(0, root);
    for (u32 i = 0; i < result.size(); ++i) {
        if (result[i] == L'\\')
            result[i] = L'/';
    }
    std::vector<core::stringw> stack;
    if (root < folderEnd)
        pushSegments(stack, base, root, folderEnd, root == 0);
    pushSegments(stack, name, 0, name.size(), false);
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i > 0)
            result += L"/";
        result += stack[i];
    }
    if (name.size() > 0 && isPathSeparator(name[name.size() - 1]) && !stack.empty())
        result += L"/";
    return result;
}

} // namespace engine

#pragma once
// A content manager with the engine's processors over a file system with
// nothing mounted: content files refer to other files that are not found.

#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"

namespace enginefuzz {

struct EmptyContent {
    EmptyContent()
        : files(new engine::VirtualFileSystem),
          processors(new engine::CContentProcessorsManager(nullptr, files.get(), nullptr)),
          manager(new engine::CContentManager(nullptr, files.get(), processors.get()))
    {
    }
    engine::RefPtr<engine::VirtualFileSystem> files;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> manager;
};

} // namespace enginefuzz

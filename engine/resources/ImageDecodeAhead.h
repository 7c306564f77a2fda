#pragma once
// ImageDecodeAhead: decodes image files on a thread of its own ahead of
// their loading, so that the load takes the finished picture instead of
// decoding it then (the game starts the decoding of its first atlas pages
// while its logos show). The files are read when they are queued, on the
// caller's thread; the decoding thread only turns those bytes into
// pictures through the registry's loaders, one file after another, and
// makes each picture's mip levels (CImage::buildMipChain), which its upload
// then takes as they are.
//
// take hands out a file's picture once, waiting for it while it is still
// being decoded; a file that did not decode is reported as such (its
// loader logged why), and one never queued or taken already is not known.
// Everything but the decoding runs on the thread that made the object; the
// destructor waits for the decoding thread and drops what was not taken.

#include "engine/core/Types.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class CImage;
class ImageLoaderRegistry;
class IReadFile;
class VirtualFileSystem;
struct ContentId;

class ImageDecodeAhead {
public:
    explicit ImageDecodeAhead(const ImageLoaderRegistry& registry);
    ~ImageDecodeAhead();
    ImageDecodeAhead(const ImageDecodeAhead&) = delete;
    ImageDecodeAhead& operator=(const ImageDecodeAhead&) = delete;

    // Reads the file through the file system and queues its decoding;
    // false when it cannot be opened or read (nothing is queued).
    bool queue(VirtualFileSystem& files, const core::stringw& name);

    enum class ETake { Unknown, Decoded, Failed };
    // For the file of that name (as the file system names the open file):
    // Decoded with image set (one reference for the caller, given id),
    // Failed, or Unknown.
    ETake take(const core::stringw& fileName, const ContentId& id, CImage*& image);

private:
    struct Job {
        core::stringw fileName;
        std::vector<u8> bytes;
        IReadFile* file = nullptr;
        CImage* image = nullptr;
        bool done = false;
    };

    void decodeAll();

    const ImageLoaderRegistry& registry;
    std::vector<std::unique_ptr<Job>> jobs;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::thread worker;
};

} // namespace engine

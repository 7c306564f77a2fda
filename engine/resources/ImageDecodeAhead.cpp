/*
 * Decodes queued files on one worker thread, which shares the job list with the caller under a
 * single mutex. A job goes from queue, which loads its bytes, through decodeAll, which fills in
 * the picture, to take, which removes it. The condition variable serves both directions: it wakes
 * the worker for a new job or the stop, and wakes take when a job is done.
 */
#include "engine/resources/ImageDecodeAhead.h"

#include "engine/core/IReadFile.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

namespace engine {

ImageDecodeAhead::ImageDecodeAhead(const ImageLoaderRegistry& loaders) : registry(loaders) {}

ImageDecodeAhead::~ImageDecodeAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so the worker cannot miss it between testing the flag and starting
        // to wait.
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    for (const std::unique_ptr<Job>& job : jobs) {
        if (job->file)
            job->file->drop();
        if (job->image)
            job->image->drop();
    }
}

bool ImageDecodeAhead::queue(VirtualFileSystem& files, const core::stringw& name)
{
    IReadFile* source = files.createAndOpenFile(name);
    if (!source)
        return false;
    auto job = std::make_unique<Job>();
    job->fileName = source->getFileName();
    const s32 size = source->getSize();
    if (size > 0) {
        job->bytes.resize(size_t(size));
        if (source->read(job->bytes.data(), u32(size)) != size)
            job->bytes.clear();
    }
    source->drop();
    if (job->bytes.empty())
        return false;
    job->file = files.createMemoryReadFile(job->bytes.data(), s32(job->bytes.size()), job->fileName, false);
    if (!job->file)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
    }
    // The thread starts with the first job; later calls only wake it.
    if (!worker.joinable())
        worker = std::thread([this] { decodeAll(); });
    changed.notify_all();
    return true;
}

void ImageDecodeAhead::decodeAll()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        Job* next = nullptr;
        for (const std::unique_ptr<Job>& job : jobs) {
            if (!job->done) {
                next = job.get();
                break;
            }
        }
        // Tested before the next job is begun, so a stop lets the current decode finish and leaves
        // the rest undone.
        if (stopping)
            return;
        if (!next) {
            changed.wait(lock);
            continue;
        }
        // The job stays where it is while the lock is let go: jobs are only
        // removed once done, and only by take.
        lock.unlock();
        CImage* image = registry.decodeImage(next->file, ContentId());
        if (image)
            image->buildMipChain();
        // The memory file goes before the bytes it was made over are freed below.
        next->file->drop();
        lock.lock();
        next->file = nullptr;
        next->image = image;
        next->done = true;
        std::vector<u8>().swap(next->bytes);
        changed.notify_all();
    }
}

// A name queued twice has two jobs, and each call takes the earlier one left. The wait lets go of
// the lock, but queue only appends, so index i still points at this job afterwards.
ImageDecodeAhead::ETake ImageDecodeAhead::take(const core::stringw& fileName, const ContentId& id, CImage*& image)
{
    image = nullptr;
    std::unique_lock<std::mutex> lock(mutex);
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i]->fileName != fileName)
            continue;
        Job& job = *jobs[i];
        changed.wait(lock, [&job] { return job.done; });
        image = job.image;
        jobs.erase(jobs.begin() + std::ptrdiff_t(i));
        if (!image)
            return ETake::Failed;
        image->setContentId(id);
        return ETake::Decoded;
    }
    return ETake::Unknown;
}

} // namespace engine

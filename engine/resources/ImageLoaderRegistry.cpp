/*
 * Picks the loader or writer for a file by trying them in the order the constructor added them.
 * loadImage asks for a picture decoded ahead first and falls back to decodeImage, which the
 * decoding thread also calls. Both threads thus go through the same loader list, which does not
 * change between constructor and destructor.
 */
#include "engine/resources/ImageLoaderRegistry.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FilePaths.h"
#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageDecodeAhead.h"

namespace engine {

namespace {

// One limit for the whole program, not one per registry.
u32 maxImageSide = 16384;

} // namespace

u32 ImageLoaderRegistry::getMaxImageSide() { return maxImageSide; }
void ImageLoaderRegistry::setMaxImageSide(u32 pixels) { maxImageSide = pixels; }

ImageLoaderRegistry::ImageLoaderRegistry()
{
    loaders.push_back(createImageLoaderJPG());
    loaders.push_back(createImageLoaderJPGA());
    loaders.push_back(createImageLoaderPNG());
    loaders.push_back(createImageLoaderVIMG());
    writers.push_back(createImageWriterJPG());
    writers.push_back(createImageWriterPNG());
}

ImageLoaderRegistry::~ImageLoaderRegistry()
{
    // The decoding thread calls the loaders, so it has to end before they are dropped.
    ahead.reset();
    for (u32 i = 0; i < loaders.size(); ++i)
        loaders[i]->drop();
    for (u32 i = 0; i < writers.size(); ++i)
        writers[i]->drop();
}

core::stringw getLoweredExtension(const core::stringw& name)
{
    core::stringw extension = getFileExtension(name);
    for (u32 i = 0; i < extension.size(); ++i) {
        // Only A to Z are lowered: JPG becomes jpg, while an accented capital stays as it is.
        if (extension[i] >= L'A' && extension[i] <= L'Z')
            extension[i] = wchar_t(extension[i] - L'A' + L'a');
    }
    return extension;
}

CImage* ImageLoaderRegistry::loadImage(IReadFile* file, const ContentId& id) const
{
    if (!file)
        return nullptr;
    if (ahead) {
        CImage* image = nullptr;
        switch (ahead->take(file->getFileName(), id, image)) {
        case ImageDecodeAhead::ETake::Decoded: return image;
        // A failed decode is final: the file is not tried again here.
        case ImageDecodeAhead::ETake::Failed: return nullptr;
        case ImageDecodeAhead::ETake::Unknown: break;
        }
    }
    return decodeImage(file, id);
}

bool ImageLoaderRegistry::decodeAhead(VirtualFileSystem& files, const core::array<core::stringw>& names)
{
    if (!ahead)
        ahead = std::make_unique<ImageDecodeAhead>(*this);
    bool all = true;
    // queue stands left of the && so that it still runs after an earlier name has failed.
    for (u32 i = 0; i < names.size(); ++i)
        all = ahead->queue(files, names[i]) && all;
    return all;
}

void ImageLoaderRegistry::stopDecodingAhead() { ahead.reset(); }

CImage* ImageLoaderRegistry::decodeImage(IReadFile* file, const ContentId& id) const
{
    if (!file)
        return nullptr;
    const core::stringw extension = getLoweredExtension(file->getFileName());
    for (u32 i = 0; i < loaders.size(); ++i) {
        if (!loaders[i]->isALoadableFileExtension(extension))
            continue;
        file->seek(0);
        if (CImage* image = loaders[i]->loadImage(file, id))
            return image;
    }
    // Also reached when a loader took the extension but gave no image, so a file with a wrong
    // extension can still be recognised by its content.
    for (u32 i = 0; i < loaders.size(); ++i) {
        file->seek(0);
        if (!loaders[i]->isALoadableFileFormat(file))
            continue;
        file->seek(0);
        if (CImage* image = loaders[i]->loadImage(file, id))
            return image;
    }
    return nullptr;
}

bool ImageLoaderRegistry::writeImage(CImage* image, IWriteFile* file, const s32* quality) const
{
    if (!image || !file)
        return false;
    // A negative quality wraps to a huge number: -1 becomes 4294967295, which the JPEG writer caps
    // at 100. 0 is passed on as it is, and that writer uses 75 for it.
    const u32 q = quality ? u32(*quality) : 100u;
    for (u32 i = 0; i < writers.size(); ++i) {
        if (writers[i]->isAWriteableFileExtension(file->getFileName()) && writers[i]->writeImage(file, image, q))
            return true;
    }
    return false;
}

ImageLoaderRegistry* getImageLoaderRegistry()
{
    EngineServices* hub = EngineServices::getInstance();
    if (!hub->getImageLoaderRegistry()) {
        ImageLoaderRegistry* registry = new ImageLoaderRegistry;
        hub->adoptImageLoaderRegistry(registry);
    }
    return hub->getImageLoaderRegistry();
}

} // namespace engine

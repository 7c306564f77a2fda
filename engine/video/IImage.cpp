#include "engine/video/IImage.h"

#include "engine/core/Logger.h"

namespace engine {

namespace {

IImageFactory* installedFactory = nullptr;

IImageFactory* factoryOrLog()
{
    if (!installedFactory)
        logError("No image factory is installed: the image cannot be made.");
    return installedFactory;
}

} // namespace

void setImageFactory(IImageFactory* factory)
{
    if (factory == installedFactory)
        return;
    if (factory)
        factory->grab();
    if (installedFactory)
        installedFactory->drop();
    installedFactory = factory;
}

IImageFactory* getImageFactory() { return installedFactory; }

IImage* createImage(s32 format, const core::dimension2d<u32>& size)
{
    IImageFactory* factory = factoryOrLog();
    return factory ? factory->createImage(format, size) : nullptr;
}

IImage* createImage(s32 format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory,
                    bool deleteData)
{
    IImageFactory* factory = factoryOrLog();
    return factory ? factory->createImage(format, size, data, useForeignMemory, deleteData) : nullptr;
}

IImage* createConvertedImage(s32 format, const IImage* source)
{
    IImageFactory* factory = factoryOrLog();
    return factory ? factory->createConvertedImage(format, source) : nullptr;
}

} // namespace engine

// Feeds arbitrary bytes to the vimg loader of the image loader registry,
// content test first, then the load.

#include "engine/resources/ImageLoaderRegistry.h"

#include "fuzz/FuzzSupport.h"
#include "fuzz/ImageFuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::limitImageSize();
    enginefuzz::InputFile input(data, size, L"fuzz.vimg");
    IImageLoader* loader = getImageLoaderRegistry()->getLoader(3);
    volatile bool accepted = loader->isALoadableFileFormat(input.file.get());
    (void)accepted;
    input.file->seek(0);
    enginefuzz::checkImage(loader->loadImage(input.file.get(), ContentId()));
    return 0;
}

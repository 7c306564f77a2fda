// Feeds arbitrary bytes to the engine's png reader through a memory file.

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
    enginefuzz::InputFile input(data, size, L"fuzz.png");
    enginefuzz::checkImage(readPngImage(input.file.get(), ContentId()));
    return 0;
}

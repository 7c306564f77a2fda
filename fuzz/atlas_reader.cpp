// Feeds arbitrary bytes to the atlas collection processor as a collection
// file and writes the collection back.

#include "engine/core/FileObjects.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/AtlasTextureCollection.h"

#include "fuzz/ContentFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static enginefuzz::EmptyContent content;
    enginefuzz::InputFile input(data, size, L"scenes/fuzz.atxc");
    RefPtr<IContent> item(content.manager->getContentFromFile(ECT_ATLAS_TEXTURE_COLLECTION, input.file.get()));
    CAtlasTextureCollection* collection = dynamic_cast<CAtlasTextureCollection*>(item.get());
    if (!collection)
        __builtin_trap(); // the collection is made before it reads
    if (collection->getImageTexture(collection->getFileNames().size()))
        __builtin_trap();
    RefPtr<ChunkedMemoryFile> out(new ChunkedMemoryFile(L"copy.atxc", 4096));
    RefPtr<XmlWriter> writer(new XmlWriter(out.get()));
    collection->write(writer.get());
    item.reset();
    content.manager->clearCache();
    return 0;
}

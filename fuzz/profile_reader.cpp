// Reads arbitrary bytes as a scrambled and as a plain profile file through
// memory files, parses both documents into a profile store, then writes the
// store out again and reads that back: nothing may crash, and what the
// store writes must read back whole (names that differ only in characters
// XML cannot hold may merge, so the reread may hold fewer players).

#include "engine/core/FileObjects.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

namespace {

void readDocuments(ProfileStore& store, IReadFile* stored, bool plain)
{
    stored->seek(0);
    RefPtr<ChunkedMemoryFile> text(store.readScrambled(stored, plain));
    if (!text)
        return;
    RefPtr<XmlReader> userReader(new XmlReader(text.get()));
    store.readUserDocument(userReader.get());
    text->seek(0);
    RefPtr<XmlReader> globalReader(new XmlReader(text.get()));
    store.readGlobalDocument(globalReader.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();

    enginefuzz::InputFile input(data, size, L"profile.dat");

    RefPtr<ProfileStore> store(new ProfileStore(nullptr, nullptr));
    store->setKey("Fuzz-Key-16chars");
    store->getDefaultPlayer()->addInt("LevelIndex", 1);
    readDocuments(*store, input.file.get(), false);
    readDocuments(*store, input.file.get(), true);
    if (store->getProfileCount() > 0 && !store->setActiveProfile(store->getProfileCount() - 1))
        __builtin_trap();
    store->removeProfile(0);

    // Write the user document, scramble it, and read it back whole.
    RefPtr<ChunkedMemoryFile> text(new ChunkedMemoryFile(L"profile.dat", 65536));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(text.get()));
        store->writeUserDocument(writer.get());
    }
    text->seek(0);
    RefPtr<ChunkedMemoryFile> rescrambled(new ChunkedMemoryFile(L"profile.dat", 65536));
    if (!store->writeScrambled(text.get(), rescrambled.get()))
        __builtin_trap();
    rescrambled->seek(0);
    RefPtr<ProfileStore> reread(new ProfileStore(nullptr, nullptr));
    reread->setKey(store->getKey());
    RefPtr<ChunkedMemoryFile> plain(reread->readScrambled(rescrambled.get(), false));
    if (!plain || !reread->isCrcValid())
        __builtin_trap();
    RefPtr<XmlReader> reader(new XmlReader(plain.get()));
    if (!reread->readUserDocument(reader.get()) || reread->getProfileCount() > store->getProfileCount())
        __builtin_trap();
    return 0;
}

/*
 * Picks a decoder for a sound file in two passes, first by extension and then by content, and
 * holds the helpers that turn wide file names into 8-bit text. Both passes walk the table in
 * registration order, and the first stream created wins.
 */
#include "engine/audio/decoders/SoundDecoderRegistry.h"

#include "engine/audio/decoders/OggSoundStream.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/audio/decoders/WavSoundStream.h"
#include "engine/core/IReadFile.h"

namespace engine {

SoundDecoderRegistry::SoundDecoderRegistry()
{
    decoders.push_back(new WavSoundDecoderFactory());
    writers.push_back(new WavSoundWriter());
    decoders.push_back(new OggSoundDecoderFactory());
}

SoundDecoderRegistry::~SoundDecoderRegistry()
{
    for (u32 i = 0; i < decoders.size(); ++i)
        decoders[i]->drop();
    for (u32 i = 0; i < writers.size(); ++i)
        writers[i]->drop();
}

SoundStream* SoundDecoderRegistry::createSoundStream(IReadFile* file, const ContentId& key)
{
    if (!file)
        return nullptr;
    const core::stringc ext = getSoundFileExtension(file->getFileName());
    for (u32 i = 0; i < decoders.size(); ++i) {
        if (!decoders[i]->isExtension(ext))
            continue;
        // An earlier decoder may have left the file anywhere.
        file->seek(0);
        if (SoundStream* stream = decoders[i]->create(file, key))
            return stream;
    }
    // A decoder that failed by extension gets another try here, and one that accepts the content
    // but cannot create a stream does not end the search.
    for (u32 i = 0; i < decoders.size(); ++i) {
        file->seek(0);
        if (!decoders[i]->canDecode(file))
            continue;
        file->seek(0);
        if (SoundStream* stream = decoders[i]->create(file, key))
            return stream;
    }
    return nullptr;
}

// A separator forgets the dots before it: "v1.2/Step.WAV" gives "wav" and "v1.2/step" gives "". A
// character outside ASCII becomes '?', so it cannot match a decoder's extension.
core::stringc getSoundFileExtension(const core::stringw& name)
{
    s32 dot = -1;
    for (u32 i = 0; i < name.size(); ++i) {
        if (name[i] == L'/' || name[i] == L'\\')
            dot = -1;
        else if (name[i] == L'.')
            dot = s32(i);
    }
    core::stringc ext;
    if (dot < 0)
        return ext;
    for (u32 i = u32(dot) + 1; i < name.size(); ++i) {
        wchar_t c = name[i];
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
        ext.append(c < 0x80 ? char(c) : '?');
    }
    return ext;
}

// Replaces character by character, so the result is as long as the name.
core::stringc narrowSoundFileName(const core::stringw& name)
{
    core::stringc result;
    result.reserve(name.size() + 1);
    for (u32 i = 0; i < name.size(); ++i)
        result.append(u32(name[i]) <= 0xFF ? char(name[i]) : '?');
    return result;
}

} // namespace engine

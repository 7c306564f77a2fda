#pragma once
// SoundDecoderRegistry: the table of sound decoders through which the audio
// drivers turn sound files into sample streams, and the table of sound
// writers. Its constructor registers, in this order, the WAV decoder, the
// WAV writer and the Ogg Vorbis decoder, so WAV is tried before Ogg.
//
// A file is given to the decoders whose extension matches first (the
// extension lower-cased), then to every decoder whose content test accepts
// it, so a WAV file named "music.ogg" still decodes.
//
// The library's registration list makes the one registry and hands it to
// the services hub, which holds its reference until process exit; the audio
// drivers grab it while they live. Each table entry holds one reference.
// createSoundStream hands the caller a new stream.
//
// The decoders of this folder form a library of their own above the
// engine's core and beneath the audio library; only it links the codecs.

#include "engine/core/NameId.h"
#include "engine/core/ReferenceCounted.h"

namespace engine {

class IReadFile;
class IWriteFile;
class SoundStream;

class ISoundDecoderFactory : public ReferenceCounted {
public:
    // ext: a file extension in lower case, without the dot.
    virtual bool isExtension(const core::stringc& ext) const = 0;
    // A test of the file's content, read from its current position.
    virtual bool canDecode(IReadFile* file) = 0;
    // A new valid stream over the file (grabbed), or null. The key is not used.
    virtual SoundStream* create(IReadFile* file, const ContentId& key) = 0;
};

class ISoundWriter : public ReferenceCounted {
public:
    virtual bool isExtension(const core::stringc& fileName) const = 0;
    // Writes the stream from its current position to its end.
    virtual bool write(IWriteFile* file, SoundStream* stream) = 0;
};

class SoundDecoderRegistry : public ReferenceCounted {
public:
    SoundDecoderRegistry();
    ~SoundDecoderRegistry() override;
    SoundDecoderRegistry(const SoundDecoderRegistry&) = delete;
    SoundDecoderRegistry& operator=(const SoundDecoderRegistry&) = delete;

    // A new stream over the file, or null when the file is null or no
    // decoder takes it. The file is sought to 0 before each decoder looks.
    SoundStream* createSoundStream(IReadFile* file, const ContentId& key);

    u32 getDecoderCount() const { return decoders.size(); }
    ISoundDecoderFactory* getDecoder(u32 index) const { return index < decoders.size() ? decoders[index] : nullptr; }
    u32 getWriterCount() const { return writers.size(); }
    ISoundWriter* getWriter(u32 index) const { return index < writers.size() ? writers[index] : nullptr; }

private:
    core::array<ISoundDecoderFactory*> decoders;
    core::array<ISoundWriter*> writers;
};

// The extension of the last path component of name (the text after its
// last "."), lower-cased; "" when it has none.
core::stringc getSoundFileExtension(const core::stringw& name);

// The file name as 8-bit text (characters above 0xFF become '?').
core::stringc narrowSoundFileName(const core::stringw& name);

} // namespace engine

#pragma once
// The RIFF WAVE decoder: WavSoundStream reads the samples of the "data"
// chunk of a PCM file (plain, or extensible with a PCM sub-format) with 8 or
// 16 bits per sample and one or two channels (extensible: front centre, or
// front left and right). Every other layout is refused: the stream is
// invalid. The file is grabbed for the stream's life.
//
// parseWav walks the chunks from the file's current position: the 12-byte
// RIFF header ("RIFF" ... "WAVE", case-insensitive), then chunk headers
// until the file ends. A "fmt " chunk of at most 40 bytes is kept when its
// tag is PCM (1) or extensible (0xFFFE); a larger one is skipped. A "data"
// chunk that claims more bytes than the file holds is cut to what is there,
// so a truncated file plays what it has. Chunks of odd size are followed by
// one pad byte.

#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"

namespace engine {

enum EWavKind : s32 {
    EWK_NONE = 0,
    EWK_PCM = 1,
    EWK_EXTENSIBLE = 2,
};

struct WavDescription {
    s32 kind = EWK_NONE;
    u16 formatTag = 0;
    u16 channels = 0;
    u32 sampleRate = 0;
    u32 byteRate = 0;
    u16 blockAlign = 0;
    u16 bitsPerSample = 0;
    // Extensible files only.
    u16 extensionSize = 0;
    u16 validBits = 0;
    u32 channelMask = 0;
    u8 subFormat[16] = {};
    u32 dataSize = 0;
    // The file position of the first sample byte.
    s32 dataPosition = 0;
};

// True when the file is a WAV file with a known format chunk and samples;
// otherwise out is cleared.
bool parseWav(IReadFile* file, WavDescription& out);

// The sample format of a parsed description; ESSF_NONE for a layout the
// engine does not play.
s32 getWavSampleFormat(const WavDescription& description);

class WavSoundStream : public SoundStream {
public:
    explicit WavSoundStream(IReadFile* file);
    ~WavSoundStream() override;

    bool rewind() override;
    u32 read(void* buffer, u32 frames) override;

    const WavDescription& getDescription() const { return description; }

private:
    IReadFile* file;
    WavDescription description;
};

class WavSoundDecoderFactory : public ISoundDecoderFactory {
public:
    bool isExtension(const core::stringc& ext) const override { return ext == "wav"; }
    bool canDecode(IReadFile* file) override;
    SoundStream* create(IReadFile* file, const ContentId& key) override;
};

// Writes a plain PCM file: header, format chunk, data chunk.
class WavSoundWriter : public ISoundWriter {
public:
    bool isExtension(const core::stringc& fileName) const override { return fileName.find(".wav") >= 0; }
    bool write(IWriteFile* file, SoundStream* stream) override;
};

} // namespace engine

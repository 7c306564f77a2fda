/*
 * Reads and writes WAV files. parseWav turns the chunks into a WavDescription, getWavSampleFormat
 * decides whether that layout is playable, and the stream then reads the sample bytes straight
 * from the file, without converting them. The stream keeps no position of its own: the file's
 * position is its position, so moving the file elsewhere moves the stream too. The writer puts out
 * a fixed 44-byte header and copies the frames in blocks.
 */
#include "engine/audio/decoders/WavSoundStream.h"

#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"

#include <cstring>

namespace engine {

namespace {

u16 readU16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. The
// casts come before the shifts because a top byte of 0x80 or more would not fit a signed int.
u32 readU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// Compares four characters with ASCII letters folded to upper case on both sides; id needs at
// least four.
bool sameId(const u8* bytes, const char* id)
{
    for (int i = 0; i < 4; ++i) {
        char c = char(bytes[i]);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        char d = id[i];
        if (d >= 'a' && d <= 'z')
            d = char(d - 'a' + 'A');
        if (c != d)
            return false;
    }
    return true;
}

// The PCM sub-format of extensible files: 00000001-0000-0010-8000-00AA00389B71.
const u8 PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Moves the file on by count bytes; false when that passes its end.
bool skip(IReadFile* file, u64 count)
{
    // The sum is made in 64 bits, as count can be near 4 GiB. A target exactly at the end is
    // allowed, and the next chunk header read then ends the walk.
    const u64 target = u64(file->getPos()) + count;
    if (target > u64(file->getSize()))
        return false;
    return file->seek(s32(target));
}

} // namespace

bool parseWav(IReadFile* file, WavDescription& out)
{
    out = WavDescription();
    if (!file)
        return false;
    u8 header[12];
    if (file->read(header, 12) != 12 || !sameId(header, "RIFF") || !sameId(header + 8, "WAVE"))
        return false;

    // Filled apart from out, so that a failure at any point leaves out cleared. When a chunk type
    // occurs twice, the later usable one replaces the earlier.
    WavDescription found;
    for (;;) {
        u8 chunk[8];
        if (file->read(chunk, 8) != 8)
            break;
        const u32 size = readU32(chunk + 4);
        bool skipped = true;
        if (sameId(chunk, "fmt ") && size <= 40) {
            // Zeroed so that a chunk too short to hold a tag reads as tag 0 and is ignored. Its 40
            // bytes are the reason for the size limit above.
            u8 body[40] = {};
            if (file->read(body, size) != s32(size))
                break;
            const u16 tag = readU16(body);
            // Other tags change nothing, and a chunk too short for its tag's
            // fields describes nothing.
            if ((tag == 1 && size >= 16) || (tag == 0xFFFE && size >= 40)) {
                found.kind = tag == 1 ? EWK_PCM : EWK_EXTENSIBLE;
                found.formatTag = tag;
                found.channels = readU16(body + 2);
                found.sampleRate = readU32(body + 4);
                found.byteRate = readU32(body + 8);
                found.blockAlign = readU16(body + 12);
                found.bitsPerSample = readU16(body + 14);
                // Reset here so that a plain format chunk keeps nothing from an extensible one
                // before it.
                found.extensionSize = 0;
                found.validBits = 0;
                found.channelMask = 0;
                std::memset(found.subFormat, 0, 16);
                if (tag == 0xFFFE) {
                    found.extensionSize = readU16(body + 16);
                    found.validBits = readU16(body + 18);
                    found.channelMask = readU32(body + 20);
                    std::memcpy(found.subFormat, body + 24, 16);
                }
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            found.dataPosition = file->getPos();
            const u64 available = u64(file->getSize()) - u64(found.dataPosition);
            // With 1000 bytes claimed and 600 left, dataSize becomes 600. The skip below still
            // uses the claimed 1000, fails and ends the walk, but what was found so far is kept.
            found.dataSize = u64(size) > available ? u32(available) : size;
            skipped = skip(file, size);
        } else {
            skipped = skip(file, size);
        }
        if (!skipped)
            break;
        // A chunk of 5 bytes takes up 6. A missing pad byte at the end of the file only stops the
        // walk.
        if ((size & 1) && !skip(file, 1))
            break;
    }

    // Checked after the whole walk, so the format chunk may come before or after the data.
    if (found.dataSize == 0 || found.dataPosition == 0 || found.kind == EWK_NONE)
        return false;
    out = found;
    return true;
}

s32 getWavSampleFormat(const WavDescription& d)
{
    // Other bit depths and extensible files of other sample types (floats,
    // compressed data) would play as noise: they are refused.
    if (d.bitsPerSample != 8 && d.bitsPerSample != 16)
        return ESSF_NONE;
    const bool sixteen = d.bitsPerSample == 16;
    if (d.kind == EWK_PCM) {
        if (d.channels == 1)
            return sixteen ? ESSF_MONO16 : ESSF_MONO8;
        if (d.channels == 2)
            return sixteen ? ESSF_STEREO16 : ESSF_STEREO8;
    } else if (d.kind == EWK_EXTENSIBLE && std::memcmp(d.subFormat, PcmSubFormat, 16) == 0) {
        // Extensible files must name the exact speakers: a mono file with a channel mask of 0 is
        // refused here, while a plain one has no mask to check.
        if (d.channels == 1 && d.channelMask == 4)
            return sixteen ? ESSF_MONO16 : ESSF_MONO8;
        if (d.channels == 2 && d.channelMask == 3)
            return sixteen ? ESSF_STEREO16 : ESSF_STEREO8;
    }
    return ESSF_NONE;
}

// ---- Stream ------------------------------------------------------------------

WavSoundStream::WavSoundStream(IReadFile* readFile) : file(readFile)
{
    // Grabbed before parsing, since the destructor drops the file even when the stream turns out
    // invalid.
    if (file)
        file->grab();
    if (!parseWav(file, description))
        return;
    format = getWavSampleFormat(description);
    if (format == ESSF_NONE)
        return;
    channels = description.channels;
    sampleRate = s32(description.sampleRate > 0x7FFFFFFFu ? 0x7FFFFFFFu : description.sampleRate);
    // Needs format and channels set first, as the frame size comes from them. The division drops
    // an incomplete last frame: 10 bytes of 16-bit stereo make 2 frames, and 2 bytes are never
    // played.
    length = description.dataSize / getBytesPerFrame();
    name = narrowSoundFileName(file->getFileName());
    // Parsing leaves the file beyond the samples, so it has to go back to the first one.
    rewind();
}

WavSoundStream::~WavSoundStream()
{
    if (file)
        file->drop();
}

bool WavSoundStream::rewind()
{
    return file && length > 0 && file->seek(description.dataPosition);
}

u32 WavSoundStream::read(void* buffer, u32 frames)
{
    if (!file || length == 0 || !buffer)
        return 0;
    const u32 bytesPerFrame = getBytesPerFrame();
    const s64 end = s64(description.dataPosition) + description.dataSize;
    const s64 position = file->getPos();
    if (position < description.dataPosition || position >= end)
        return 0;
    // With data at 44, 10 bytes long and 4 bytes per frame, position 48 leaves 6 bytes, which is 1
    // frame. This keeps read from running into the chunks after the data.
    const u32 framesLeft = u32((end - position) / bytesPerFrame);
    const u32 wanted = frames < framesLeft ? frames : framesLeft;
    const s32 got = file->read(buffer, wanted * bytesPerFrame);
    return got > 0 ? u32(got) / bytesPerFrame : 0;
}

// ---- Factory and writer --------------------------------------------------------

bool WavSoundDecoderFactory::canDecode(IReadFile* file)
{
    // Accepts each file that parses, including layouts such as 24 bits per sample for which create
    // returns null.
    WavDescription description;
    return parseWav(file, description);
}

SoundStream* WavSoundDecoderFactory::create(IReadFile* file, const ContentId&)
{
    return createValidStream<WavSoundStream>(file);
}

namespace {

void putU16(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

void putU32(u8* p, u32 v)
{
    // The low half goes first, and putU16 keeps only the low 16 bits: 0x12345678 is stored as 78
    // 56 34 12.
    putU16(p, v);
    putU16(p + 2, v >> 16);
}

} // namespace

bool WavSoundWriter::write(IWriteFile* file, SoundStream* stream)
{
    if (!file || !stream)
        return false;
    const u32 bytesPerFrame = stream->getBytesPerFrame();
    const u64 dataBytes64 = u64(stream->getLength()) * bytesPerFrame;
    // The size field in the header holds the data size plus 36 and must fit 32 bits. A frame size
    // of 0 would also divide by zero below.
    if (bytesPerFrame == 0 || dataBytes64 > 0xFFFFFFFFull - 36)
        return false;
    const u32 dataBytes = u32(dataBytes64);
    const u32 sampleRate = u32(stream->getSampleRate());

    u8 header[44];
    std::memcpy(header, "RIFF", 4);
    // The 36 is the 44-byte header less the 8 bytes up to and including this field, so 1000 frames
    // of 16-bit stereo give 4036. The sizes come from the stream's full length and match the
    // samples written when it stands at its first frame.
    putU32(header + 4, dataBytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putU32(header + 16, 16);
    putU16(header + 20, 1);
    putU16(header + 22, u32(stream->getChannels()));
    putU32(header + 24, sampleRate);
    putU32(header + 28, sampleRate * bytesPerFrame);
    putU16(header + 32, bytesPerFrame);
    putU16(header + 34, stream->getFormat() < ESSF_MONO16 ? 8 : 16);
    std::memcpy(header + 36, "data", 4);
    putU32(header + 40, dataBytes);
    if (file->write(header, sizeof(header)) != s32(sizeof(header)))
        return false;

    u8 block[4096];
    // Whole frames only: 1024 for 16-bit stereo, 4096 for 8-bit mono.
    const u32 framesPerBlock = sizeof(block) / bytesPerFrame;
    for (;;) {
        const u32 frames = stream->read(block, framesPerBlock);
        if (frames == 0)
            break;
        const u32 bytes = frames * bytesPerFrame;
        // A short write gives up at once; the header and the blocks already written are not taken
        // back.
        if (file->write(block, bytes) != s32(bytes))
            return false;
    }
    return true;
}

} // namespace engine

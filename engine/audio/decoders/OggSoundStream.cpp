/*
 * Decodes Ogg Vorbis through vorbisfile, which reaches the engine's file by way of C-style
 * callbacks. The constructor takes the layout from the first chained stream and counts the leading
 * ones that share it; open, playedLinks and length then decide what read hands out. The factory's
 * probe uses the same callbacks and moves the file's position, so the file must be sought back
 * before create.
 */
#include "engine/audio/decoders/OggSoundStream.h"

#include "engine/core/IReadFile.h"
#include "engine/core/Logger.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace engine {

namespace {

// Follows fread: the result counts whole items of size bytes, and end of file and a failed read
// both give 0. The cap keeps the byte count within the signed 32-bit result of the file's read.
size_t readCallback(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0 || count == 0)
        return 0;
    auto* file = static_cast<IReadFile*>(source);
    const u64 wanted = u64(size) * count;
    const u32 bytes = wanted > 0x7FFFFFFFu ? 0x7FFFFFFFu : u32(wanted);
    const s32 got = file->read(buffer, bytes);
    return got > 0 ? size_t(got) / size : 0;
}

// Works in 64 bits and refuses a target that a signed 32-bit position cannot hold: at position
// 100, an offset of -200 from SEEK_CUR gives -100, so it returns -1 without moving the file.
int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<IReadFile*>(source);
    ogg_int64_t target;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = ogg_int64_t(file->getPos()) + offset;
        break;
    case SEEK_END:
        target = ogg_int64_t(file->getSize()) + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > 0x7FFFFFFF)
        return -1;
    return file->seek(s32(target)) ? 0 : -1;
}

// ov_clear calls this. The file has to outlive the probe in canDecode, as create reads the same
// one afterwards.
int closeCallback(void*) { return 0; }

long tellCallback(void* source) { return long(static_cast<IReadFile*>(source)->getPos()); }

const ov_callbacks FileCallbacks = {&readCallback, &seekCallback, &closeCallback, &tellCallback};

} // namespace

struct OggSoundStream::Decoder {
    OggVorbis_File vorbis;
};

OggSoundStream::OggSoundStream(IReadFile* readFile) : file(readFile), decoder(new Decoder())
{
    if (!file)
        return;
    // Taken before any other early return, because the destructor drops the file whenever it is
    // not null.
    file->grab();
    if (ov_open_callbacks(file, &decoder->vorbis, nullptr, 0, FileCallbacks) != 0)
        return;
    open = true;
    // The first link sets the layout; the links after it that keep its
    // channels and rate are played with it, and the rest is left out.
    if (const vorbis_info* info = ov_info(&decoder->vorbis, 0)) {
        sampleRate = s32(info->rate > 0x7FFFFFFF ? 0x7FFFFFFF : info->rate);
        channels = info->channels;
        format = channels == 1 ? ESSF_MONO16 : channels == 2 ? ESSF_STEREO16 : ESSF_NONE;
    }
    if (format != ESSF_NONE && sampleRate > 0) {
        const long links = ov_streams(&decoder->vorbis);
        ogg_int64_t total = 0;
        // The member is the loop counter, so a break leaves it at the number of links accepted:
        // two links at 44100 Hz followed by one at 48000 Hz give 2, and read then stops at
        // bitstream 2.
        for (playedLinks = 0; playedLinks < links; ++playedLinks) {
            const vorbis_info* info = ov_info(&decoder->vorbis, int(playedLinks));
            if (!info || info->channels != channels || info->rate != sampleRate) {
                logLeftOutLinks(info, links);
                break;
            }
            const ogg_int64_t frames = ov_pcm_total(&decoder->vorbis, int(playedLinks));
            if (frames > 0)
                total += frames;
        }
        length = total <= 0 ? 0 : total > 0xFFFFFFFF ? 0xFFFFFFFFu : u32(total);
        name = narrowSoundFileName(file->getFileName());
    }
    // Reached by refused layouts as well as empty files. Clearing open keeps the destructor from
    // calling ov_clear a second time.
    if (length == 0) {
        ov_clear(&decoder->vorbis);
        open = false;
        return;
    }
    // Opening a file of several chained bitstreams leaves vorbisfile in a
    // later one: the stream starts at its first frame.
    rewind();
}

OggSoundStream::~OggSoundStream()
{
    if (open)
        ov_clear(&decoder->vorbis);
    if (file)
        file->drop();
}

bool OggSoundStream::rewind()
{
    if (!open || ov_pcm_seek(&decoder->vorbis, 0) != 0)
        return false;
    position = 0;
    return true;
}

u32 OggSoundStream::read(void* buffer, u32 frames)
{
    if (!open || !buffer)
        return 0;
    // Never more than counted, whatever the links' own totals say.
    if (frames > length - position)
        frames = length - position;
    const u32 bytesPerFrame = getBytesPerFrame();
    const u64 wanted64 = u64(frames) * bytesPerFrame;
    // Cut to whole frames: at 4 bytes per frame the limit is 2147483644 bytes, and the caller gets
    // fewer frames than asked.
    const u64 wanted = wanted64 > 0x7FFFFFFFu ? 0x7FFFFFFFu / bytesPerFrame * bytesPerFrame : wanted64;
    char* out = static_cast<char*>(buffer);
    u64 filled = 0;
    // One ov_read call may fill only part of the request, hence the loop. Bytes count only after
    // the link check, so samples of a left-out link can lie in the buffer without being reported.
    while (filled < wanted) {
        int bitstream = 0;
        const long got = ov_read(&decoder->vorbis, out + filled, int(wanted - filled > 0x10000000 ? 0x10000000 : wanted - filled),
                                 0, 2, 1, &bitstream);
        // The links left out (another layout) end the stream.
        if (got <= 0 || bitstream < 0 || bitstream >= playedLinks)
            break;
        filled += u64(got);
    }
    const u32 got = u32(filled / bytesPerFrame);
    position += got;
    return got;
}

void OggSoundStream::logLeftOutLinks(const vorbis_info* info, long links) const
{
    core::stringw message(L"Ogg Vorbis file ");
    message += file->getFileName();
    message += L": stream ";
    message += s32(playedLinks + 1);
    message += L" of ";
    message += s32(links);
    if (info) {
        message += L" has ";
        message += s32(info->channels);
        message += L" channels at ";
        message += s32(info->rate > 0x7FFFFFFF ? 0x7FFFFFFF : info->rate);
        message += L" Hz instead of ";
        message += s32(channels);
        message += L" at ";
        message += sampleRate;
        message += L" Hz";
    } else {
        message += L" cannot be read";
    }
    message += L"; it and the streams after it are left out";
    logWarning(message);
}

// Tests only that the file opens as Vorbis: one with six channels passes here, and create then
// returns null.
bool OggSoundDecoderFactory::canDecode(IReadFile* file)
{
    if (!file)
        return false;
    OggVorbis_File probe;
    if (ov_open_callbacks(file, &probe, nullptr, 0, FileCallbacks) != 0)
        return false;
    const bool accepted = ov_info(&probe, -1) != nullptr;
    ov_clear(&probe);
    return accepted;
}

SoundStream* OggSoundDecoderFactory::create(IReadFile* file, const ContentId&)
{
    return createValidStream<OggSoundStream>(file);
}

} // namespace engine

// Audio benchmarks.
//
// Decoding: a 3-minute 44.1 kHz stereo Ogg Vorbis file (made with sox and
// oggenc in the temporary folder on the first run) decoded to its end
// through the engine's decoder (the registry's stream over a memory file,
// 4096 frames per read) and through libvorbisfile's own ov_read loop over the
// same bytes in memory (callbacks on the buffer, 16 KiB per call). Both ask
// for signed 16-bit little-endian samples.
//
// Streaming: 32 looping sources (24 static, 8 streamed) playing on OpenAL
// Soft's wave back end (real-time mixing into a file); the driver's update,
// which the update thread runs every 30 ms, is called on this thread at the
// same pace, and its CPU time (the thread's CPU clock around each call) is
// reported per second of audio. Linux only (OpenAL Soft).

#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/SoundSources.h"
#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// An unset or empty TMPDIR falls back to /tmp. Callers append a name that starts with a slash.
std::string tempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A path that can't be opened gives an empty string rather than an error, which musicOgg uses to
// tell that its file has yet to be made.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The 3-minute Ogg file's bytes.
const std::string& musicOgg()
{
    // The static initializer runs once per process, so both decoders read the same bytes and
    // neither times the file's creation.
    static const std::string bytes = [] {
        const std::string ogg = tempFolder() + "/td-bench-music.ogg";
        if (readFile(ogg).empty()) {
            const std::string wav = tempFolder() + "/td-bench-music.wav";
            // The steps are chained with &&, so a failed sox run never reaches oggenc, and the
            // large WAV is deleted only once the Ogg file is written. The quotes keep a temporary
            // folder with spaces in one argument.
            const std::string make = "sox -n -r 44100 -b 16 -c 2 '" + wav +
                                     "' synth 180 sine 220-880 sine 330-990 tremolo 3 40 gain -6 && oggenc -Q -q 4 -o '" +
                                     ogg + "' '" + wav + "' && rm -f '" + wav + "'";
            if (std::system(make.c_str()) != 0)
                std::fprintf(stderr, "could not make the Ogg file (sox and oggenc are needed)\n");
        }
        return readFile(ogg);
    }();
    return bytes;
}

void EngineOggDecode(benchmark::State& state)
{
    const std::string& ogg = musicOgg();
    SoundDecoderRegistry* registry = EngineServices::getInstance()->getSoundDecoderRegistry();
    // 4096 frames of 2 channels at 2 bytes each make 16384 bytes, the same block size the
    // libvorbisfile loop uses.
    std::vector<char> block(4096 * 4);
    u64 frames = 0;
    for (auto _ : state) {
        // Each iteration copies the whole file inside the timed loop. The libvorbisfile benchmark
        // does the same, so the cost falls on both sides.
        char* copy = new char[ogg.size()];
        std::memcpy(copy, ogg.data(), ogg.size());
        RefPtr<IReadFile> file(new MemoryFile(copy, s32(ogg.size()), L"music.ogg", true));
        RefPtr<SoundStream> stream(registry->createSoundStream(file.get(), ContentId()));
        // Reset per iteration so that the counter shows one decode's length, about 180 × 44100 =
        // 7,938,000 frames, and can be compared between the two benchmarks.
        frames = 0;
        while (u32 got = stream->read(block.data(), 4096))
            frames += got;
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(EngineOggDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Cursor over borrowed bytes for the callbacks below. Position must never exceed size: memoryRead
// subtracts the two as unsigned values, and a larger position would wrap to a huge remainder.
struct MemorySource {
    const char* data;
    size_t size;
    size_t position;
};

// Follows fread: it clamps to what is left and returns whole items, not bytes. With size 1, count
// 8500 and 100 bytes left it copies and returns 100; at the end it returns 0. A size of 0 is
// answered without dividing.
size_t memoryRead(void* out, size_t size, size_t count, void* source)
{
    auto* m = static_cast<MemorySource*>(source);
    size_t bytes = size * count;
    if (bytes > m->size - m->position)
        bytes = m->size - m->position;
    std::memcpy(out, m->data + m->position, bytes);
    m->position += bytes;
    return size ? bytes / size : 0;
}

// Follows fseek: 0 on success, -1 with the position untouched when the target lies outside the
// data. A target equal to size is allowed, because libvorbisfile seeks to the end and asks
// memoryTell for the length.
int memorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<MemorySource*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->position) : ogg_int64_t(m->size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(m->size))
        return -1;
    m->position = size_t(target);
    return 0;
}

long memoryTell(void* source) { return long(static_cast<MemorySource*>(source)->position); }

void VorbisfileOvRead(benchmark::State& state)
{
    const std::string& ogg = musicOgg();
    // The order is read, seek, close, tell. Close is null because the bytes belong to the
    // benchmark's own vector.
    const ov_callbacks callbacks = {&memoryRead, &memorySeek, nullptr, &memoryTell};
    std::vector<char> block(16384);
    u64 frames = 0;
    for (auto _ : state) {
        std::vector<char> copy(ogg.begin(), ogg.end());
        MemorySource source{copy.data(), copy.size(), 0};
        OggVorbis_File vorbis;
        ov_open_callbacks(&source, &vorbis, nullptr, 0, callbacks);
        const int channels = ov_info(&vorbis, -1)->channels;
        u64 bytes = 0;
        int section = 0;
        // The arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples. ov_read returns
        // bytes, 0 at the end and a negative value on an error, so either of the last two ends the
        // loop.
        for (long got; (got = ov_read(&vorbis, block.data(), int(block.size()), 0, 2, 1, &section)) > 0;)
            bytes += u64(got);
        // Bytes become frames here to match the engine's counter: a stereo frame takes 2 × 2 = 4
        // bytes.
        frames = bytes / (2 * u64(channels));
        ov_clear(&vorbis);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(VorbisfileOvRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#if !defined(_WIN32)

std::string sineWav(unsigned frames, double hz, unsigned channels)
{
    std::string out = "RIFF0000WAVEfmt ";
    // Writes the low byte first, as WAV requires, whatever the host's byte order: 44100 (0xAC44)
    // in 4 bytes comes out as 44 AC 00 00.
    auto put = [&out](u32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(44100, 4);
    put(44100 * 2 * channels, 4);
    put(2 * channels, 2);
    put(16, 2);
    out += "data";
    put(frames * 2 * channels, 4);
    for (unsigned i = 0; i < frames; ++i) {
        // The peak of 8000 is about a quarter of the 16-bit range. Every channel gets the same
        // sample, and the u16 cast below keeps the bit pattern of negative ones, so -2 is written
        // as FE FF.
        const short v = short(std::lround(8000.0 * std::sin(2.0 * M_PI * hz * i / 44100.0)));
        for (unsigned c = 0; c < channels; ++c)
            put(u16(v), 2);
    }
    return out;
}

// Counts only time the calling thread spends running, so sleeps and the mixer's own thread stay
// out of the figure.
double threadCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void UpdateThreadCpuPerAudioSecond(benchmark::State& state)
{
    // The configuration and both variables must be in place before the driver is created, since
    // OpenAL Soft reads them while it starts up.
    const std::string conf = tempFolder() + "/td-bench-wave.conf";
    std::ofstream(conf) << "[general]\nfrequency=44100\n[wave]\nfile=" << tempFolder() << "/td-bench-wave.wav\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    AudioCreationParameters params;
    params.driverType = EADT_OPENAL;
    params.threaded = false;
    RefPtr<OpenALAudioDriver> driver(static_cast<OpenALAudioDriver*>(
        createOpenALAudioDriver(params, nullptr, EngineServices::getInstance()->getSoundDecoderRegistry())));
    if (!driver) {
        state.SkipWithError("no OpenAL device");
        return;
    }
    std::vector<RefPtr<ISoundSource>> sounds;
    const std::string shortSound = sineWav(22050, 440, 1);
    const std::string music = sineWav(44100 * 4, 330, 2);
    for (int i = 0; i < 32; ++i) {
        const bool streamed = i < 8;
        // The threshold has to be set before createSound, as it decides how the next sound is
        // loaded: 0 makes the first 8 stream, the maximum keeps the other 24 static.
        driver->setStreamingThreshold(streamed ? 0 : 0xFFFFFFFFu);
        const std::string& bytes = streamed ? music : shortSound;
        char* copy = new char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        RefPtr<IReadFile> file(new MemoryFile(copy, s32(bytes.size()), L"sound.wav", true));
        sounds.emplace_back(driver->createSound(file.get(), ContentId()));
        sounds.back()->setLooping(true);
        // 32 sounds at 0.03 add up to 0.96, less than one sound at full volume.
        sounds.back()->setVolume(0.03f);
        sounds.back()->play();
    }
    double cpuMs = 0, audioSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto seconds = std::chrono::seconds(4);
        while (std::chrono::steady_clock::now() - start < seconds) {
            const double before = threadCpuMs();
            driver->update();
            cpuMs += threadCpuMs() - before;
            std::this_thread::sleep_for(std::chrono::milliseconds(OpenALAudioDriver::UpdateIntervalMs));
        }
        // Adds the time that really passed, since the last sleep runs a little beyond the 4
        // seconds.
        audioSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // For example, 40 ms of CPU time over 8 seconds gives 5 ms per second, or 0.5% of one core.
    state.counters["update_cpu_ms_per_audio_s"] = cpuMs / audioSeconds;
    state.counters["playing"] = double(sounds.size());
}
// A fixed count of 2 keeps the run to about 8 seconds of playback instead of letting the library
// choose.
BENCHMARK(UpdateThreadCpuPerAudioSecond)->Unit(benchmark::kMillisecond)->Iterations(2);

#endif

} // namespace

BENCHMARK_MAIN();

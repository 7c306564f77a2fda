#pragma once
// OpenAL Soft for the tests: its wave back end writes the mixed output
// (44.1 kHz, mono, 16-bit) to a file of this test process, which the tests
// measure once the driver has closed its device. The environment must be
// set before the process's first OpenAL call, which useWaveOutput ensures
// when every OpenAL test calls it first.

#include "../AudioTestSupport.h"

#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/audio/decoders/WavSoundStream.h"
#include "engine/core/EngineServices.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace enginetest {

// The path of this process's wave output without its extension.
inline std::string waveOutputBase()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    return folder + "/td-audio-" + std::to_string(getpid());
}

// The file the wave back end writes, removed with its configuration at exit;
// the same for the whole process.
inline const std::string& waveOutputPath()
{
    static const std::string path = [] {
        const std::string base = waveOutputBase();
        std::ofstream(base + ".conf") << "[general]\nfrequency=44100\nchannels=mono\nsample-type=int16\n"
                                         "period_size=512\nperiods=2\n[wave]\nfile="
                                      << base << ".wav\n";
        setenv("ALSOFT_CONF", (base + ".conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        std::atexit([] {
            std::remove((waveOutputBase() + ".conf").c_str());
            std::remove((waveOutputBase() + ".wav").c_str());
        });
        return base + ".wav";
    }();
    return path;
}

inline void useWaveOutput() { waveOutputPath(); }

// The driver over the services hub's decoders, or null; what it logged
// while it started goes to log when given.
inline engine::OpenALAudioDriver* createTestDriver(bool threaded, std::string* log = nullptr)
{
    useWaveOutput();
    engine::AudioCreationParameters params;
    params.driverType = engine::EADT_OPENAL;
    params.threaded = threaded;
    LogCapture capture;
    engine::IAudioDriver* driver = engine::createOpenALAudioDriver(
        params, nullptr, engine::EngineServices::getInstance()->getSoundDecoderRegistry());
    if (log)
        *log = capture.text();
    return static_cast<engine::OpenALAudioDriver*>(driver);
}

// A 16-bit WAV of frames frames of a sine (amplitude 0.5) at rate.
inline std::string sineWav(unsigned frames, double hz, unsigned channels = 1, unsigned rate = 44100)
{
    std::string samples;
    for (unsigned i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * hz * i / rate);
        for (unsigned c = 0; c < channels; ++c)
            putU16(samples, unsigned(short(std::lround(v * 32767.0))) & 0xFFFF);
    }
    return buildWav({{"fmt ", pcmFormat(channels, rate, 16)}, {"data", samples}});
}

// The samples the wave back end wrote, as floats in [-1, 1].
inline std::vector<float> readWaveOutput()
{
    std::ifstream in(waveOutputPath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::RefPtr<engine::IReadFile> file(memoryReadFile(bytes, "out.wav"));
    engine::RefPtr<engine::WavSoundStream> stream(new engine::WavSoundStream(file.get()));
    std::vector<float> out;
    if (stream->getFormat() != engine::ESSF_MONO16)
        return out;
    std::vector<short> block(4096);
    while (engine::u32 frames = stream->read(block.data(), 4096)) {
        for (engine::u32 i = 0; i < frames; ++i)
            out.push_back(block[i] / 32768.0f);
    }
    return out;
}

// Root mean square of samples [from, from + count).
inline float rms(const std::vector<float>& s, size_t from, size_t count)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i, ++n)
        sum += double(s[i]) * s[i];
    return n ? float(std::sqrt(sum / n)) : 0.0f;
}

// The index of the first sample louder than threshold, or size.
inline size_t firstSound(const std::vector<float>& s, float threshold = 0.01f)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) > threshold)
            return i;
    }
    return s.size();
}

// The strongest frequency between 50 and 2000 Hz of count samples at from
// (a DFT in 1 Hz steps).
inline double dominantFrequency(const std::vector<float>& s, size_t from, size_t count, double rate = 44100.0)
{
    double best = 0, bestPower = -1;
    for (double hz = 50; hz <= 2000; hz += 1.0) {
        double re = 0, im = 0;
        for (size_t i = 0; i < count && from + i < s.size(); ++i) {
            const double phase = 2.0 * M_PI * hz * double(i) / rate;
            re += s[from + i] * std::cos(phase);
            im += s[from + i] * std::sin(phase);
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

} // namespace enginetest

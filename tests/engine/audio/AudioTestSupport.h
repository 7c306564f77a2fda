#pragma once
// Helpers of the audio tests: committed sound fixtures (made by sox and
// oggenc, see tests/data/audio/make_fixtures.sh), memory files, a WAV file
// builder for layouts no tool writes, and a sound source whose state the
// test sets by hand.

#include "engine/audio/ISoundSource.h"
#include "engine/core/FileObjects.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

inline std::string readAudioFixture(const std::string& name)
{
    std::ifstream in(std::string(ENGINE_TEST_DATA_DIR) + "/audio/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A read file over a copy of bytes, named name.
inline engine::IReadFile* memoryReadFile(const std::string& bytes, const std::string& name)
{
    char* copy = new char[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return new engine::MemoryFile(copy, engine::s32(bytes.size()), engine::core::stringw(name.c_str()), true);
}

inline void putU16(std::string& out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void putU32(std::string& out, std::uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

// A RIFF WAVE file of chunks in the order given; each chunk is an id and its
// body, padded to an even size.
struct WavChunk {
    std::string id;
    std::string body;
};

inline std::string buildWav(const std::vector<WavChunk>& chunks)
{
    std::string body = "WAVE";
    for (const WavChunk& chunk : chunks) {
        body += chunk.id;
        putU32(body, std::uint32_t(chunk.body.size()));
        body += chunk.body;
        if (chunk.body.size() & 1)
            body += '\0';
    }
    std::string file = "RIFF";
    putU32(file, std::uint32_t(body.size()));
    return file + body;
}

// The 16 bytes every format chunk starts with.
inline std::string formatHead(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits)
{
    std::string out;
    putU16(out, tag);
    putU16(out, channels);
    putU32(out, rate);
    putU32(out, rate * channels * bits / 8);
    putU16(out, channels * bits / 8);
    putU16(out, bits);
    return out;
}

// A plain PCM format chunk.
inline std::string pcmFormat(unsigned channels, std::uint32_t rate, unsigned bits)
{
    return formatHead(1, channels, rate, bits);
}

// The 40 bytes of an extensible format chunk; floatSamples picks the IEEE
// float sub-format instead of PCM.
inline std::string extensibleFormat(unsigned channels, std::uint32_t rate, unsigned bits, std::uint32_t mask,
                                    bool floatSamples = false)
{
    std::string out = formatHead(0xFFFE, channels, rate, bits);
    putU16(out, 22);
    putU16(out, bits);
    putU32(out, mask);
    const unsigned char guid[16] = {static_cast<unsigned char>(floatSamples ? 0x03 : 0x01), 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    out.append(reinterpret_cast<const char*>(guid), 16);
    return out;
}

// frames of 16-bit mono samples counting up from first.
inline std::string countingSamples(unsigned frames, unsigned first = 0)
{
    std::string out;
    for (unsigned i = 0; i < frames; ++i)
        putU16(out, (first + i) & 0xFFFF);
    return out;
}

// A sound whose state the test drives: play succeeds unless refused, the
// state follows play, stop and pause until the test ends it.
class ScriptedSound : public engine::ISoundSource {
public:
    explicit ScriptedSound(std::vector<std::string>* sharedLog = nullptr, const std::string& soundName = "sound")
        : ISoundSource(engine::ContentId(), engine::ECFL_COPIED), log(sharedLog), name(soundName)
    {
    }

    engine::ISoundSource* clone() override
    {
        ScriptedSound* copy = new ScriptedSound(log, name);
        copy->volume = volume;
        copy->looping = looping;
        copy->refusePlay = refusePlay;
        clones.push_back(copy);
        return copy;
    }
    engine::s32 getState() override { return state; }
    bool play() override
    {
        if (log)
            log->push_back("play " + name);
        if (refusePlay)
            return false;
        state = engine::ESSS_PLAYING;
        ++plays;
        return true;
    }
    void stop() override
    {
        state = engine::ESSS_STOPPED;
        ++stops;
    }
    void setPaused(bool paused) override
    {
        if (state != engine::ESSS_STOPPED)
            state = paused ? engine::ESSS_PAUSED : engine::ESSS_PLAYING;
        pausedCalls.push_back(paused);
    }
    engine::f32 getVolume() const override { return volume; }
    void setVolume(engine::f32 v) override { volume = v; }
    bool isLooping() const override { return looping; }
    void setLooping(bool loop) override { looping = loop; }

    // The sound ends by itself.
    void end() { state = engine::ESSS_STOPPED; }

    std::vector<std::string>* log;
    std::string name;
    engine::s32 state = engine::ESSS_STOPPED;
    engine::f32 volume = 1.0f;
    bool looping = false;
    bool refusePlay = false;
    int plays = 0;
    int stops = 0;
    std::vector<bool> pausedCalls;
    // Clones made of this sound (not grabbed: the cue instances own them).
    std::vector<ScriptedSound*> clones;
};

} // namespace enginetest

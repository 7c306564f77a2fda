/*
 * Tests the way from file bytes to samples and back: the registry picks a decoder, the WAV and Ogg
 * Vorbis streams are read in blocks, rewound and compared with raw sample fixtures, and the WAV
 * writer's output is decoded again. Most inputs go through a helper that wraps bytes in a memory
 * file and asks the registry of the services hub. The test of WAV layouts builds its stream
 * directly, because there a refused file still gives an object whose format and length can be
 * checked. Block sizes vary so that a result cannot hang on where a read happens to end.
 */
#include "AudioTestSupport.h"

#include "engine/audio/decoders/OggSoundStream.h"
#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/audio/decoders/WavSoundStream.h"
#include "engine/core/EngineServices.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace engine;
using namespace enginetest;

namespace {

// The registry's stream over bytes named name, or null.
RefPtr<SoundStream> decode(const std::string& bytes, const std::string& name)
{
    // The registry is only borrowed from the hub. The file reference made here ends with the
    // function, so a stream that is returned has to manage without it.
    SoundDecoderRegistry* registry = EngineServices::getInstance()->getSoundDecoderRegistry();
    RefPtr<IReadFile> file(memoryReadFile(bytes, name));
    return RefPtr<SoundStream>(registry->createSoundStream(file.get(), ContentId()));
}

// The largest difference between two strings of 16-bit samples of one length.
int largestSampleDifference(const std::string& a, const std::string& b)
{
    int largest = 0;
    // Stops at the shorter string and skips an odd last byte, so a difference in length does not
    // show here; callers compare the sizes themselves.
    for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
        // Samples are stored low byte first. The u8 casts keep a negative char from spreading its
        // sign into the high byte, and int16_t brings the sample's own sign back: bytes FF FF give
        // -1, not 65535.
        const int x = int16_t(u16(u8(a[i]) | (u8(a[i + 1]) << 8)));
        const int y = int16_t(u16(u8(b[i]) | (u8(b[i + 1]) << 8)));
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

// Every frame of the stream, read in blocks of blockFrames.
std::string readAll(SoundStream& stream, u32 blockFrames = 1000)
{
    std::string out;
    // read counts in frames while the buffer counts in bytes: 333 frames of 16-bit stereo need 333
    // x 4 = 1332 bytes.
    std::vector<char> block(blockFrames * stream.getBytesPerFrame());
    // A read of zero frames ends the loop. Only the frames really delivered are appended, so a
    // short block leaves no stale bytes from the one before in the result.
    while (u32 frames = stream.read(block.data(), blockFrames))
        out.append(block.data(), frames * stream.getBytesPerFrame());
    return out;
}

} // namespace

TEST(SoundDecoderRegistry, TheServicesHubMakesItWithTheWavAndOggDecodersAndTheWavWriter)
{
    SoundDecoderRegistry* registry = EngineServices::getInstance()->getSoundDecoderRegistry();
    ASSERT_NE(registry, nullptr) << "the services hub creates the sound decoder registry";
    EXPECT_EQ(registry->getReferenceCount(), 1) << "the hub holds the only reference";
    ASSERT_EQ(registry->getDecoderCount(), 2u);
    EXPECT_NE(dynamic_cast<WavSoundDecoderFactory*>(registry->getDecoder(0)), nullptr) << "WAV is tried first";
    EXPECT_NE(dynamic_cast<OggSoundDecoderFactory*>(registry->getDecoder(1)), nullptr) << "then Ogg Vorbis";
    ASSERT_EQ(registry->getWriterCount(), 1u);
    EXPECT_TRUE(registry->getWriter(0)->isExtension("sounds/out.wav")) << "the WAV writer takes names with .wav";
    EXPECT_FALSE(registry->getWriter(0)->isExtension("sounds/out.ogg"));

    // The second reference keeps the old registry alive past the hub. It also makes the later
    // pointer comparison mean something: while the old object lives, the new one cannot be given
    // the same address.
    RefPtr<SoundDecoderRegistry> kept = RefPtr<SoundDecoderRegistry>::share(registry);
    EngineServices::destroyInstance();
    EXPECT_EQ(kept->getReferenceCount(), 1) << "the hub dropped its reference when it was destroyed";
    SoundDecoderRegistry* rebuilt = EngineServices::getInstance()->getSoundDecoderRegistry();
    ASSERT_NE(rebuilt, nullptr) << "a new hub gets a registry from the decoders' library again";
    EXPECT_NE(rebuilt, kept.get()) << "a registry of its own";
    EXPECT_EQ(rebuilt->getDecoderCount(), 2u);
}

TEST(SoundDecoderRegistry, SoxWavFilesDecodeToTheSamplesSoxReports)
{
    const struct {
        const char* name;
        s32 format;
        s32 channels;
    } cases[] = {
        {"tone_u8_mono", ESSF_MONO8, 1},
        {"tone_u8_stereo", ESSF_STEREO8, 2},
        {"tone_s16_mono", ESSF_MONO16, 1},
        {"tone_s16_stereo", ESSF_STEREO16, 2},
    };
    for (const auto& c : cases) {
        const std::string expected = readAudioFixture(std::string(c.name) + ".raw");
        // A fixture that cannot be opened reads as an empty string, which would match a stream
        // that yields nothing; this check stops the case before that.
        ASSERT_FALSE(expected.empty()) << c.name;
        RefPtr<SoundStream> stream = decode(readAudioFixture(std::string(c.name) + ".wav"), std::string(c.name) + ".wav");
        ASSERT_TRUE(stream) << c.name;
        EXPECT_EQ(stream->getFormat(), c.format) << c.name;
        EXPECT_EQ(stream->getChannels(), c.channels) << c.name;
        EXPECT_EQ(stream->getSampleRate(), 8000) << c.name;
        EXPECT_EQ(stream->getLength(), 800u) << c.name << ": 100 ms at 8 kHz";
        EXPECT_EQ(stream->getName(), core::stringc((std::string(c.name) + ".wav").c_str()));
        // 333 does not divide the 800 frames, so the end of the sound falls inside a block: 333 +
        // 333 + 134.
        EXPECT_TRUE(readAll(*stream, 333) == expected) << c.name << " decodes to sox's samples";
        // The stream stands at its end here, so the rewind has to recover from the finished state
        // too.
        EXPECT_TRUE(stream->rewind());
        EXPECT_TRUE(readAll(*stream) == expected) << c.name << " reads the same again after a rewind";
    }
}

TEST(SoundDecoderRegistry, OggencFilesDecodeToTheSamplesSoxReports)
{
    for (const char* name : {"tone_mono", "tone_stereo"}) {
        const std::string expected = readAudioFixture(std::string(name) + "_ogg.raw");
        RefPtr<SoundStream> stream = decode(readAudioFixture(std::string(name) + ".ogg"), std::string(name) + ".ogg");
        ASSERT_TRUE(stream) << name;
        const s32 channels = std::string(name) == "tone_mono" ? 1 : 2;
        EXPECT_EQ(stream->getChannels(), channels) << name;
        EXPECT_EQ(stream->getFormat(), channels == 1 ? ESSF_MONO16 : ESSF_STEREO16) << name;
        EXPECT_EQ(stream->getSampleRate(), 22050) << name;
        EXPECT_EQ(stream->getLength(), 11025u) << name << ": half a second";
        // Both go through libvorbis; its float-to-integer rounding may
        // differ by one step between builds of the library.
        const std::string decoded = readAll(*stream, 4096);
        // The sizes are compared on their own because the sample comparison below looks no further
        // than the shorter string.
        EXPECT_EQ(decoded.size(), expected.size()) << name;
        EXPECT_LE(largestSampleDifference(decoded, expected), 1) << name << " decodes to sox's samples";
        EXPECT_TRUE(stream->rewind());
        // The tolerance of one step is not needed here: both passes run through the same library
        // build, so they must agree byte for byte.
        EXPECT_TRUE(readAll(*stream, 777) == decoded) << name << " reads the same again after a rewind";
    }
}

TEST(OggSoundStream, AChainCountsAndReadsTheStreamsOfTheFirstOnesLayoutAndLeavesOutTheRest)
{
    // Files of their own serial numbers end to end are one chained Ogg file.
    const std::string mono = readAudioFixture("tone_mono.ogg");
    const std::string stereo = readAudioFixture("tone_stereo.ogg");
    const std::string monoShort = readAudioFixture("tone_mono_short.ogg"); // 4410 frames
    const std::string otherRate = readAudioFixture("tone_mono_11k.ogg");
    struct Case {
        const char* what;
        std::string bytes;
        s32 channels;
        u32 frames;
        const char* logged; // "" when nothing is left out
    };
    // The first stream sets channels and rate, and a later one counts only if both match: mono,
    // short mono and stereo give 11025 + 4410 = 15435 frames, with the stereo part left out. The
    // same file twice repeats its serial number; it counts as 11025 frames, not 22050, and nothing
    // is logged.
    const Case cases[] = {
        {"stereo, then mono", stereo + mono, 2, 11025, "stream 2 of 2 has 1 channels at 22050 Hz instead of 2 at 22050 Hz"},
        {"mono, then stereo", mono + stereo, 1, 11025, "stream 2 of 2 has 2 channels at 22050 Hz instead of 1 at 22050 Hz"},
        {"mono, then mono at another rate", mono + otherRate, 1, 11025,
         "stream 2 of 2 has 1 channels at 11025 Hz instead of 1 at 22050 Hz"},
        {"two monos, then stereo", mono + monoShort + stereo, 1, 11025 + 4410, "stream 3 of 3"},
        {"two monos", mono + monoShort, 1, 11025 + 4410, ""},
        {"one file twice (one serial number)", mono + mono, 1, 11025, ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case and before decoding, so it catches what is logged while the file
        // is opened, and no case can pass on the warning of another.
        LogCapture log;
        RefPtr<SoundStream> stream = decode(c.bytes, "chained.ogg");
        ASSERT_TRUE(stream) << c.what;
        EXPECT_EQ(stream->getChannels(), c.channels) << c.what << ": the layout of the first stream";
        EXPECT_EQ(stream->getSampleRate(), 22050) << c.what;
        EXPECT_EQ(stream->getLength(), c.frames) << c.what << ": the streams that are played are counted";
        // Neither size divides 11025, so full blocks would run across the border between two
        // streams: with 777 frames, the fifteenth block starts at 14 x 777 = 10878. The second
        // pass also needs a rewind that goes back to the first stream of the chain.
        for (const u32 block : {4096u, 777u}) {
            EXPECT_TRUE(stream->rewind());
            EXPECT_EQ(readAll(*stream, block).size(), c.frames * stream->getBytesPerFrame())
                << c.what << ": as many frames are read as counted";
        }
        const std::string text = log.text();
        if (*c.logged) {
            EXPECT_NE(text.find("WRN: Ogg Vorbis file chained.ogg: "), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find(c.logged), std::string::npos) << c.what << ": " << text;
        } else {
            // Comparing the whole text makes a message of any kind fail the case, not just the
            // warning about a stream left out.
            EXPECT_EQ(text, "") << c.what;
        }
    }
}

TEST(SoundDecoderRegistry, PicksTheDecoderByExtensionThenByContent)
{
    const std::string wav = readAudioFixture("tone_s16_mono.wav");
    const std::string ogg = readAudioFixture("tone_mono.ogg");
    // The bytes member is a reference, and some cases bind it to a temporary. Brace initialisation
    // of an aggregate extends such temporaries to the life of the array; a struct with a
    // constructor would leave them dangling.
    const struct {
        const char* what;
        const std::string& bytes;
        const char* name;
        bool decoded;
        s32 rate;
    } cases[] = {
        {"an upper-case extension", wav, "sounds/click.WAV", true, 8000},
        {"a WAV file named .ogg, found by its content", wav, "music.ogg", true, 8000},
        {"an Ogg file named .wav", ogg, "click.wav", true, 22050},
        {"a name without extension", ogg, "sounds.d/music", true, 22050},
        {"a six-channel Ogg file", readAudioFixture("tone_six.ogg"), "six.ogg", false, 0},
        {"text", std::string("RIFF but not a sound at all"), "text.wav", false, 0},
        {"an empty file", std::string(), "empty.ogg", false, 0},
    };
    for (const auto& c : cases) {
        RefPtr<SoundStream> stream = decode(c.bytes, c.name);
        EXPECT_EQ(bool(stream), c.decoded) << c.what;
        // The rate tells which decoder took the file, since the WAV fixture has 8000 Hz and the
        // Ogg fixture 22050 Hz. It is 0, and not looked at, where no stream is expected.
        if (stream) {
            EXPECT_EQ(stream->getSampleRate(), c.rate) << c.what;
        }
    }
    EXPECT_EQ(EngineServices::getInstance()->getSoundDecoderRegistry()->createSoundStream(nullptr, ContentId()),
              nullptr)
        << "a null file gives no stream";
    EXPECT_EQ(getSoundFileExtension(L"a.b/c"), core::stringc("")) << "a dot in a folder name is no extension";
}

TEST(WavSoundStream, ReadsTheDataChunkOfEveryLayoutItAcceptsAndRefusesTheRest)
{
    // Counting samples differ from their neighbours, so a read that starts too early or too late
    // shows up. The 600 bytes are 300 frames of 16-bit mono, 150 of 16-bit stereo or 600 of 8-bit
    // mono, which is where the expected lengths come from.
    const std::string samples = countingSamples(300, 7);
    const std::string fmt16 = pcmFormat(1, 11025, 16);
    const struct {
        const char* what;
        std::string file;
        s32 format;
        u32 frames;
    } cases[] = {
        {"LIST chunks before and after the samples, of odd size",
         buildWav({{"LIST", "odd"}, {"fmt ", fmt16}, {"LIST", "xyz"}, {"data", samples}, {"LIST", "after!!"}}),
         ESSF_MONO16, 300},
        {"an 18-byte format chunk with extension size 0", buildWav({{"fmt ", fmt16 + std::string(2, '\0')}, {"data", samples}}),
         ESSF_MONO16, 300},
        {"lower-case chunk ids", [&] {
             std::string f = buildWav({{"FMT ", fmt16}, {"data", samples}});
             // The builder writes RIFF and WAVE itself, so they are overwritten afterwards, at
             // offsets 0 and 8 on either side of the four size bytes.
             f.replace(0, 4, "riff");
             f.replace(8, 4, "wave");
             return f;
         }(),
         ESSF_MONO16, 300},
        {"extensible stereo, front left and right", buildWav({{"fmt ", extensibleFormat(2, 11025, 16, 3)}, {"data", samples}}),
         ESSF_STEREO16, 150},
        {"extensible mono 8-bit, front centre", buildWav({{"fmt ", extensibleFormat(1, 11025, 8, 4)}, {"data", samples}}),
         ESSF_MONO8, 600},
        {"a data chunk longer than the file", [&] {
             std::string f = buildWav({{"fmt ", fmt16}, {"data", samples}});
             // The chunk header still promises 600 bytes but 500 are left, so the stream has to go
             // by what is there: 250 frames of two bytes.
             return f.substr(0, f.size() - 100);
         }(),
         ESSF_MONO16, 250},
        {"a 50-byte format chunk", buildWav({{"fmt ", fmt16 + std::string(34, '\0')}, {"data", samples}}), ESSF_NONE, 0},
        {"extensible stereo with channel mask 0x33", buildWav({{"fmt ", extensibleFormat(2, 11025, 16, 0x33)}, {"data", samples}}),
         ESSF_NONE, 0},
        {"extensible float samples", buildWav({{"fmt ", extensibleFormat(1, 11025, 16, 4, true)}, {"data", samples}}),
         ESSF_NONE, 0},
        {"24-bit samples from sox", readAudioFixture("tone_s24_mono.wav"), ESSF_NONE, 0},
        {"32-bit float samples from sox", readAudioFixture("tone_f32_mono.wav"), ESSF_NONE, 0},
        {"three channels", buildWav({{"fmt ", pcmFormat(3, 11025, 16)}, {"data", samples}}), ESSF_NONE, 0},
        {"no format chunk", buildWav({{"data", samples}}), ESSF_NONE, 0},
        {"no samples", buildWav({{"fmt ", fmt16}, {"data", ""}}), ESSF_NONE, 0},
        {"a chunk size beyond the file", buildWav({{"fmt ", fmt16}}) + "junk\xff\xff\xff\x7f", ESSF_NONE, 0},
    };
    for (const auto& c : cases) {
        RefPtr<IReadFile> file(memoryReadFile(c.file, "layout.wav"));
        RefPtr<WavSoundStream> stream(new WavSoundStream(file.get()));
        EXPECT_EQ(stream->getFormat(), c.format) << c.what;
        EXPECT_EQ(stream->getLength(), c.frames) << c.what;
        // A refused layout has length 0 and no samples, so the checks below are for accepted files
        // only.
        if (c.frames == 0)
            continue;
        const std::string decoded = readAll(*stream, 64);
        // Comparing with a prefix lets the shortened file pass with its 500 bytes. An empty result
        // would pass as well, which is why the size is checked next.
        EXPECT_TRUE(decoded == samples.substr(0, decoded.size())) << c.what << ": the samples of the data chunk";
        EXPECT_EQ(decoded.size(), c.frames * stream->getBytesPerFrame()) << c.what << ": and nothing after them";
    }
}

TEST(WavSoundWriter, WritesAPlainPcmFileThatReadsBackToTheSameSamples)
{
    RefPtr<SoundStream> source = decode(readAudioFixture("tone_u8_stereo.wav"), "in.wav");
    ASSERT_TRUE(source);
    ChunkedMemoryFile* out = new ChunkedMemoryFile(L"out.wav", 512);
    WavSoundWriter writer;
    EXPECT_TRUE(writer.write(out, source.get()));

    // The string is sized from the finished file, then the position goes back to the start so that
    // the read covers the header too.
    std::string written(std::size_t(out->getSize()), '\0');
    out->seek(0);
    out->read(&written[0], u32(written.size()));
    out->drop();
    // The header is 12 bytes of RIFF and WAVE, 8 + 16 for the format chunk and 8 for the head of
    // the data chunk. 800 stereo frames of one byte per channel make the 1600.
    EXPECT_EQ(written.size(), 44u + 1600u) << "a 44-byte header and the samples";
    RefPtr<SoundStream> back = decode(written, "out.wav");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getFormat(), ESSF_STEREO8);
    EXPECT_EQ(back->getSampleRate(), 8000);
    EXPECT_TRUE(readAll(*back) == readAudioFixture("tone_u8_stereo.raw"));
}

TEST(SoundStream, TheDecodedSizeIsReckonedInSixtyFourBits)
{
    // 0x40000010 stereo frames (six and a half hours) are 0x100000040 bytes,
    // which 32 bits would take for 0x40, a small sound to decode whole.
    struct Hours : public SoundStream {
        Hours()
        {
            // Set by hand, as no file stands behind this stream. Two channels of 16 bits are 4
            // bytes a frame, and that factor carries the product past 32 bits.
            channels = 2;
            format = ESSF_STEREO16;
            sampleRate = 44100;
            length = 0x40000010u;
        }
    };
    RefPtr<SoundStream> hours(new Hours);
    EXPECT_EQ(getDecodedSize(*hours), 0x100000040ull);
    EXPECT_GT(getDecodedSize(*hours), u64(0xFFFFFFFFu)) << "streamed even when the threshold streams nothing";
}

// Reads level scores from arbitrary bytes, then asks ranks across the
// rating range and checks that the ranks come out sorted with each range
// ending below the next rank.

#include "game/meta/GLevelScores.h"

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"LevelScores.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GLevelScores> scores(new GLevelScores);
    scores->load(reader.get());

    const core::array<GRank> ranks = scores->getRanks();
    for (u32 i = 0; i + 1 < ranks.size(); ++i) {
        if (ranks[i].Rating > ranks[i + 1].Rating || ranks[i].nextName != ranks[i + 1].Name)
            __builtin_trap();
    }
    if (!ranks.empty() && ranks.getLast().ratingTo != -1)
        __builtin_trap();

    // Sums wrap: they only keep the calls from being optimised away.
    volatile u32 sink = 0;
    for (s32 rating : {-2147483647 - 1, -1, 0, 1, 50, 100, 1000, 100000, 2147483647}) {
        const GRank rank = scores->getRank(rating);
        if (!rank.Name.empty() && rank.Rating > rating)
            __builtin_trap();
        sink = sink + static_cast<u32>(scores->getRankRating(rank.Name)) + scores->getRankName(rating).size();
    }
    sink = sink + static_cast<u32>(scores->getScore("level1").goldTime) +
           (scores->getScore("level2").hasSilverTime() ? 1u : 0u);
    return 0;
}

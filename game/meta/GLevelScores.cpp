/*
 * Reads the medal values of each level and the rank ladder from one XML document, then answers
 * lookups by level key, total rating or rank name. load() hands each Score and GameRanks element
 * to its own reader method. The ranks are kept sorted by rating, which the rank lookup depends on.
 */
#include "game/meta/GLevelScores.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Unicode.h"

#include <algorithm>
#include <vector>

namespace game {

bool GLevelScores::load(XmlReader* reader)
{
    // Cleared before the reader is checked, so a null reader still empties the scores while the
    // ranks stay.
    scores.clear();
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"LevelScores", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Score")
            readScore(reader);
        else if (element == L"GameRanks")
            readRanks(reader);
    });
    if (!complete)
        logTruncatedDocument("Level scores", L"LevelScores");
    return complete;
}

void GLevelScores::readScore(XmlReader* reader)
{
    // The name is read before readElementContent moves the reader on to the children.
    const core::stringc key = narrow(reader->getAttributeValue(L"Name"));
    GLevelScore score;
    readElementContent(reader, L"Score", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Bronze") {
            score.bronzeMoney = reader->getAttributeValueAsInt(L"Money", 0);
            score.bronzeRating = reader->getAttributeValueAsInt(L"Rating", 0);
        } else if (element == L"Silver") {
            score.silverTime = reader->getAttributeValueAsInt(L"Time", 0);
            score.silverMoney = reader->getAttributeValueAsInt(L"Money", 0);
            score.silverRating = reader->getAttributeValueAsInt(L"Rating", 0);
        } else if (element == L"Gold") {
            score.goldTime = reader->getAttributeValueAsInt(L"Time", 0);
            score.goldMoney = reader->getAttributeValueAsInt(L"Money", 0);
            score.goldRating = reader->getAttributeValueAsInt(L"Rating", 0);
        }
    });
    // Assigning through the iterator lets a repeated Name end with the later values, even where
    // the key already had an entry.
    scores.insert(key, score).iterator.getValue() = score;
}

void GLevelScores::readRanks(XmlReader* reader)
{
    // Gathered in full first, because a rank's upper bound and next name come from its neighbour
    // after sorting.
    std::vector<GRank> read;
    readElementContent(reader, L"GameRanks", [&] {
        if (reader->getNodeName() != L"Rank")
            return;
        GRank rank;
        rank.Name = reader->getAttributeValue(L"Name");
        rank.Rating = reader->getAttributeValueAsInt(L"Rating", 0);
        read.push_back(rank);
    });
    // Ranks of equal rating keep their file order.
    std::stable_sort(read.begin(), read.end(), [](const GRank& a, const GRank& b) { return a.Rating < b.Rating; });
    ranks.clear();
    for (size_t i = 0; i < read.size(); ++i) {
        GRank& rank = read[i];
        const bool last = i + 1 == read.size();
        rank.ratingFrom = rank.Rating;
        // Ratings 0, 10 and 25 give upper bounds 9, 24 and -1. Two ranks of equal rating 10 leave
        // the first with 9, below its own ratingFrom.
        rank.ratingTo = last ? -1 : truncateToS32(static_cast<f64>(read[i + 1].Rating) - 1.0);
        rank.currentName = rank.Name;
        rank.nextName = last ? core::stringw(L"YouHaveMaxRank") : read[i + 1].Name;
        ranks.push_back(rank);
    }
}

// Asking for an unknown key grows the map, and changes made through the reference alter the
// catalogue itself.
GLevelScore& GLevelScores::getScore(const core::stringc& levelKey)
{
    return scores.insert(levelKey, GLevelScore()).iterator.getValue();
}

GRank GLevelScores::getRank(s32 totalRating) const
{
    // Walks down from the highest rank, so the first match is the best one: with ratings 0, 10 and
    // 25, a total of 12 finds 10. Among equal ratings the last in file order wins.
    for (u32 i = ranks.size(); i > 0; --i) {
        if (ranks[i - 1].Rating <= totalRating)
            return ranks[i - 1];
    }
    return GRank();
}

core::stringw GLevelScores::getRankName(s32 totalRating) const { return getRank(totalRating).Name; }

s32 GLevelScores::getRankRating(const core::stringw& name) const
{
    for (u32 i = 0; i < ranks.size(); ++i) {
        if (ranks[i].Name == name)
            return ranks[i].Rating;
    }
    return 0;
}

} // namespace game

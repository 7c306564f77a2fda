#pragma once
// The numbers one building place contributes to its level, as functions of
// plain inputs: its income, guests, rating, prices and buyer's offer, the
// neighbour effects that the serve areas of other buildings exert on it,
// the money of its jackpot letters and of its features' income quarters.
// The building node gathers the inputs and calls these; tables test them
// without a scene.
//
// Amounts are f32 as the catalogue stores them; "rounded" is floor(x + 0.5);
// percentages p apply as (1 + p x 0.01). Without a level configuration every
// term that needs one is left out.
//
// Neighbours are told apart by an identity pointer (the node itself): the
// bookkeeping maps compare it and never follow it.

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"

#include <vector>

namespace game {

class GLevelConfiguration;

// The level grid of places is this many columns wide.
constexpr s32 PLACE_GRID_COLUMNS = 6;

// Whether the serve-area point (an offset in columns and rows) of a
// building on place serverPlace covers place targetPlace. Places below 0
// are on no grid. Offsets compare exactly, as floats.
bool serveAreaPointCovers(s32 serverPlace, const core::vector2df& point, s32 targetPlace);

// A neighbour that makes others worse off: the "TruckStation", or a
// building of Type 8, 9 or 15.
bool isNegativeNeighbour(const GBuildingDescription& description);

// The value of one serve-area bonus given the serving neighbour's building
// and service states: 0 while work runs on it, the broken value while it
// does not work (broken, dirty, an idle special building), else the plain
// value.
f32 serveAreaBonus(f32 plain, f32 broken, s32 neighbourState, s32 neighbourServiceState);
s32 serveAreaBonus(s32 plain, s32 broken, s32 neighbourState, s32 neighbourServiceState);

// Daily income of a description: 0 without one or at Level 0 or below;
// otherwise areaIncome + (1 + incomeBonusPercent %) x Income, at least 0.
f32 computeIncome(const GBuildingDescription* description, f32 areaIncome, f32 incomeBonusPercent);

// What the guests of a description read of the building that stands there.
struct GGuestsTerms {
    s32 uniqUpGuests = 0;
    f32 guestsMulPercent = 0.f;
    s32 guestsAdd = 0;
    bool owned = false;
};

// GuestsCount, with a building: plus its unique-upgrade guests, times its
// guest multiplier (rounded), plus its added guests; for a hotel with a
// configuration times "GuestsCountM" (rounded; only for an owned building
// when "OnlyOurHotelsGeuestsCountM" is on); at least 0.
s32 computeGuestsCount(const GBuildingDescription& description, const GLevelConfiguration* configuration,
                       const GGuestsTerms* building);

// What the rating reads of the building.
struct GRatingTerms {
    bool visibleAndEnabled = true;
    s32 uniqUpRating = 0;
    s32 ratingAdd = 0;
    bool owned = false;
    bool onSale = false;
    bool working = false;
};

// 0 for a hidden or disabled place; otherwise the unique-upgrade and
// neighbour rating, plus the description's Rating when owned and not on
// sale (for Types above 3 only while working), plus "RatingInc" for a hotel
// (only an owned one when "OnlyOurHotelsRatingInc" is on); at least 0.
f32 computeRating(const GBuildingDescription* description, const GLevelConfiguration* configuration,
                  const GRatingTerms& building);

// What the price reads of the building.
struct GPriceTerms {
    // The building's own current description: only then do the level's
    // price terms apply.
    bool ownDescription = true;
    bool owned = false;
    bool onSale = false;
    f32 sellPriceBonusPercent = 0.f;
    f32 incomeBonusPercent = 0.f;
};

// SellPrice, for the building's own description with a configuration
// changed by the owned bonus and the neighbour sell-price bonus (owned), or
// the buy discount and the not-for-sale bonus (not owned), and by the
// income bonus where a real-estate agency makes it count; at least 0.
f32 computePrice(const GBuildingDescription& description, const GLevelConfiguration* configuration,
                 const GPriceTerms& building);

// A buyer's offer: price x factor to the nearest thousand (12 499 gives
// 12 000, 12 500 gives 13 000).
s32 roundOfferPrice(f32 price, f32 offerFactor);

// The money of a jackpot letter: 100 x floor(income x 0.01 x drawn + 1),
// drawn from the description's "JackPotMoneyRange".
f32 jackpotLetterMoney(f32 income, f32 drawn);

// One income quarter of a running feature: served guests x
// "ServeBoostedIncome" x 0.25.
f32 featureIncomeQuarter(s32 servedGuests, f32 serveBoostedIncome);

// The serve income of a running paying feature shown with the income:
// served guests x "ServeBoostedIncome", rounded.
f32 featureServeIncome(s32 servedGuests, f32 serveBoostedIncome);

// The kinds of neighbour effect.
enum ENeighbourEffect : u32 {
    ENE_INCOME = 0,
    ENE_GUESTS_ADD,
    ENE_GUESTS_MUL,
    ENE_RATING,
    ENE_SELL_PRICE,
    ENE_JACKPOT,
    // Served-by maps only: who pays this building's guests' area income.
    ENE_AREA_INCOME,
    ENE_COUNT
};

// Name to identity, one flat list per effect kind; kept small, searched in
// order, and cleared without giving up its memory, so that a warm
// recomputation allocates nothing.
class GNeighbourMaps {
public:
    // The identity recorded under the name for the kind, or null.
    const void* find(u32 kind, NameId name) const;
    // Records identity under name unless the name has an entry already.
    void insertFirst(u32 kind, NameId name, const void* identity);
    // Removes the entry under name when it is identity's.
    void removeIf(u32 kind, NameId name, const void* identity);
    // Whether identity may give the kind of effect: no entry, or its own.
    bool allows(u32 kind, NameId name, const void* identity) const
    {
        const void* found = find(kind, name);
        return !found || found == identity;
    }
    void clear();
    // Removes every entry naming identity.
    void forget(const void* identity);
    // Counts the changes: equal counts, equal entries.
    u32 getVersion() const { return version; }

private:
    struct Entry {
        NameId name;
        const void* identity;
    };
    std::vector<Entry> entries[ENE_COUNT];
    u32 version = 0;
};

// A neighbour as its effects on a building see it.
struct GNeighbourSource {
    const void* identity = nullptr;
    const GBuildingDescription* description = nullptr;
    s32 state = 0;
    s32 serviceState = 0;
    bool working = false;
};

// The building that receives the effects.
struct GEffectReceiver {
    const GBuildingDescription* description = nullptr;
    bool owned = false;
};

// The sums of the neighbour effects on one building, with the records
// counted per kind (a record Name counts once per building and kind).
struct GNeighbourEffects {
    f32 incomeBonusPercent = 0.f;
    s32 guestsAdd = 0;
    f32 guestsMulPercent = 0.f;
    s32 ratingAdd = 0;
    f32 sellPriceBonusPercent = 0.f;
    f32 jackpotBonus = 0.f;
    GNeighbourMaps countedRecords;

    // Zero sums, empty records.
    void reset();
    // One point of record R of neighbour N covers the receiver: adds what R
    // gives it. servers are the receiver's served-by maps; modifiers may be
    // null.
    void applyRecord(const GServeAreaDescription& record, const GNeighbourSource& neighbour,
                     const GEffectReceiver& receiver, const GNeighbourMaps& servers,
                     const GModifierAccumulator* modifiers);
    // After all of N's records: a truck station that removes pollution
    // raises every negative sum to 0, and a wedding palace adds its guests
    // to the buildings it affects.
    void finishNeighbour(const GNeighbourSource& neighbour, const GEffectReceiver& receiver,
                         const GModifierAccumulator* modifiers);
};

// The level's own income-bonus terms of a building (after its neighbours).
struct GLevelBonusTerms {
    NameId placeName;       // the node's own name
    s32 luckinessType = 0;  // 1 lucky, -1 unlucky
    s32 uniqUpIncome = 0;
};

// The income bonus percent a building gets from the level: pyramid places,
// the stations' building types, the aqua park (not for Type 19), the PR
// agency, lucky and unlucky places, the unique upgrades, the self bonus of
// Types 14 and 15; then "KillMinusIncomeBonus" 1 raises a negative total to
// 0. Returns the new total from the neighbours' part.
f32 addLevelIncomeBonus(f32 neighbourPercent, const GBuildingDescription& description,
                        const GLevelConfiguration* configuration, const GLevelBonusTerms& terms);

} // namespace game

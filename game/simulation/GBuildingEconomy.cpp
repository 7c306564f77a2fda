/*
 * Works out the income, guests, rating, price and neighbour bonuses of one building from plain
 * inputs. A neighbour pass begins with reset, calls applyRecord for covering points, and calls
 * finishNeighbour once a neighbour's records are done; the sums build up in GNeighbourEffects.
 * GNeighbourMaps has two roles in that pass: the receiver's served-by maps decide which neighbour
 * may give an effect, and countedRecords keeps a record name from counting twice.
 * addLevelIncomeBonus then continues from the neighbours' percentage, and its total suits
 * computeIncome and the price terms.
 */
#include "game/simulation/GBuildingEconomy.h"

#include "game/simulation/GBuildingCodes.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include <cmath>

namespace game {

namespace {

bool differsFromZero(f32 value, f32 tolerance) { return value > tolerance || value < -tolerance; }

bool contains(const core::array<NameId>& names, NameId name)
{
    for (u32 i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return true;
    return false;
}

bool isNamedOneOf(const GBuildingDescription* description, const NameId (&names)[3])
{
    if (!description)
        return false;
    const NameId name = description->getName();
    return name == names[0] || name == names[1] || name == names[2];
}

struct EconomyNames {
    NameId truckStation{"TruckStation"};
    NameId rollerCoasters[3] = {NameId("RollerCoaster1"), NameId("RollerCoaster2"), NameId("RollerCoaster3")};
    NameId alleysOfStars[3] = {NameId("AlleyOfStars1"), NameId("AlleyOfStars2"), NameId("AlleyOfStars3")};
};

// The table is built at the first call, not during static initialization, and later calls share
// it.
const EconomyNames& names()
{
    static const EconomyNames table;
    return table;
}

} // namespace

// ---- places, neighbours, plain formulas --------------------------------------

bool serveAreaPointCovers(s32 serverPlace, const core::vector2df& point, s32 targetPlace)
{
    if (serverPlace < 0 || targetPlace < 0)
        return false;
    // Column and row are compared separately, so an offset does not wrap to the next row. Place 14
    // is column 2, row 2; point (1, -1) leads to column 3, row 1, which is place 9. Place 5 with
    // point (1, 0) leads to column 6, which no target has, so place 6 is not covered.
    const f32 column = static_cast<f32>(serverPlace % PLACE_GRID_COLUMNS) + point.X;
    const f32 row = static_cast<f32>(serverPlace / PLACE_GRID_COLUMNS) + point.Y;
    return column == static_cast<f32>(targetPlace % PLACE_GRID_COLUMNS) &&
           row == static_cast<f32>(targetPlace / PLACE_GRID_COLUMNS);
}

bool isNegativeNeighbour(const GBuildingDescription& description)
{
    const s32 type = description.getType();
    return description.getName() == names().truckStation || type == 8 || type == 9 || type == 15;
}

f32 serveAreaBonus(f32 plain, f32 broken, s32 neighbourState, s32 neighbourServiceState)
{
    // Running work is tested before the service state, so a broken neighbour under repair gives 0
    // and not its broken value.
    if (neighbourState != 0)
        return 0.f;
    return neighbourServiceState != 0 ? broken : plain;
}

s32 serveAreaBonus(s32 plain, s32 broken, s32 neighbourState, s32 neighbourServiceState)
{
    if (neighbourState != 0)
        return 0;
    return neighbourServiceState != 0 ? broken : plain;
}

f32 computeIncome(const GBuildingDescription* description, f32 areaIncome, f32 incomeBonusPercent)
{
    if (!description || description->getLevel() <= 0)
        return 0.f;
    // The percentage scales the description's own income but not the area income. Income 200 with
    // 25 percent and area income 30 gives 280; with -150 percent the sum is -70 and the result 0.
    const f32 income = areaIncome + (1.f + incomeBonusPercent * 0.01f) * description->getIncome();
    return income < 0.f ? 0.f : income;
}

s32 computeGuestsCount(const GBuildingDescription& description, const GLevelConfiguration* configuration,
                       const GGuestsTerms* building)
{
    f32 guests = static_cast<f32>(description.getGuestsCount());
    if (building) {
        guests += static_cast<f32>(building->uniqUpGuests);
        // Unique-upgrade guests are inside the multiplication and neighbour-added guests outside
        // it. 10 guests plus 2 from the upgrade at 25 percent make 15, and 3 added guests make 18.
        guests = roundHalfUp((1.f + building->guestsMulPercent * 0.01f) * guests) + static_cast<f32>(building->guestsAdd);
    }
    if (configuration && description.getType() == EBT_HOTEL) {
        const GModifierAccumulator& modifiers = configuration->getModifiers();
        // Without a building the ownership is unknown and counts as not owned, so a factor limited
        // to the player's hotels is skipped. The factor applies after the added guests: 1.5 turns
        // 18 into 27.
        if (modifiers.guestsFactor != 1.f && (!modifiers.onlyOurHotelsGuests || (building && building->owned)))
            guests = roundHalfUp(modifiers.guestsFactor * guests);
    }
    return guests < 0.f ? 0 : truncateToS32(guests);
}

f32 computeRating(const GBuildingDescription* description, const GLevelConfiguration* configuration,
                  const GRatingTerms& building)
{
    if (!building.visibleAndEnabled)
        return 0.f;
    // These two terms count even without a description, at Level 0 or for a building that is not
    // owned. A negative neighbour part can eat into the description's rating: -5 and 12 make 7.
    f32 rating = static_cast<f32>(building.uniqUpRating + building.ratingAdd);
    if (description && description->getLevel() > 0) {
        if (building.owned && !building.onSale && (description->getType() <= EBT_DECORATION || building.working))
            rating += description->getRating();
        // The hotel increase depends neither on the sale state nor on whether the building works,
        // unlike the description's own rating above.
        if (description->getType() == EBT_HOTEL && configuration) {
            const GModifierAccumulator& modifiers = configuration->getModifiers();
            if (!modifiers.onlyOurHotelsRating || building.owned)
                rating += modifiers.ratingIncrease;
        }
    }
    return rating < 0.f ? 0.f : rating;
}

f32 computePrice(const GBuildingDescription& description, const GLevelConfiguration* configuration,
                 const GPriceTerms& building)
{
    f32 price = description.getSellPrice();
    if (building.ownDescription && configuration) {
        const GModifierAccumulator& modifiers = configuration->getModifiers();
        f32 percent;
        if (building.owned) {
            // The percentages are summed and applied once at the end, not multiplied one after
            // another. A price of 10000 with a buy discount of 10 and a not-for-sale bonus of 25
            // changes by 15 percent, to 11500.
            percent = modifiers.ownedPriceBonus + building.sellPriceBonusPercent;
        } else {
            percent = -modifiers.buyPriceDiscount;
            if (modifiers.buyNotForSalePriceBonus > 0.f && !building.onSale)
                percent += modifiers.buyNotForSalePriceBonus;
        }
        // Applies to owned and not owned buildings alike, and needs both flags.
        if (modifiers.reAgencyOnTheLevel && modifiers.incomeBonusAffectsSellPrice)
            percent += building.incomeBonusPercent;
        price = (1.f + percent * 0.01f) * price;
    }
    return price < 0.f ? 0.f : price;
}

s32 roundOfferPrice(f32 price, f32 offerFactor)
{
    // The product is taken in f64, so that a large price does not lose digits before rounding. A
    // product below 500 becomes 0.
    const f64 thousands = std::floor(static_cast<f64>(price) * offerFactor / 1000.0 + 0.5) * 1000.0;
    return truncateToS32(std::floor(thousands + 0.5));
}

// Pays in steps of 100, and at least 100 when income and drawn are not negative, because 1 is
// added before the floor. Income 250 with drawn 0.5 gives floor(2.25) = 2, so 200.
f32 jackpotLetterMoney(f32 income, f32 drawn) { return 100.f * std::floor(income * 0.01f * drawn + 1.f); }

f32 featureIncomeQuarter(s32 servedGuests, f32 serveBoostedIncome)
{
    // Left unrounded, so four quarters add up to the full amount: 3 guests at 50 give 37.5 a
    // quarter and 150 in all.
    return static_cast<f32>(servedGuests) * serveBoostedIncome * 0.25f;
}

f32 featureServeIncome(s32 servedGuests, f32 serveBoostedIncome)
{
    return roundHalfUp(static_cast<f32>(servedGuests) * serveBoostedIncome);
}

// ---- neighbour bookkeeping ------------------------------------------------------

const void* GNeighbourMaps::find(u32 kind, NameId name) const
{
    // The kind indexes the array directly and must be below ENE_COUNT. Null stands for "no entry",
    // so recorded identities must not be null.
    for (const Entry& entry : entries[kind])
        if (entry.name == name)
            return entry.identity;
    return nullptr;
}

void GNeighbourMaps::insertFirst(u32 kind, NameId name, const void* identity)
{
    // The first identity to claim a name keeps it until it is removed. A refused insertion leaves
    // the version alone.
    if (!find(kind, name)) {
        entries[kind].push_back(Entry{name, identity});
        ++version;
    }
}

void GNeighbourMaps::removeIf(u32 kind, NameId name, const void* identity)
{
    std::vector<Entry>& list = entries[kind];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            // A name has at most one entry per kind, so the search ends at the first match, even
            // when another identity holds it and the entry stays.
            if (list[i].identity == identity) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                ++version;
            }
            return;
        }
    }
}

void GNeighbourMaps::clear()
{
    for (std::vector<Entry>& list : entries)
        list.clear();
    // Goes up even when the lists were empty already, so a changed version does not prove changed
    // entries.
    ++version;
}

void GNeighbourMaps::forget(const void* identity)
{
    for (std::vector<Entry>& list : entries) {
        // Runs from the back, so that erasing an entry shifts only those already visited. Going
        // forwards, the entry after an erased one would be skipped.
        for (size_t i = list.size(); i-- > 0;)
            if (list[i].identity == identity) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                ++version;
            }
    }
}

// ---- neighbour effects ------------------------------------------------------------

void GNeighbourEffects::reset()
{
    incomeBonusPercent = 0.f;
    guestsAdd = 0;
    guestsMulPercent = 0.f;
    ratingAdd = 0;
    sellPriceBonusPercent = 0.f;
    jackpotBonus = 0.f;
    // The counted records must go together with the sums; otherwise the next pass would refuse
    // every record counted before and the sums would stay too low.
    countedRecords.clear();
}

void GNeighbourEffects::applyRecord(const GServeAreaDescription& record, const GNeighbourSource& neighbour,
                                    const GEffectReceiver& receiver, const GNeighbourMaps& servers,
                                    const GModifierAccumulator* modifiers)
{
    if (!receiver.description || !neighbour.description)
        return;
    const s32 type = receiver.description->getType();
    const bool hotel = type == EBT_HOTEL;
    const bool built = receiver.description->getLevel() > 0;
    const NameId serveName = neighbour.description->getServeName();
    const NameId recordName = record.name;
    const void* const who = neighbour.identity;
    const s32 st = neighbour.state;
    const s32 srv = neighbour.serviceState;
    // Whether the neighbour may give this kind and the record was not
    // counted for it yet; counts it when so.
    auto takes = [&](u32 kind) {
        // Two different names are checked: the serve name decides whether another neighbour
        // already serves this building, the record name whether the effect was counted. Several
        // points of one record, or equal record names on two neighbours, therefore add their value
        // once.
        if (!servers.allows(kind, serveName, who) || countedRecords.find(kind, recordName))
            return false;
        countedRecords.insertFirst(kind, recordName, who);
        return true;
    };

    const f32 income = serveAreaBonus(record.incomeBonus, record.brokenIncomeBonus, st, srv);
    // takes stands last because it marks the record as counted. Called earlier, a zero value or an
    // unsuitable receiver would use up the name and shut out a later record that has a value.
    if (differsFromZero(income, 0.001f) && (hotel || type == EBT_ALL_AREAS_INCOME) && takes(ENE_INCOME))
        incomeBonusPercent += income;

    // Income is handled above this return, so a hotel at Level 0 still gathers its percentage,
    // while the effects below need a built hotel.
    if (!built || !hotel)
        return;

    const s32 rating = serveAreaBonus(record.ratingBonus, record.brokenRatingBonus, st, srv);
    if (rating != 0 && takes(ENE_RATING))
        ratingAdd += rating;

    const s32 added = serveAreaBonus(record.guestsAddBonus, record.brokenGuestsAddBonus, st, srv);
    if (added != 0 && takes(ENE_GUESTS_ADD))
        guestsAdd += added;

    const f32 multiplier = serveAreaBonus(record.guestsMulBonus, record.brokenGuestsMulBonus, st, srv);
    const f32 coasterIncrease = modifiers ? modifiers->rollerCoasterGuestsIncrease : 0.f;
    const bool coaster = differsFromZero(coasterIncrease, 0.001f) && neighbour.working &&
                         isNamedOneOf(neighbour.description, names().rollerCoasters);
    // The record's own multiplier and the coaster increase share one claim: 10 and 5 add 15
    // together. A working coaster whose record has no multiplier still gives the 5.
    if ((differsFromZero(multiplier, 0.001f) || coaster) && takes(ENE_GUESTS_MUL))
        guestsMulPercent += multiplier + (coaster ? coasterIncrease : 0.f);

    if (receiver.owned) {
        const f32 sell = serveAreaBonus(record.sellPriceBonus, record.brokenSellPriceBonus, st, srv);
        const f32 alleyIncrease = modifiers ? modifiers->alleyOfStarsSellPriceIncrease : 0.f;
        const bool alley = differsFromZero(alleyIncrease, 0.001f) && neighbour.working &&
                           isNamedOneOf(neighbour.description, names().alleysOfStars);
        if ((differsFromZero(sell, 0.001f) || alley) && takes(ENE_SELL_PRICE))
            sellPriceBonusPercent += sell + (alley ? alleyIncrease : 0.f);

        // There is no separate broken value here: a broken or dirty neighbour gives the full
        // jackpot bonus, and only running work stops it.
        const f32 jackpot = st != 0 ? 0.f : record.jackpotBonus;
        if (differsFromZero(jackpot, 0.001f) && takes(ENE_JACKPOT))
            jackpotBonus += jackpot;
    }
}

void GNeighbourEffects::finishNeighbour(const GNeighbourSource& neighbour, const GEffectReceiver& receiver,
                                        const GModifierAccumulator* modifiers)
{
    if (!modifiers || !neighbour.description || !receiver.description)
        return;
    if (modifiers->truckStationRemovesPollution && neighbour.description->getName() == names().truckStation) {
        // Acts on the sums gathered so far, so the order of neighbours matters: -20 before the
        // truck station becomes 0, while -20 from a neighbour handled after it remains.
        incomeBonusPercent = incomeBonusPercent < 0.f ? 0.f : incomeBonusPercent;
        guestsAdd = guestsAdd < 0 ? 0 : guestsAdd;
        guestsMulPercent = guestsMulPercent < 0.f ? 0.f : guestsMulPercent;
        ratingAdd = ratingAdd < 0 ? 0 : ratingAdd;
        sellPriceBonusPercent = sellPriceBonusPercent < 0.f ? 0.f : sellPriceBonusPercent;
        jackpotBonus = jackpotBonus < 0.f ? 0.f : jackpotBonus;
    }
    // Depends only on the neighbour's list of affected buildings, not on its name or whether it
    // works. No record is marked as counted, so a second call for the same neighbour would add the
    // increase again.
    if (differsFromZero(modifiers->weddingPalaceGuestsIncrease, 0.001f) &&
        contains(neighbour.description->getAffectedBuildings(), receiver.description->getName()))
        guestsMulPercent += modifiers->weddingPalaceGuestsIncrease;
}

f32 addLevelIncomeBonus(f32 neighbourPercent, const GBuildingDescription& description,
                        const GLevelConfiguration* configuration, const GLevelBonusTerms& terms)
{
    f32 percent = neighbourPercent;
    const s32 type = description.getType();
    const GModifierAccumulator* modifiers = configuration ? &configuration->getModifiers() : nullptr;
    if (configuration) {
        // Pyramid bonuses are matched by the name of the place, the station bonuses below by the
        // name of the building.
        if (differsFromZero(modifiers->pyramidIncomeBonus, 0.000001f) &&
            contains(configuration->getPyramidPlaces(), terms.placeName))
            percent += modifiers->pyramidIncomeBonus;
        // Both sources are summed before the test, so 10 and -10 cancel out.
        const f32 station1 = modifiers->stationIncomeBonus1 + configuration->getStationBonus1();
        if (differsFromZero(station1, 0.000001f) && contains(configuration->getStation1Types(), description.getName()))
            percent += station1;
        const f32 station2 = modifiers->stationIncomeBonus2 + configuration->getStationBonus2();
        if (differsFromZero(station2, 0.000001f) && contains(configuration->getStation2Types(), description.getName()))
            percent += station2;
        if (type != 19)
            percent += modifiers->aquaParkIncomeBonus;
        percent += modifiers->prIncomeBonus;
        if (terms.luckinessType == 1)
            percent += configuration->getLuckyPlaceBonus();
        else if (terms.luckinessType == -1)
            percent += configuration->getUnluckyPlaceBonus();
    }
    // Counts without a level configuration too, unlike the terms above.
    percent += static_cast<f32>(terms.uniqUpIncome);
    if (modifiers) {
        if (type == 14 || type == 15)
            percent += modifiers->selfIncomeBonus;
        // Comes last so that positive terms first offset the negative ones: -30 from neighbours
        // and 10 from the upgrade end at 0, whereas raising the total to 0 before adding would
        // give 10.
        if (modifiers->killMinusIncomeBonus == 1 && percent < 0.f)
            percent = 0.f;
    }
    return percent;
}

} // namespace game

// The nine goal kinds:
//   - helpers: texts, lists, the description a place counts as
//   - Money, Income, Workers, GuestsCount, Rating
//   - HaveTypedBuildingsCount, HaveEachTypeBuildingsCount
//   - TypedHistoryActionsCount, HaveConcurrentFeatures
//   - the kind factory and the list

#include "game/simulation/GLevelGoals.h"

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GConfigReading.h"
#include "game/simulation/GNumberFormat.h"
#include "game/simulation/GTextLists.h"
#include "game/simulation/IGameLevel.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Unicode.h"

#include <cmath>

namespace game {

namespace {

// Marks "no income limit". It is compared for exact equality, which works because the attribute
// default is this same constant; a document that states -10000 also switches the limit off.
const f32 kNoIncomeLimit = -10000.f;

core::stringw decimal(s32 value) { return core::stringw(value); }

// Fills the dictionary text of the tag with one argument; the other three argument slots of
// format() stay empty.
core::stringw formatTag(const char* tag, const core::stringw& argument)
{
    return EngineServices::getInstance()->getDictionary()->format(tag, argument, L"", L"", L"");
}

// Joins two already formatted values, for example "3" and "5" to "3/5".
core::stringw progress(const core::stringw& reached, const core::stringw& needed)
{
    core::stringw text(reached);
    text += L"/";
    text += needed;
    return text;
}

// False for an empty list. Callers for which an empty list means "no restriction" must test for
// that first.
bool contains(const core::array<NameId>& names, NameId name)
{
    for (u32 i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return true;
    }
    return false;
}

// "MustOwn" and "Exception" are on only for the exact text "true".
bool readFlag(const XmlReader* reader, const wchar_t* name) { return reader->getAttributeValue(name) == L"true"; }

// The description the place counts as, or null when it counts as none.
const GBuildingDescription* countedDescription(const IBuildingPlace& place)
{
    const EBuildingState state = place.getState();
    if (state == EBS_DEMOLITION)
        return nullptr;
    // During construction a place still counts as what stood there before, so a building being
    // upgraded keeps counting as its old kind until the work ends. Where nothing stood before, the
    // check below rejects the null or level 0 description.
    const GBuildingDescription* description =
        state == EBS_CONSTRUCTION ? place.getPreviousDescription() : place.getDescription();
    if (!description || description->getLevel() == 0)
        return nullptr;
    return description;
}

// The stricter form of ownership that goals with "MustOwn" use: a place that is for sale, being
// serviced or out of service does not count, though it still belongs to the player.
bool isWorkingAndOwned(const IBuildingPlace& place)
{
    return place.isOwned() && !place.isOnSale() && place.getState() != EBS_SERVICE &&
           place.getServiceState() == ESV_IN_SERVICE;
}

bool isHotel(const GBuildingDescription& description) { return description.getType() == EBT_HOTEL; }

// ---- the simple kinds ------------------------------------------------------

class GMoneyGoal : public GLevelGoal {
public:
    GMoneyGoal() : GLevelGoal(L"Money.png") {}
    void read(XmlReader* reader) override
    {
        GLevelGoal::read(reader);
        value = reader->getAttributeValueAsFloat(L"Value", 0.f);
        info = reader->getAttributeValue(L"InfoStr");
    }
    // Compares the unrounded amount; rounding is applied only to the progress text. With 99.6
    // against 100 the goal is still open.
    bool isDone(const IGameLevel& level) override { return level.getMoney() >= value; }
    // The text comes straight from the document, so the short and the full form are the same.
    core::stringw getInfoText(bool) const override { return info; }
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        return progress(formatMoney(roundHalfUp(level.getMoney())), formatMoney(value));
    }
    core::stringw getHintText() const override { return L"%GamePlay_CompleteHintMoney%"; }

private:
    f32 value = 0.f;
    core::stringw info;
};

class GIncomeGoal : public GLevelGoal {
public:
    GIncomeGoal() : GLevelGoal(L"Income.png") {}
    void read(XmlReader* reader) override
    {
        GLevelGoal::read(reader);
        value = reader->getAttributeValueAsFloat(L"Value", 0.f);
    }
    bool isDone(const IGameLevel& level) override { return level.getDailyIncome() >= value; }
    // Unlike the money goal, this text is built from the dictionary, with separate tags for the
    // short and the full form and the target amount as argument.
    core::stringw getInfoText(bool full) const override
    {
        return formatTag(full ? "Obj_IncomeFull" : "Obj_Income", formatGrouped(value));
    }
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        return progress(formatMoney(roundHalfUp(level.getDailyIncome())), formatMoney(value));
    }
    core::stringw getHintText() const override { return L"%GamePlay_CompleteHintIncome%"; }

private:
    f32 value = 0.f;
};

// Workers, guests and rating: a whole number of the level against Value.
class GCountGoal : public GLevelGoal {
public:
    using Quantity = s32 (*)(const IGameLevel&);
    // Keeps the tag pointers without copying the text, so they must outlive the goal;
    // createLevelGoal() passes string literals. The function pointer is what distinguishes the
    // three kinds built on this class.
    GCountGoal(const wchar_t* icon, const char* infoTag, const wchar_t* hintTag, Quantity quantityOf)
        : GLevelGoal(icon), infoTag(infoTag), hintTag(hintTag), quantity(quantityOf)
    {
    }
    void read(XmlReader* reader) override
    {
        GLevelGoal::read(reader);
        value = reader->getAttributeValueAsInt(L"Value", 0);
    }
    bool isDone(const IGameLevel& level) override { return quantity(level) >= value; }
    core::stringw getInfoText(bool) const override { return formatTag(infoTag, decimal(value)); }
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        return progress(decimal(quantity(level)), decimal(value));
    }
    core::stringw getHintText() const override { return hintTag; }

private:
    const char* infoTag;
    const wchar_t* hintTag;
    Quantity quantity;
    s32 value = 0;
};

s32 hiredWorkersOf(const IGameLevel& level) { return level.getHiredWorkers(); }
s32 guestsOf(const IGameLevel& level) { return level.getGuests(); }
// Cuts off the fraction, so a rating of 49.9 counts as 49 and does not meet a target of 50. Test
// and progress text both use this value and therefore agree.
s32 truncatedRatingOf(const IGameLevel& level) { return truncateToS32(level.getRating()); }

// ---- the compound kinds ----------------------------------------------------

// What the four compound kinds read alike.
class GCompoundGoal : public GLevelGoal {
protected:
    explicit GCompoundGoal(const wchar_t* icon) : GLevelGoal(icon) {}
    // Derived kinds call this first, because their later steps, such as iconFromFirstType(), need
    // the building types to be filled.
    void read(XmlReader* reader) override
    {
        GLevelGoal::read(reader);
        buildingTypes = attributeNameIds(reader, L"BuildingTypes");
        info = reader->getAttributeValue(L"InfoStr");
    }
    core::stringw getInfoText(bool) const override { return info; }
    // An empty "Icon" with building types: the first type's name + ".png".
    void iconFromFirstType(const XmlReader* reader)
    {
        // An icon named in the document wins. Otherwise the file name from the constructor is
        // replaced, but only if there is a first type to name the new one.
        if (reader->getAttributeValue(L"Icon").empty() && !buildingTypes.empty())
            setIcon(widen(buildingTypes[0].getString()) + L".png");
    }

    core::array<NameId> buildingTypes;
    core::stringw info;
};

// Counts places that pass a set of filters: kind, place name, ownership, income bonus and served
// guests. A Value of -1 replaces the fixed target with the number of hotels that pass the same
// filters apart from the kind.
class GHaveTypedBuildingsCountGoal : public GCompoundGoal {
public:
    GHaveTypedBuildingsCountGoal() : GCompoundGoal(L"HaveTypedBuildingsCount.png") {}
    void read(XmlReader* reader) override
    {
        GCompoundGoal::read(reader);
        placeNames = attributeNameIds(reader, L"PlaceNames");
        value = reader->getAttributeValueAsInt(L"Value", 0);
        minIncomeBonus = reader->getAttributeValueAsFloat(L"MinIncomeBonus", kNoIncomeLimit);
        minServedGuests = reader->getAttributeValueAsInt(L"MinServedGuests", 0);
        mustOwn = readFlag(reader, L"MustOwn");
        briefing = mustOwn ? L"%Briffings_Own%" : L"%Briffings_Build%";
        // Overrides the wording chosen from "MustOwn": the given name is used as the text, and an
        // empty name selects the build wording even for a goal that demands ownership.
        if (readFlag(reader, L"Exception")) {
            const core::stringw& exceptionName = reader->getAttributeValue(L"ExceptionName");
            briefing = exceptionName.empty() ? core::stringw(L"%Briffings_Build%") : exceptionName;
        }
        iconFromFirstType(reader);
    }
    bool isDone(const IGameLevel& level) override
    {
        // In the -1 mode the target is counted afresh on each check. With five hotels passing the
        // filters and four of them of the listed types, the result is 4 >= 5 and the goal stays
        // open.
        const s32 counted = count(level, false);
        return value == -1 ? counted >= count(level, true) : counted >= value;
    }
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        return progress(decimal(count(level, false)), decimal(value == -1 ? count(level, true) : value));
    }

private:
    // With anyHotel set, the listed building types are ignored and any hotel matches; the
    // remaining filters apply unchanged, so both counts cover the same set of places.
    s32 count(const IGameLevel& level, bool anyHotel) const
    {
        // False only when an income limit is set and no types are listed. The place's current
        // description is then used as it is, so level 0 places and places under construction or
        // demolition take part too.
        const bool countedOnly = !buildingTypes.empty() || minIncomeBonus == kNoIncomeLimit;
        s32 result = 0;
        for (u32 i = 0; i < level.getPlaceCount(); ++i) {
            const IBuildingPlace* place = level.getPlace(i);
            if (!place || !place->isVisibleAndEnabled())
                continue;
            // A fixed target needs owned places that are also working. In the -1 mode ownership is
            // enough, so a hotel that is for sale or being serviced stays in both counts.
            if (mustOwn && (!place->isOwned() || (value != -1 && !isWorkingAndOwned(*place))))
                continue;
            const GBuildingDescription* description =
                countedOnly ? countedDescription(*place) : place->getDescription();
            if (!description)
                continue;
            // The income limit takes precedence: when one is set, the minimum of served guests is
            // not looked at.
            if (minIncomeBonus != kNoIncomeLimit) {
                // The limit is tested on hotels and on level 0 places. Other buildings pass this
                // step whatever their bonus.
                const bool limited =
                    (isHotel(*description) && description->getLevel() > 0) || description->getLevel() == 0;
                if (limited && place->getIncomeBonusPercent() < minIncomeBonus)
                    continue;
            } else if (minServedGuests > 0 && place->getServedGuests() < minServedGuests) {
                continue;
            }
            const bool kindMatches = anyHotel
                                         ? isHotel(*description)
                                         : buildingTypes.empty() || contains(buildingTypes, description->getName());
            if (kindMatches && (placeNames.empty() || contains(placeNames, place->getPlaceName())))
                ++result;
        }
        return result;
    }

    core::array<NameId> placeNames;
    s32 value = 0;
    f32 minIncomeBonus = kNoIncomeLimit;
    s32 minServedGuests = 0;
    bool mustOwn = false;
};

// Requires Value buildings of each listed type. Surplus of one type cannot make up for a lack of
// another, because each type's count is capped before the sum is taken.
class GHaveEachTypeBuildingsCountGoal : public GCompoundGoal {
public:
    GHaveEachTypeBuildingsCountGoal() : GCompoundGoal(L"HaveEachTypeBuildingsCount.png") {}
    void read(XmlReader* reader) override
    {
        GCompoundGoal::read(reader);
        value = reader->getAttributeValueAsInt(L"Value", 0);
        mustOwn = readFlag(reader, L"MustOwn");
        briefing = mustOwn ? L"%Briffings_Own%" : L"%Briffings_Build%";
    }
    bool isDone(const IGameLevel& level) override { return cappedSum(level) >= needed(); }
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        return progress(decimal(cappedSum(level)), decimal(needed()));
    }

private:
    // Multiplied as f64 because a signed value times an unsigned size would be computed unsigned,
    // turning a negative value into a huge one. Value 2 with three types needs 6.
    s32 needed() const { return truncateToS32(static_cast<f64>(value) * buildingTypes.size()); }
    s32 cappedSum(const IGameLevel& level) const
    {
        // One counter per entry of buildingTypes, at the same index. With value 2 and types A and
        // B, three A and one B give 2 + 1 = 3 of the 4 needed.
        std::vector<s32> counters(buildingTypes.size(), 0);
        for (u32 i = 0; i < level.getPlaceCount(); ++i) {
            const IBuildingPlace* place = level.getPlace(i);
            // Without "MustOwn" the owner and the working state play no part. Visibility is not
            // tested here, unlike in the typed count above.
            if (!place || (mustOwn && !isWorkingAndOwned(*place)))
                continue;
            const GBuildingDescription* description = countedDescription(*place);
            if (!description)
                continue;
            for (u32 type = 0; type < buildingTypes.size(); ++type) {
                // The search ends at the first matching entry, even if its counter is full, so the
                // types in the list are expected to be distinct.
                if (buildingTypes[type] == description->getName()) {
                    if (counters[type] < value)
                        ++counters[type];
                    break;
                }
            }
        }
        s32 sum = 0;
        for (s32 counter : counters)
            sum += counter;
        return sum;
    }

    s32 value = 0;
    bool mustOwn = false;
};

// Counts past actions rather than the present state of the places, so a building that was built
// and later demolished still counts towards a goal on building.
class GTypedHistoryActionsCountGoal : public GCompoundGoal {
public:
    GTypedHistoryActionsCountGoal() : GCompoundGoal(L"TypedHistoryActionsCount.png") {}
    void read(XmlReader* reader) override
    {
        GCompoundGoal::read(reader);
        placeNames = attributeNameIds(reader, L"PlaceNames");
        value = reader->getAttributeValueAsInt(L"Value", 0);
        action = reader->getAttributeValueAsInt(L"Action", 0);
        // Needs the action code read just above. A code without a case in briefingOf() gives an
        // empty briefing.
        briefing = briefingOf(action);
        iconFromFirstType(reader);
    }
    bool isDone(const IGameLevel& level) override { return count(level) >= value; }
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        return progress(decimal(count(level)), decimal(value));
    }

private:
    static const wchar_t* briefingOf(s32 code)
    {
        switch (code) {
        case EHA_BUILT: return L"%Briffings_Build%";
        case EHA_DEMOLISHED: return L"%Briffings_Destroy%";
        case EHA_BOUGHT: return L"%Briffings_Buy%";
        case EHA_SOLD: return L"%Briffings_Sell%";
        case EHA_REPAIRED: return L"%Briffings_Own%";
        case EHA_FEATURE_OTHER: return L"%Briffings_OnLevel%";
        case EHA_UNIQUE_UPGRADED: return L"%Briffings_UniqUpgrade%";
        default: return L"";
        }
    }
    // Counts entries, not places: two matching entries for the same place add two. An empty type
    // or name list lifts that restriction. The result is not capped, so the progress text can read
    // "4/3".
    s32 count(const IGameLevel& level) const
    {
        const core::array<GActionsHistoryEntry>& history = level.getActionsHistory();
        s32 result = 0;
        for (u32 i = 0; i < history.size(); ++i) {
            const GActionsHistoryEntry& entry = history[i];
            if (entry.action == action && (buildingTypes.empty() || contains(buildingTypes, entry.buildingName)) &&
                (placeNames.empty() || contains(placeNames, entry.placeName)))
                ++result;
        }
        return result;
    }

    core::array<NameId> placeNames;
    s32 value = 0;
    s32 action = 0;
};

// Done once the listed features have all been running at the same moment, each in its own working,
// owned building of the paired type. The result is latched, so the features may stop afterwards.
class GHaveConcurrentFeaturesGoal : public GCompoundGoal {
public:
    GHaveConcurrentFeaturesGoal() : GCompoundGoal(L"HaveConcurrentFeatures.png") {}
    void read(XmlReader* reader) override
    {
        GCompoundGoal::read(reader);
        // The index at position i belongs to the building type at position i, so the order of both
        // attributes matters.
        featureIndices = parseIntegers(reader->getAttributeValue(L"FeatureIndices"));
        // Pairs (type i, index i): the longer list loses its tail.
        while (buildingTypes.size() > featureIndices.size())
            buildingTypes.erase(buildingTypes.size() - 1);
        // After both loops the lists have equal length, which lets runningPairs() use one index
        // for both. Three types with two indices leave two pairs; if either list is empty no pair
        // remains and the goal is done at its first check.
        while (featureIndices.size() > buildingTypes.size())
            featureIndices.erase(featureIndices.size() - 1);
    }
    // Clears the latch, which nothing else in this class does after construction.
    void reset() override { reached = false; }
    bool isDone(const IGameLevel& level) override
    {
        // The latch is set here and not by getProgressText(), so isDone() has to be called while
        // the features are running. Once it is set, the places are no longer scanned.
        if (!reached && runningPairs(level) >= static_cast<s32>(buildingTypes.size()))
            reached = true;
        return reached;
    }
    // Once reached the goal stays done, and so does its progress.
    core::stringw getProgressText(const IGameLevel& level) const override
    {
        const s32 pairs = static_cast<s32>(buildingTypes.size());
        return progress(decimal(reached ? pairs : runningPairs(level)), decimal(pairs));
    }

private:
    s32 runningPairs(const IGameLevel& level) const
    {
        // Marks places already taken by a pair, by place index. Two identical pairs therefore need
        // two buildings; one building cannot satisfy both.
        std::vector<bool> used(level.getPlaceCount(), false);
        s32 result = 0;
        for (u32 pair = 0; pair < buildingTypes.size(); ++pair) {
            for (u32 i = 0; i < level.getPlaceCount(); ++i) {
                const IBuildingPlace* place = level.getPlace(i);
                if (used[i] || !place || !isWorkingAndOwned(*place))
                    continue;
                const GBuildingDescription* description = countedDescription(*place);
                if (description && description->getName() == buildingTypes[pair] &&
                    place->isFeatureRunning(featureIndices[pair])) {
                    // The pair takes the first free match in place order, and the break keeps it
                    // from claiming or counting a second place.
                    used[i] = true;
                    ++result;
                    break;
                }
            }
        }
        return result;
    }

    core::array<s32> featureIndices;
    bool reached = false;
};

} // namespace

// ---- base, factory and list -----------------------------------------------

GLevelGoal::GLevelGoal(const wchar_t* defaultIcon) { setIcon(defaultIcon); }

// Takes a bare file name and puts the icon folder in front, so passing a complete path would
// double the folder.
void GLevelGoal::setIcon(const core::stringw& fileName)
{
    iconPath = L"scenes/images/GameMenu/GoalIcons/";
    iconPath += fileName;
}

void GLevelGoal::read(XmlReader* reader)
{
    // A missing or empty attribute keeps the icon that the constructor set for the kind.
    const core::stringw& icon = reader->getAttributeValue(L"Icon");
    if (!icon.empty())
        setIcon(icon);
}

// Maps the "Type" text of an objective to a new goal owned by the caller. The match is exact,
// including case, and other text gives null. The goal holds just its defaults until read() is
// called.
std::unique_ptr<GLevelGoal> createLevelGoal(const core::stringc& type)
{
    if (type == "Money")
        return std::make_unique<GMoneyGoal>();
    if (type == "Income")
        return std::make_unique<GIncomeGoal>();
    if (type == "Workers")
        return std::make_unique<GCountGoal>(L"Workers.png", "Obj_Workers", L"%GamePlay_CompleteHintWorkers%",
                                            &hiredWorkersOf);
    if (type == "GuestsCount")
        return std::make_unique<GCountGoal>(L"GuestsCount.png", "Obj_HaveGuests", L"%GamePlay_CompleteHintGuests%",
                                            &guestsOf);
    if (type == "Rating")
        return std::make_unique<GCountGoal>(L"Rating.png", "Obj_Rating", L"%GamePlay_CompleteHintRating%",
                                            &truncatedRatingOf);
    if (type == "HaveTypedBuildingsCount")
        return std::make_unique<GHaveTypedBuildingsCountGoal>();
    if (type == "HaveEachTypeBuildingsCount")
        return std::make_unique<GHaveEachTypeBuildingsCountGoal>();
    if (type == "TypedHistoryActionsCount")
        return std::make_unique<GTypedHistoryActionsCountGoal>();
    if (type == "HaveConcurrentFeatures")
        return std::make_unique<GHaveConcurrentFeaturesGoal>();
    return nullptr;
}

bool GLevelGoals::load(XmlReader* reader)
{
    // Emptied first so that reading again replaces the goals instead of adding to them.
    goals.clear();
    return readElementContent(reader, L"Objectives", [&] {
        if (reader->getNodeName() != L"Objective")
            return;
        std::unique_ptr<GLevelGoal> goal = createLevelGoal(narrow(reader->getAttributeValue(L"Type")));
        // An objective of unknown type is left out without a message, and reading goes on with the
        // next one.
        if (!goal)
            return;
        // Must run while the reader still stands on the Objective element, since the goals take
        // their values from its attributes.
        goal->read(reader);
        // Goals are kept in document order; the list takes over ownership.
        goals.push_back(std::move(goal));
    });
}

} // namespace game

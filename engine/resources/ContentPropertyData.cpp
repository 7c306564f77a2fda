// Content reference values: shared helpers, "atlasTexture" (identity, text,
// frame series), "font" and "sound", then registration.

#include "engine/resources/ContentPropertyData.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/Unicode.h"
#include "engine/resources/ContentManager.h"

#include <climits>
#include <cmath>

namespace engine {

namespace {

// The item's name relative to the manager's current directory; as it is
// without a manager; empty without an item.
core::stringw relativeName(const IContent* item, CContentManager* manager)
{
    if (!item)
        return core::stringw();
    const core::stringw& name = item->getContentId().getName();
    return manager ? manager->getRelativeName(name) : name;
}

void adoptManager(CContentManager*& manager, const IContent* item)
{
    if (item && item->getContentId().manager)
        manager = item->getContentId().manager;
}

// The operations that "font" and "sound" share; Slot is the held item.
template <class Kind, RefPtr<IContent> Kind::*Slot>
struct SingleContentKind {
    static void set(Kind& value, IContent* item)
    {
        value.*Slot = RefPtr<IContent>::share(item);
        adoptManager(value.contentManager, item);
    }

    static core::stringw toText(const Kind& value) { return relativeName((value.*Slot).get(), value.contentManager); }

    static void fromText(Kind& value, u32 type, const core::stringw& name)
    {
        if (!value.contentManager)
            return;
        RefPtr<IContent> item(value.contentManager->getContent(type, name, true));
        set(value, item.get());
    }

    static bool equals(const Kind& value, const CPropertyData& other)
    {
        const Kind* o = propertyDataAs<Kind>(&other);
        return o && (o->*Slot).get() == (value.*Slot).get();
    }

    static bool interpolate(const Kind& value, const CPropertyData& to, CPropertyData& out, f32 t)
    {
        const Kind* target = propertyDataAs<Kind>(&to);
        Kind* result = propertyDataAs<Kind>(&out);
        if (!target || !result)
            return false;
        IContent* chosen = t >= 1.f ? (target->*Slot).get() : (value.*Slot).get();
        if (chosen == (result->*Slot).get())
            return false;
        set(*result, chosen);
        return true;
    }

    static CPropertyData* clone(const Kind& value)
    {
        Kind* copy = new Kind();
        copy->contentManager = value.contentManager;
        set(*copy, (value.*Slot).get());
        return copy;
    }
};

using FontKind = SingleContentKind<CPropertyDataFont, &CPropertyDataFont::font>;
using SoundKind = SingleContentKind<CPropertyDataSound, &CPropertyDataSound::sound>;

// Whether the frame is frame number frame of texture's series.
bool isFrameOf(const CAtlasTexture* candidate, const CAtlasTexture& texture, s32 frame)
{
    return candidate && candidate->getFrameNumber() == frame && candidate->getNamePrefix() == texture.getNamePrefix() &&
           candidate->getNameSuffix() == texture.getNameSuffix();
}

template <class Kind>
CPropertyData* createWithManager(CContentManager* contentManager)
{
    Kind* value = new Kind();
    value->contentManager = contentManager;
    return value;
}

} // namespace

//
// "atlasTexture"
//

CPropertyDataAtlasTexture::CPropertyDataAtlasTexture(CAtlasTexture* frame) { setTexture(frame); }

CPropertyDataAtlasTexture::~CPropertyDataAtlasTexture() = default;

RefPtr<CPropertyData>& CPropertyDataAtlasTexture::create(RefPtr<CPropertyData>& out, CAtlasTexture* frame)
{
    out.reset(new CPropertyDataAtlasTexture(frame));
    return out;
}

const core::stringw& CPropertyDataAtlasTexture::getTypeName() const
{
    static const core::stringw name(L"atlasTexture");
    return name;
}

const core::stringw& CPropertyDataAtlasTexture::getClassName() const
{
    static const core::stringw name(L"CPropertyDataAtlasTexture");
    return name;
}

void CPropertyDataAtlasTexture::setTexture(CAtlasTexture* frame)
{
    texture = RefPtr<CAtlasTexture>::share(frame);
    adoptManager(contentManager, frame);
}

CPropertyData* CPropertyDataAtlasTexture::clone() const
{
    CPropertyDataAtlasTexture* copy = new CPropertyDataAtlasTexture();
    copy->contentManager = contentManager;
    copy->setTexture(texture.get());
    copy->frameCache = frameCache;
    return copy;
}

core::stringw CPropertyDataAtlasTexture::toStringW() const
{
    return texture ? relativeName(texture.get(), texture->getContentId().manager) : core::stringw();
}

core::stringc CPropertyDataAtlasTexture::toString() const { return narrow(toStringW()); }

void CPropertyDataAtlasTexture::fromString(const core::stringc& text) { fromStringW(widen(text)); }

void CPropertyDataAtlasTexture::fromStringW(const core::stringw& text)
{
    if (!contentManager || text.empty())
        return;
    RefPtr<CAtlasTexture> frame(contentManager->getAtlasTexture<CAtlasTexture>(text, true));
    setTexture(frame.get());
}

bool CPropertyDataAtlasTexture::equals(const CPropertyData& other) const
{
    const CPropertyDataAtlasTexture* o = propertyDataAs<CPropertyDataAtlasTexture>(&other);
    return o && o->texture.get() == texture.get();
}

bool CPropertyDataAtlasTexture::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32,
                                                 f32) const
{
    return interpolate(to, out, t);
}

void CPropertyDataAtlasTexture::prepareInterpolation(const CPropertyData& to)
{
    const CPropertyDataAtlasTexture* target = propertyDataAs<CPropertyDataAtlasTexture>(&to);
    if (!target || !texture || !target->texture)
        return;
    frameCache.clear();
    const s32 first = texture->getFrameNumber();
    const s32 last = target->texture->getFrameNumber();
    CContentManager* manager = texture->getContentId().manager;
    if (first == -1 || last == -1 || first == last || !manager)
        return;
    const s32 direction = last > first ? 1 : -1;
    frameCache.reallocate(u32(std::abs(s64(last) - first)) + 1);
    for (s32 frame = first;; frame += direction) {
        frameCache.push_back(
            RefPtr<CAtlasTexture>(manager->getAtlasTexture<CAtlasTexture>(texture->getFrameName(frame), false)));
        if (frame == last)
            break;
    }
}

bool CPropertyDataAtlasTexture::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataAtlasTexture* target = propertyDataAs<CPropertyDataAtlasTexture>(&to);
    CPropertyDataAtlasTexture* result = propertyDataAs<CPropertyDataAtlasTexture>(&out);
    if (!target || !result)
        return false;

    CAtlasTexture* chosen = texture.get();
    if (t >= 1.f) {
        chosen = target->texture.get();
    } else if (texture && target->texture && texture->getFrameNumber() != -1 &&
               target->texture->getFrameNumber() != -1) {
        const s64 first = texture->getFrameNumber();
        const f64 steps = std::trunc(f64(t) * f64(target->texture->getFrameNumber() - first));
        CContentManager* manager = texture->getContentId().manager;
        // A t that is no number keeps this frame. Frames before 0 (curves
        // that overshoot) or beyond the largest number do not exist.
        if (!std::isnan(steps)) {
            const f64 wanted = f64(first) + steps;
            const bool exists = wanted >= 0. && wanted <= f64(INT_MAX);
            const f64 index = std::fabs(steps);
            if (exists && index < f64(frameCache.size()) &&
                isFrameOf(frameCache[u32(index)].get(), *texture, s32(wanted))) {
                chosen = frameCache[u32(index)].get();
            } else if (!exists || manager) {
                RefPtr<CAtlasTexture> frame;
                if (exists)
                    frame.reset(manager->getAtlasTexture<CAtlasTexture>(texture->getFrameName(s32(wanted)), false));
                if (frame.get() == result->texture.get())
                    return false;
                result->setTexture(frame.get());
                return true;
            }
        }
    }
    if (chosen == result->texture.get())
        return false;
    result->setTexture(chosen);
    return true;
}

//
// "font"
//

CPropertyDataFont::CPropertyDataFont(IContent* item) { setFont(item); }

CPropertyDataFont::~CPropertyDataFont() = default;

RefPtr<CPropertyData>& CPropertyDataFont::create(RefPtr<CPropertyData>& out, IContent* item)
{
    out.reset(new CPropertyDataFont(item));
    return out;
}

const core::stringw& CPropertyDataFont::getTypeName() const
{
    static const core::stringw name(L"font");
    return name;
}

const core::stringw& CPropertyDataFont::getClassName() const
{
    static const core::stringw name(L"CPropertyDataFont");
    return name;
}

void CPropertyDataFont::setFont(IContent* item) { FontKind::set(*this, item); }

CPropertyData* CPropertyDataFont::clone() const { return FontKind::clone(*this); }

core::stringw CPropertyDataFont::toStringW() const { return FontKind::toText(*this); }

core::stringc CPropertyDataFont::toString() const { return narrow(toStringW()); }

void CPropertyDataFont::fromString(const core::stringc& text) { fromStringW(widen(text)); }

void CPropertyDataFont::fromStringW(const core::stringw& text) { FontKind::fromText(*this, ECT_FONT, text); }

bool CPropertyDataFont::equals(const CPropertyData& other) const { return FontKind::equals(*this, other); }

bool CPropertyDataFont::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32, f32) const
{
    return interpolate(to, out, t);
}

bool CPropertyDataFont::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    return FontKind::interpolate(*this, to, out, t);
}

//
// "sound"
//

CPropertyDataSound::CPropertyDataSound(IContent* item) { setSound(item); }

CPropertyDataSound::~CPropertyDataSound() = default;

RefPtr<CPropertyData>& CPropertyDataSound::create(RefPtr<CPropertyData>& out, IContent* item)
{
    out.reset(new CPropertyDataSound(item));
    return out;
}

const core::stringw& CPropertyDataSound::getTypeName() const
{
    static const core::stringw name(L"sound");
    return name;
}

const core::stringw& CPropertyDataSound::getClassName() const
{
    static const core::stringw name(L"CPropertyDataSound");
    return name;
}

void CPropertyDataSound::setSound(IContent* item) { SoundKind::set(*this, item); }

CPropertyData* CPropertyDataSound::clone() const { return SoundKind::clone(*this); }

core::stringw CPropertyDataSound::toStringW() const { return SoundKind::toText(*this); }

core::stringc CPropertyDataSound::toString() const { return narrow(toStringW()); }

void CPropertyDataSound::fromString(const core::stringc& text) { fromStringW(widen(text)); }

void CPropertyDataSound::fromStringW(const core::stringw& text) { SoundKind::fromText(*this, ECT_SOUND, text); }

bool CPropertyDataSound::equals(const CPropertyData& other) const { return SoundKind::equals(*this, other); }

bool CPropertyDataSound::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32, f32) const
{
    return interpolate(to, out, t);
}

bool CPropertyDataSound::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    return SoundKind::interpolate(*this, to, out, t);
}

//
// Registration
//

void registerContentPropertyTypes(PropertyDataFactory& factory)
{
    factory.registerType(L"atlasTexture", &createWithManager<CPropertyDataAtlasTexture>);
    factory.registerType(L"font", &createWithManager<CPropertyDataFont>);
    factory.registerType(L"sound", &createWithManager<CPropertyDataSound>);
}

void addAtlasTexture(Properties& properties, const core::stringc& name, CAtlasTexture* frame)
{
    RefPtr<CPropertyData> value;
    properties.add(name, CPropertyDataAtlasTexture::create(value, frame));
}

} // namespace engine

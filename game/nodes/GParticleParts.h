#pragma once
// The parts that the hint particle node and the weather node share: the
// key-framed timelines of a particle's values over its life, the reading of
// their configuration files, and the quads of one atlas texture drawn from
// one mesh buffer in one call.
//
// A timeline is a list of keys {T: fraction of the particle's life, 0 at
// birth and 1 at death; V: the value}, expected in rising T. A particle
// follows it through its key index: each update takes at most one key that
// its age has passed, between keys the value runs on the straight line
// from the key before.
//
// GParticleQuads holds the atlas texture (one reference), the material
// (type trans_alphach_vertexalpha, one bilinear texture layer, no depth
// test or write, no lighting) and the mesh buffer, whose arrays only grow:
// texture coordinates and indices are written only for quads added, every
// update writes positions and colours alone.
//
// GAtlasParticlesNode: the node both particle nodes are made on. It holds
// the configuration file's name, the Enabled switch and the quads, reads
// the file when the name is set, starts at its first render with Enabled
// set and an atlas texture (StartEmissionMs of emission at once, then every
// 30 ms on the owning scene's timer manager), and with Enabled off lets the
// particles live out their lives and detaches when the last one dies. The
// kinds give the reading of their document, the emission, the motion and
// the quads of their particles. Properties (after BaseNode's):
// "ConfigurationFilename" (copied by the class), "Enabled" (true),
// "AtlasTexture" (copied by the class).

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"

namespace engine {
class CAtlasTexture;
class CMeshBuffer;
class IVideoDriver;
} // namespace engine

namespace game {

struct TimelineKey {
    f32 T = 0.f;
    f32 V = 0.f;
};

using Timeline = core::array<TimelineKey>;

// The first key's value, fallback for an empty timeline.
inline f32 firstKeyValue(const Timeline& keys, f32 fallback)
{
    return keys.size() != 0 ? keys[0].V : fallback;
}

// One step of a particle along a timeline at its age (index starts at 1).
// Two keys at one T (or keys out of order) give the later key's value
// rather than a division by nothing.
inline void followTimeline(const Timeline& keys, f32 age, s32& index, f32& value)
{
    const s32 count = s32(keys.size());
    if (index < 1 || index >= count)
        return;
    const TimelineKey& next = keys[u32(index)];
    if (next.T <= age) {
        value = next.V;
        ++index;
        return;
    }
    const TimelineKey& before = keys[u32(index - 1)];
    const f32 span = next.T - before.T;
    value = span > 0.f ? before.V + (next.V - before.V) * (age - before.T) / span : before.V;
}

// A whole degree from 0 to 359 for an angle truncated toward zero (0 for
// NaN and for angles beyond the whole-number range).
u32 wholeDegreeOf(f32 angle);
// An opacity from 0 to 1 as the top byte of white (clamped; NaN clear).
u32 opacityColor(f32 opacity);
// A millisecond count drawn as a float, truncated (NaN 0, clamped to s32).
s32 truncatedMs(f32 value);
// A number drawn from the engine's random generator between the range's
// two numbers.
f32 drawRange(const core::vector2df& range);
f32 drawBetween(f32 low, f32 high);
// A new particle's age step per second for its lifetime in ms; false (the
// particle is dead at once) for a lifetime of 0 or less, NaN, or one too
// long to age at all.
bool ageRateOf(f32 lifetimeMs, f32& ageRate);
// One particle's quad, centred on (x, y), half width and height hw and hh,
// turned by the whole degree of rotation, white of the opacity times tint.
void writeParticleQuad(S2DVertex* v, f32 x, f32 y, f32 hw, f32 hh, f32 rotation, f32 opacity, u32 tint);

// Configuration files: the "Value" attribute of the element the reader
// stands on, as a range "first;second" (missing numbers 0) or as a number
// truncated to an integer (missing 0).
core::vector2df readRangeValue(const XmlReader* reader);
s32 readIntValue(const XmlReader* reader);
// The reader stands on a timeline element: empties the timeline and appends
// one key per "k" element (attributes "T" and "V", missing 0) up to the
// element's end tag.
void readTimeline(XmlReader* reader, Timeline& keys);
// Opens the configuration file of a node: the name resolved against the
// current folder of the node's content manager, read from its file system.
// Null (logged) when there is no such file or no content manager.
XmlReader* openConfiguration(BaseNode* node, const core::stringc& name, const char* what);
// Logs that the file was cut short or damaged: what was read before stays.
void logDamagedConfiguration(const char* what, const core::stringc& name);

class GParticleQuads {
public:
    GParticleQuads();
    ~GParticleQuads();
    GParticleQuads(const GParticleQuads&) = delete;
    GParticleQuads& operator=(const GParticleQuads&) = delete;

    // Keeps the texture (null: none), puts its page into the material and
    // its frame's coordinates on every quad already built.
    void setAtlasTexture(CAtlasTexture* texture);
    CAtlasTexture* getAtlasTexture() const;
    // Whether the atlas texture's page has its device texture.
    bool hasPageTexture() const;
    // The atlas frame's size in pixels; false without a page texture.
    bool getFrameSize(core::vector2df& size) const;
    // Room for count quads (arrays never shrink; their room grows by
    // doubling, up to most quads, so that a filling pool reallocates a few
    // times only); the primitive count becomes 2 x count.
    void prepare(u32 count, u32 most);
    S2DVertex* getVertices();
    // Flushes the quad batch and draws the buffer through world, then puts
    // the identity back.
    void draw(IVideoDriver* driver, const core::matrix4& world);

    const CMeshBuffer* getMeshBuffer() const { return meshBuffer; }
    const SMaterial& getMaterial() const { return material; }
    void setMaterial(const SMaterial& value) { material = value; }

private:
    void setTextureCoordinates(u32 firstQuad, u32 endQuad);

    CAtlasTexture* texture = nullptr;
    SMaterial material;
    CMeshBuffer* meshBuffer;
};

class GAtlasParticlesNode : public BaseNode, public IUpdatable {
public:
    static constexpr u32 NODE_INTERVAL = 30;
    static constexpr u32 START_EMISSION_MS = 500;

    GAtlasParticlesNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GAtlasParticlesNode() override;

    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    void setConfigurationFilename(const core::stringc& name);
    const core::stringc& getConfigurationFilename() const { return configurationFilename; }
    void setEnabled(bool value) { enabled = value; }
    bool isEnabled() const { return enabled; }
    void setAtlasTexture(CAtlasTexture* texture) { quads.setAtlasTexture(texture); }
    CAtlasTexture* getAtlasTexture() const { return quads.getAtlasTexture(); }
    const GParticleQuads& getQuads() const { return quads; }

    // Reads the kind's document from wherever the reader stands.
    virtual void readConfiguration(XmlReader* reader) = 0;
    virtual void emitParticles(u32 elapsedMs) = 0;
    virtual void updateParticles(f32 seconds) = 0;

protected:
    // What the log calls the configuration file.
    virtual const char* configurationWhat() const = 0;
    virtual u32 livingParticles() const = 0;
    virtual void clearParticles() = 0;
    virtual void writeQuads() = 0;

    // Emissions due after elapsedMs more at perSecond a second: the time
    // they take leaves the count, whatever is left over waits. Without a
    // rate nothing accumulates (the count would only run towards its limit).
    s32 takeEmissions(s32 perSecond, u32 elapsedMs);
    // Copies the file's name, the material and the texture of another.
    void copyParticleNode(const GAtlasParticlesNode& other);

    core::stringc configurationFilename;
    GParticleQuads quads;
    bool enabled = true;
    s32 accumulated = 0;
};

// The common step of every particle: ages it by seconds and removes it (the
// last one takes its place) once its age reaches 1 or is NaN; the living
// move and turn, then follow(particle) does the rest of the kind's step.
template <class Particle, class Follow>
void advanceParticles(core::array<Particle>& particles, f32 seconds, Follow follow)
{
    for (u32 i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += p.ageRate * seconds;
        if (!(p.age < 1.f)) {
            p = particles.getLast();
            particles.set_used(particles.size() - 1);
            continue;
        }
        p.x += p.velocityX * seconds;
        p.y += p.velocityY * seconds;
        p.rotation += p.angularVelocity * seconds;
        follow(p);
        ++i;
    }
}

} // namespace game

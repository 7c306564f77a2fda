#pragma once
// ParticleSystemNode: the node that shows particles. It owns a pool of 500
// particle records, its own instance of a named emitter that fills the
// pool, and a mesh buffer with one textured, coloured quad per particle.
// Every 30 ms (its updatable face, on the timer manager of its scene) it
// ages, moves, turns, recolours and rescales its particles, drops the dead
// ones (the last record moves into the gap) and rewrites the quads; its
// render item then draws the whole buffer in one call, with the picture of
// its atlas texture tinted by the node's absolute colour.
//
// Particles live in the node's own coordinates (they follow the node) or,
// with "Global", in scene coordinates: the emitter then emits at the node's
// absolute position and the particles stay where they were born.
//
// The emitter comes from the content cache by name ("EmitterName"; only
// emitters that a particle collection published): the node runs a copy of
// it, started on the scene's timer manager at the first render after the
// emitter is enabled. At that start a node with PregenTime left runs
// emitter and node in steps of 200 ms until that time has passed (at most
// MAX_PREGEN_TIME); copying a node arms it, loading one from a file does
// not, so the copies that the content cache hands out of a scene
// pre-generate and the scene as read does not. Disabling the node freezes
// its particles (they are still drawn); disabling the emitter stops new
// ones while the others live out their lives. Without an atlas texture that
// has a device texture the node neither updates nor draws.
//
// Class name "ParticleSystemNode", type id 17. Properties (after BaseNode's):
// "EmitterName", "AtlasTexture" (persisted as "ParticleTexture"),
// "Enabled", "EmitterEnabled", "PregenTime" (ms), "Global".
//
// Ownership: the node holds its atlas texture, its emitter instance and its
// mesh buffer (one reference each); the emitter's target is the node's
// pool, cleared whenever the node lets an emitter go. Main thread only.

#include "engine/core/TimerManager.h"
#include "engine/resources/ParticleEmitters.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/SMaterial.h"

namespace engine {

class CAtlasTexture;
class CMeshBuffer;

class ParticleSystemNode : public NodeClass<ParticleSystemNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = ENT_PARTICLE_SYSTEM_NODE;
    static constexpr char CLASS_NAME[] = "ParticleSystemNode";
    static constexpr u32 CAPACITY = 500;
    // The longest pre-generation a node runs, in ms: what lies further back
    // no longer shows in particles that live a few seconds.
    static constexpr s32 MAX_PREGEN_TIME = 60000;

    ParticleSystemNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~ParticleSystemNode() override;

    // Renders the children, joins the scene's timer manager when enabled,
    // starts the emitter (pre-generating) when it is enabled and idle, and
    // adds the node's item while particles live and the texture exists.
    void render(RenderList& renderList) override;
    // Flushes the quad batch, then draws the mesh buffer with the node's
    // material: in scene coordinates when global, else through the node's
    // absolute transform (its depth left out).
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    // The particle part of a ParticleSystemNode source: a new instance of
    // its emitter, its material, texture, switches, pre-generation and
    // "Global"; not its particles.
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;

    // Ages, moves and redraws the particles; false (leaving the timer
    // manager until the next render) when none lives or there is no texture.
    bool update(u32 elapsedMs) override;

    // Lets the current emitter go and runs a copy of the cached emitter of
    // that name ("pemt"), not started yet; none when nothing of that name
    // is cached.
    void setEmitterName(const core::stringc& name);
    // The emitter's name; empty without an emitter.
    core::stringc getEmitterName() const;
    // Keeps the frame (null: none) and sets its UVs on the quads built.
    void setTexture(CAtlasTexture* texture);
    CAtlasTexture* getTexture() const { return texture.get(); }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    void setEmitterEnabled(bool enabled);
    bool isEmitterEnabled() const { return emitterEnabled; }
    // Sets the time to pre-generate and arms it.
    void setPregenTime(s32 ms);
    s32 getPregenTime() const { return pregenTime; }
    s32 getPregenLeft() const { return pregenLeft; }
    void setGlobal(bool value) { global = value; }
    bool isGlobal() const { return global; }

    BaseEmitter* getEmitter() const { return emitter.get(); }
    const ParticleArray& getParticles() const { return particles; }
    const CMeshBuffer* getMeshBuffer() const { return meshBuffer.get(); }
    const SMaterial& getMaterial() const { return material; }

    static const PropertyTable& getClassPropertyTable();

private:
    // Stops the emitter, clears its target and lets it go.
    void releaseEmitter();
    // Runs a new instance of prototype on this node's pool.
    void runInstanceOf(BaseEmitter* prototype);
    void pregenerate();
    // The device texture's frame size in pixels; false when there is none.
    bool getFrameSize(core::vector2df& size) const;
    void moveParticles(u32 elapsedMs);
    // Grows the buffer to hold the quads of count particles (never shrinks).
    void makeRoomForQuads(u32 count);
    void setQuadTextureCoordinates(u32 firstQuad, u32 endQuad);
    void writeQuads(const core::vector2df& frameSize);

    RefPtr<CAtlasTexture> texture;
    SMaterial material;
    RefPtr<BaseEmitter> emitter;
    bool enabled = true;
    bool emitterEnabled = true;
    s32 pregenTime = 0;
    s32 pregenLeft = 0;
    bool global = false;
    ParticleArray particles;
    RefPtr<CMeshBuffer> meshBuffer;
};

} // namespace engine

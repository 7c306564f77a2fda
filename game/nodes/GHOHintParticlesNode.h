#pragma once
// GHOHintParticlesNode: rings of sparkles around the node's origin. Several
// bursts a second, each a ring of particles evenly spaced from a random
// phase on an ellipse, flying straight out while their turning speed, size
// and opacity follow the timelines of the configuration file. All particles
// are quads of one atlas texture drawn in one call.
//
// The tuning comes from an XML file with root "HintParticle", named by
// ConfigurationFilename and read whenever that is set (also when a scene
// file is loaded); every value is the "Value" attribute of its element:
//   EmitRadiusXRange, EmitRadiusYRange  radii of the start ellipse (pixels)
//   ParticlesDensity                    particles per burst (default 20;20)
//   ParticlesVelRange                   outward speed (pixels per second)
//   ParticlesLifetimeRange              lifetime (ms)
//   PPS                                 bursts per second
//   ParticlesTimeline                   timelines AngularVelocity (degrees
//                                       per second), Scale, ColorA (0 to 1)
// Ranges default to 0;0 and PPS to 0: a node whose file gives no PPS emits
// nothing. A particle whose lifetime is drawn 0 or less is dead at once.
// A file that does not open (logged) leaves the settings; either way the
// particles are cleared.
//
// The node starts at its first render with Enabled set and an atlas
// texture: 500 ms of bursts at once, then every 30 ms on the owning scene's
// timer manager. With Enabled off the particles live out their lives and
// the node detaches when the last one dies; set again, it restarts at the
// next render. Pool: 4096 particles, reserved at construction.
//
// Properties (after BaseNode's): "ConfigurationFilename" (saved when not
// empty), "Enabled" (true, saved when false), "AtlasTexture" (saved when
// set). Class name "GHOHintParticlesNode".

#include "game/nodes/GParticleParts.h"
#include "game/ui/GameClassIds.h"

namespace game {

class GHOHintParticlesNode : public NodeClass<GHOHintParticlesNode, GAtlasParticlesNode> {
public:
    static constexpr u32 TYPE_ID = GCI_HINT_PARTICLES_NODE;
    static constexpr char CLASS_NAME[] = "GHOHintParticlesNode";
    static constexpr u32 POOL_SIZE = 4096;

    struct Particle {
        f32 age;
        f32 ageRate;
        f32 x, y;
        f32 velocityX, velocityY;
        f32 rotation;
        f32 angularVelocity;
        s32 angularVelocityKey;
        f32 scale;
        s32 scaleKey;
        f32 opacity;
        s32 colorAKey;
    };

    GHOHintParticlesNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;

    // The settings, as a file gives them.
    core::vector2df emitRadiusXRange;
    core::vector2df emitRadiusYRange;
    core::vector2df particlesDensity{20.f, 20.f};
    core::vector2df particlesVelRange;
    core::vector2df particlesLifetimeRange;
    s32 pps = 0;
    Timeline angularVelocityKeys;
    Timeline scaleKeys;
    Timeline colorAKeys;

    u32 getParticleCount() const { return particles.size(); }
    const Particle& getParticle(u32 index) const { return particles[index]; }
    // Reads a "HintParticle" document from wherever the reader stands.
    void readConfiguration(XmlReader* reader) override;
    void emitParticles(u32 elapsedMs) override;
    void updateParticles(f32 seconds) override;

private:
    const char* configurationWhat() const override;
    u32 livingParticles() const override { return particles.size(); }
    void clearParticles() override { particles.set_used(0); }
    void writeQuads() override;

    core::array<Particle> particles;
};

} // namespace game

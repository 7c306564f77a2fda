#pragma once
// GWeatherParticlesNode: weather, a steady stream of textured quads that
// start along the top of the screen and fly towards a far centre point,
// each image turned along its flight and swaying across it on a cosine
// wave, its width, height and opacity on the timelines of the file. The
// running level makes one for rain at depth 5000 and switches Enabled while
// it rains; it sorts by that depth but draws in the plane.
//
// The tuning comes from an XML file with root "WeatherParticle", named by
// ConfigurationFilename ("Value" attributes, as the hint particle files):
//   EmitRectangleXSize        range of the start x (default -20;1044)
//   EmitRectangleYSize        its first number bounds the start y, which
//                             starts at -20 (default -20;600)
//   CenterPoint               where every particle flies (default 512;2000)
//   ParticleVelRange          speed, pixels per second (default 200;250)
//   ParticleAccRange          kept and copied; no part of the motion
//   ParticleAngularVelocityRange  turning speed, degrees per second
//   ParticleNormalDeltaRange  sway amplitude, pixels
//   ParticleNormalDeltaPeriodRange  sway period, ms (below 1: no sway)
//   ParticleLifetimeRange     lifetime, ms
//   PPS                       particles per second
//   ParticleTimeline          timelines ScaleX, ScaleY (of the frame's
//                             width and height), ColorA (0 to 1)
// PPS and ParticleLifetimeRange are 0 until a file gives them, which draws
// nothing. A particle whose lifetime is drawn 0 or less is dead at once.
//
// Start, lifecycle and properties as GHOHintParticlesNode's (same keys and
// defaults); pool 2048 particles. Class name "GWeatherParticlesNode".

#include "game/nodes/GParticleParts.h"
#include "game/ui/GameClassIds.h"

namespace game {

class GWeatherParticlesNode : public NodeClass<GWeatherParticlesNode, GAtlasParticlesNode> {
public:
    static constexpr u32 TYPE_ID = GCI_WEATHER_PARTICLES_NODE;
    static constexpr char CLASS_NAME[] = "GWeatherParticlesNode";
    static constexpr u32 POOL_SIZE = 2048;

    struct Particle {
        f32 age;
        f32 ageRate;
        f32 x, y;
        f32 velocityX, velocityY;
        f32 swayX, swayY;
        f32 swayAmplitude;
        s32 swayPhase;
        s32 swayPeriod;
        f32 rotation;
        f32 angularVelocity;
        f32 scaleX;
        f32 scaleY;
        s32 scaleXKey;
        s32 scaleYKey;
        f32 opacity;
        s32 colorAKey;
    };

    GWeatherParticlesNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    // Draws in the plane, whatever depth the node sorts by.
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;

    // The settings, as a file gives them.
    core::vector2df emitRectangleXSize{-20.f, 1044.f};
    core::vector2df emitRectangleYSize{-20.f, 600.f};
    core::vector2df centerPoint{512.f, 2000.f};
    core::vector2df particleVelRange{200.f, 250.f};
    core::vector2df particleAccRange;
    core::vector2df particleAngularVelocityRange;
    core::vector2df particleNormalDeltaRange;
    core::vector2df particleNormalDeltaPeriodRange;
    core::vector2df particleLifetimeRange;
    s32 pps = 0;
    Timeline scaleXKeys;
    Timeline scaleYKeys;
    Timeline colorAKeys;

    u32 getParticleCount() const { return particles.size(); }
    const Particle& getParticle(u32 index) const { return particles[index]; }
    // Reads a "WeatherParticle" document from wherever the reader stands.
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

// Scene switch with a transition: frame times while a new scene comes in.
//
// Two scenes of the same make-up (1,500 sprites of one atlas, 30 buttons
// styled by a template with a face and a text, 20 texts) stand in scene
// files; the device (OpenGL, 1024 x 768 window, no vertical sync) draws
// them through a scene manager. One iteration is one switch: the current
// scene opens the other with navigateToFile at the start of a frame, both
// play a 300 ms fade (key frames on the tint of all their content), and the
// frames are timed from that one until the change has completed and five
// more. Every frame is one update event of 16 ms of game time through the
// device's receivers, then the render pass and the present; frame times
// are wall time. Between iterations the player goes back (not timed).
//
// From the cache: the new scene is a copy of the content manager's cached
// scene (the usual case: the game loads its scenes during its loading
// screen). From the file: the scene is taken out of the cache first, so
// the frame also reads and parses its file (its atlas frames stay cached).
// Reported per switch: the frames, their median and the slowest, and the
// number of frames over twice the median.
//
// Needs an X display (Mesa's software renderer under Xvfb); without one the
// program says so and exits successfully.

#include "engine/core/DeviceEvents.h"
#include "engine/core/FileObjects.h"
#include "engine/device/EngineDevice.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/IVideoDriver.h"
#include "engine/core/VirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int SpriteCount = 1500;
constexpr int ButtonCount = 30;
constexpr int TextCount = 20;
constexpr u32 FrameMs = 16;
constexpr u32 FadeMs = 300;

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A picture written as a PNG file through the engine's image writer.
void writePicture(const std::filesystem::path& path, u32 width, u32 height, u32 (*colour)(u32, u32))
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(width, height)));
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            image->setPixel(x, y, video::SColor(colour(x, y)));
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"picture.png", 65536));
    getImageLoaderRegistry()->writeImage(image.get(), file.get(), nullptr);
    std::string bytes(size_t(file->getSize()), '\0');
    file->seek(0);
    file->read(&bytes[0], u32(bytes.size()));
    writeFile(path, bytes);
}

std::string fade(const char* state, const char* from, const char* to)
{
    return std::string("<State Name=\"") + state +
           "\"><Animator Type=\"KeyFrame\"><Properties><color Name=\"TintColor\" Value=\"ffffffff\" />"
           "</Properties><KeyFrame t=\"0\" Value0=\"" + from + "\" /><KeyFrame t=\"" + std::to_string(FadeMs) +
           "\" Value0=\"" + to + "\" /></Animator></State>";
}

std::string position(int x, int y)
{
    return "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" + std::to_string(y) + ";0\" />";
}

std::string sceneFile(const char* name, u32 seed)
{
    std::string text = std::string("<?xml version=\"1.0\"?>\n<SceneNode Type=\"SceneNode\">"
                                   "<Uses><AtlasTextureCollection Value=\"atlas.xml\" /></Uses>"
                                   "<Properties><string Name=\"Name\" Value=\"") + name +
                       "\" /><vector3d Name=\"Bounds\" Value=\"1024;768;0\" /></Properties>"
                       "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Content\" />"
                       "</Properties><States>" +
                       fade("NavTo", "00ffffff", "ffffffff") + fade("NavFrom", "ffffffff", "00ffffff") +
                       fade("NavBackTo", "00ffffff", "ffffffff") + fade("NavBackFrom", "ffffffff", "00ffffff") +
                       "</States>\n";
    u32 state = seed;
    const auto next = [&state](u32 range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % range);
    };
    for (int i = 0; i < SpriteCount; ++i) {
        text += "<SceneNode Type=\"SpriteNode\"><Properties>" + position(next(ScreenWidth - 32), next(ScreenHeight - 32)) +
                "<atlasTexture Name=\"AtlasTexture\" Value=\"images/Tile" + std::to_string(next(8)) +
                ".png\" /></Properties></SceneNode>\n";
    }
    for (int i = 0; i < ButtonCount; ++i) {
        text += "<SceneNode Type=\"ButtonNode\"><Properties>" + position(40 + (i % 6) * 160, 80 + (i / 6) * 120) +
                "<vector3d Name=\"Bounds\" Value=\"96;24;0\" /><string Name=\"TemplateName\" Value=\"Button\" />"
                "<stringw Name=\"Text\" Value=\"BUTTON " + std::to_string(i) + "\" /></Properties></SceneNode>\n";
    }
    for (int i = 0; i < TextCount; ++i) {
        text += "<SceneNode Type=\"TextNode\"><Properties>" + position(40, 20 + i * 36) +
                "<vector3d Name=\"Bounds\" Value=\"900;20;0\" /><font Name=\"Font\" Value=\"block.vfnt\" />"
                "<stringw Name=\"Text\" Value=\"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG " + std::to_string(i) +
                "\" /></Properties></SceneNode>\n";
    }
    return text + "</SceneNode></SceneNode>\n";
}

// The content of both scenes in a new folder.
void writeContent(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "scenes");
    writePicture(folder / "scenes/atlas.png", 256, 64, [](u32 x, u32 y) -> u32 {
        if (y < 32)
            return 0xFF000000u | ((x / 32) * 0x1F3F5Fu + 0x203040u) | ((x + y) % 7 == 0 ? 0xFFFFFFu : 0u);
        return x < 96 && y < 56 ? 0xFF3060B0u : 0u;
    });
    std::string atlas = "<?xml version=\"1.0\"?>\n<AtlasTextureCollection><a f=\"atlas.png\"/>\n";
    for (int i = 0; i < 8; ++i)
        atlas += "<t n=\"scenes/images/Tile" + std::to_string(i) + ".png\" i=\"0\" r=\"" + std::to_string(i * 32) + ";0;" +
                 std::to_string(i * 32 + 32) + ";32\"/>\n";
    atlas += "<t n=\"scenes/images/Face.png\" i=\"0\" r=\"0;32;96;56\"/>\n</AtlasTextureCollection>\n";
    writeFile(folder / "scenes/atlas.xml", atlas);
    // A font of solid blocks: looks do not matter here, glyph counts do.
    writePicture(folder / "scenes/block.png", 64, 8, [](u32 x, u32 y) -> u32 {
        return x % 8 < 5 && y < 7 ? 0xFFFFFFFFu : 0u;
    });
    std::string font = "<?xml version=\"1.0\"?>\n<Font Type=\"Bitmap\"><Texture Filename=\"block.png\"/>\n";
    for (char c = 'A'; c <= 'Z'; ++c)
        font += std::string("<c c=\"") + c + "\" i=\"0\" r=\"" + std::to_string((c - 'A') % 8 * 8) + ";0;" +
                std::to_string((c - 'A') % 8 * 8 + 5) + ";7\" b=\"1;1\" a=\"1;0\"/>\n";
    for (char c = '0'; c <= '9'; ++c)
        font += std::string("<c c=\"") + c + "\" i=\"0\" r=\"0;0;5;7\" b=\"1;1\" a=\"1;0\"/>\n";
    font += "<c c=\" \" i=\"0\" r=\"56;0;59;7\" b=\"0;1\"/>\n</Font>\n";
    writeFile(folder / "scenes/block.vfnt", font);
    writeFile(folder / "scenes/Templates.vscn",
              "<?xml version=\"1.0\"?>\n<SceneNode Type=\"TemplateCollectionNode\">"
              "<Uses><AtlasTextureCollection Value=\"atlas.xml\" /></Uses>"
              "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Button\" /></Properties>"
              "<SceneNode Type=\"SpriteNode\"><Properties><string Name=\"Name\" Value=\"Face\" />"
              "<atlasTexture Name=\"AtlasTexture\" Value=\"images/Face.png\" /></Properties></SceneNode>"
              "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\" />"
              "<vector3d Name=\"Position\" Value=\"0;0;1\" /><vector3d Name=\"Bounds\" Value=\"96;24;0\" />"
              "<int Name=\"TextHAlign\" Value=\"2\" /><int Name=\"TextVAlign\" Value=\"2\" />"
              "<font Name=\"Font\" Value=\"block.vfnt\" /></Properties></SceneNode></SceneNode></SceneNode>\n");
    writeFile(folder / "scenes/Menu.vscn", sceneFile("Menu", 1));
    writeFile(folder / "scenes/Options.vscn", sceneFile("Options", 2));
}

struct Stage {
    EngineDevice* device = nullptr;
    IVideoDriver* driver = nullptr;
    RefPtr<CContentManager> content;
    RefPtr<SceneManager> manager;
    RefPtr<TimerManager> ticks;
    IFileArchive* folder = nullptr;
    std::filesystem::path path;
};

Stage& stage()
{
    static Stage s;
    return s;
}

double frame()
{
    Stage& s = stage();
    const auto start = std::chrono::steady_clock::now();
    RefPtr<CEvent> update(new CEventSystemFlowUpdate(FrameMs));
    s.device->dispatchEvent(EEP_SELF_THEN_DOWN, update.get());
    s.driver->beginScene(true, false, video::SColor(0xFF101820), SExposedVideoData(), nullptr);
    s.manager->draw(s.driver, nullptr);
    s.driver->endScene();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Frames until the manager has no change pending, at most a few seconds'.
void settle()
{
    for (int i = 0; i < 200 && stage().manager->getPendingChangeCount() != 0; ++i)
        frame();
    for (int i = 0; i < 5; ++i)
        frame();
}

void switchScenes(benchmark::State& state, bool fromCache)
{
    Stage& s = stage();
    if (!s.device) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    double frames = 0, medians = 0, slowest = 0, spikes = 0, first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!fromCache) {
            ContentId id;
            id.set(s.content.get(), L"scenes/Options.vscn");
            if (IContent* cached = s.content->findCached(ECT_SCENE_NODE, id))
                s.content->removeFromCache(cached);
        }
        state.ResumeTiming();
        std::vector<double> times;
        const auto start = std::chrono::steady_clock::now();
        SceneNode* menu = s.manager->getCurrentScene();
        SceneNode* options = menu->navigateToFile(L"scenes/Options.vscn", false);
        const double loadMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!options) {
            state.SkipWithError("the scene did not load");
            return;
        }
        times.push_back(loadMs + frame());
        while (s.manager->getPendingChangeCount() != 0 && times.size() < 200)
            times.push_back(frame());
        for (int i = 0; i < 5; ++i)
            times.push_back(frame());
        state.PauseTiming();
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        frames += double(times.size());
        medians += median;
        slowest += sorted.back();
        first += times.front();
        spikes += double(std::count_if(times.begin(), times.end(), [median](double t) { return t > 2.0 * median; }));
        options->navigateBack();
        settle();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["frames"] = frames / n;
    state.counters["median_ms"] = medians / n;
    state.counters["first_frame_ms"] = first / n;
    state.counters["slowest_ms"] = slowest / n;
    state.counters["over_2x_median"] = spikes / n;
}

void BM_SceneSwitchFromCache(benchmark::State& state)
{
    switchScenes(state, true);
}

void BM_SceneSwitchFromFile(benchmark::State& state)
{
    switchScenes(state, false);
}

BENCHMARK(BM_SceneSwitchFromCache)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneSwitchFromFile)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

bool setUp()
{
    Stage& s = stage();
    s.path = std::filesystem::temp_directory_path() / ("bench-scene-switch-" + std::to_string(std::rand()));
    writeContent(s.path);
    DeviceCreationParameters params;
    params.driverType = EDT_OPENGL;
    params.width = ScreenWidth;
    params.height = ScreenHeight;
    params.bits = 32;
    params.depthBits = 0;
    params.fullscreen = false;
    s.device = createDevice(params);
    if (!s.device || !s.device->getVideoDriver())
        return false;
    s.driver = s.device->getVideoDriver();
    s.folder = s.device->getFileSystem()->addFileArchive(core::stringw(s.path.wstring().c_str()), nullptr);
    s.content.reset(s.device->createContentManager());
    s.manager.reset(s.device->createSceneManager());
    s.ticks.reset(s.device->createTimerManager());
    s.device->addEventReceiver(s.ticks.get(), 2);
    s.device->addEventReceiver(s.manager.get(), 2);
    s.manager->setTimerManager(s.ticks.get());
    s.manager->setSortRenderItems(true);
    RefPtr<TemplateCollectionNode> templates(s.content->getSceneNode<TemplateCollectionNode>(L"scenes/Templates.vscn"));
    RefPtr<SceneNode> menu(s.content->getSceneNode<SceneNode>(L"scenes/Menu.vscn"));
    // The cached copy of the other scene, as the loading screen leaves it.
    RefPtr<BaseNode> warm(s.content->getSceneNode(L"scenes/Options.vscn"));
    if (!templates || !menu || !warm)
        return false;
    s.manager->setTemplateCollection(templates.get());
    s.manager->setScene(menu.get());
    settle();
    return true;
}

void tearDown()
{
    Stage& s = stage();
    if (s.manager) {
        s.manager->setScene(nullptr);
        frame();
        s.manager->setTemplateCollection(nullptr);
        s.manager->setTimerManager(nullptr);
        s.device->removeEventReceiver(s.manager.get());
        s.device->removeEventReceiver(s.ticks.get());
    }
    s.manager.reset();
    s.ticks.reset();
    if (s.content)
        s.content->clearCache();
    s.content.reset();
    if (s.folder) {
        s.device->getFileSystem()->removeFileArchive(s.folder);
        s.folder->drop();
    }
    if (s.device)
        s.device->drop();
    std::error_code ignored;
    std::filesystem::remove_all(s.path, ignored);
}

} // namespace

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_scene_switch: skipped: needs an X display\n");
        return 0;
    }
#endif
    benchmark::Initialize(&argc, argv);
    if (!setUp()) {
        std::printf("bench_scene_switch: no OpenGL window or content could be made\n");
        tearDown();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    tearDown();
    benchmark::Shutdown();
    return 0;
}

// The select grid: the cells it builds over its Bounds, the lines its owner
// gives it instead, what it draws of fill and lines, and the cell sizes it
// refuses.

#include "game/nodes/GSelectGridNode.h"

#include "engine/scene/SceneTestSupport.h"
#include "engine/video/RecordingVideoDriver.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace game;
using namespace enginetest;

namespace {

// Tests the select grid through its line vertices and through the draws it makes on a recording
// driver. The helper owns a node of 100 by 100 with its driver; a test sets properties, calls
// drawOnce to render and draw, then reads the vertices or the recorded draws. Vertices come in
// pairs, one pair to a line, with the vertical lines ahead of the horizontal ones. Lines handed
// over by an owner take the place of the computed ones, and refused cell sizes are seen in the
// captured log and in the unchanged cells.
struct Grid {
    Grid() : node(new GSelectGridNode(ContentId(), nullptr, nullptr))
    {
        node->setBounds(point3(100.f, 100.f));
        node->setPosition(point3(10.f, 20.f, 7.f));
    }
    // Renders and draws what was queued; the draws recorded.
    void drawOnce()
    {
        RenderList items;
        node->render(items);
        // Kept apart from the draws, because one queued item can make two of them, fill and lines.
        queued = items.size();
        // Emptied so that a second call, as in the test of the owner's lines, shows its own draws
        // and not the earlier ones too.
        driver.draws.clear();
        for (u32 i = 0; i < items.size(); ++i)
            items[i].node->draw(&driver, nullptr);
    }
    // x of the vertical lines and y of the horizontal ones, in order.
    std::vector<f32> lineOffsets() const
    {
        std::vector<f32> offsets;
        const core::array<S2DVertex>& v = node->getLineVertices();
        // Steps by whole pairs; the i + 1 test also covers an empty array. Ends that share their x
        // make a vertical line, which gives its x; otherwise the line gives its y.
        for (u32 i = 0; i + 1 < v.size(); i += 2)
            offsets.push_back(v[i].position.X == v[i + 1].position.X ? v[i].position.X : v[i].position.Y);
        return offsets;
    }

    RefPtr<GSelectGridNode> node;
    RecordingVideoDriver driver;
    u32 queued = 0;
};

} // namespace

TEST(GSelectGridNode, BuildsLinesAtEveryCellOverItsBounds)
{
    // Lines stand at multiples of the cell size up to and including the edge: 100 in cells of 40
    // gives 0, 40, 80, while 80 gives 0, 40, 80 with the last on the edge. A cell larger than the
    // side leaves the line at 0. A negative width gives no vertical lines, yet the height of 50 in
    // cells of 25 still gives its three horizontal ones.
    const struct {
        f32 w, h, cellX, cellY;
        std::vector<f32> offsets;
    } cases[] = {
        {100.f, 100.f, 40.f, 40.f, {0.f, 40.f, 80.f, 0.f, 40.f, 80.f}},
        {80.f, 40.f, 40.f, 20.f, {0.f, 40.f, 80.f, 0.f, 20.f, 40.f}},
        {30.f, 10.f, 40.f, 40.f, {0.f, 0.f}},
        {-5.f, 50.f, 25.f, 25.f, {0.f, 25.f, 50.f}},
    };
    for (const auto& c : cases) {
        Grid grid;
        grid.node->setBounds(point3(c.w, c.h));
        grid.node->setCellSize(core::vector2df(c.cellX, c.cellY));
        grid.node->setGridColor(video::SColor(0xFF00FF00));
        grid.drawOnce();
        EXPECT_EQ(grid.lineOffsets(), c.offsets) << c.w << " x " << c.h << " in cells of " << c.cellX << ";" << c.cellY;
    }
    Grid grid;
    grid.node->setGridColor(video::SColor(0xFF00FF00));
    grid.drawOnce();
    const core::array<S2DVertex>& v = grid.node->getLineVertices();
    // Three vertical and three horizontal lines at two vertices each.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].position, point3(0.f, 0.f));
    EXPECT_EQ(v[1].position, point3(0.f, 100.f)) << "a vertical line runs the whole height";
    // The line ends at the bounds, x 100, and not at the last cell line, x 80.
    EXPECT_EQ(v[11].position, point3(100.f, 80.f)) << "a horizontal one the whole width";
    EXPECT_EQ(v[5].color, video::SColor(0xFF00FF00));

    // Under a parent, whose render brings the children's transforms up to
    // date first; and again when the Bounds change.
    RefPtr<BaseNode> parent(new BaseNode(ContentId(), nullptr, nullptr));
    parent->addChild(grid.node.get());
    RenderList items;
    parent->render(items);
    EXPECT_EQ(grid.node->getLineVertices().size(), 12u);
    // A side of 40 holds lines at 0 and 40, so two each way: four lines, eight vertices.
    grid.node->setBounds(point3(40.f, 40.f));
    parent->updateAbsoluteTransform();
    parent->render(items);
    EXPECT_EQ(grid.node->getLineVertices().size(), 8u) << "rebuilt for the new Bounds";
}

TEST(GSelectGridNode, DrawsItsTintedFillAndItsLinesInTheGridColour)
{
    Grid grid;
    grid.node->setFillColor(video::SColor(0xFF204060));
    grid.node->setGridColor(video::SColor(0xFFFFFFFF));
    // A half-transparent tint tells the two draws apart: it halves the alpha of the fill, and the
    // lines must still come out opaque.
    grid.node->setTintColor(video::SColor(0x80FFFFFF));
    grid.drawOnce();
    ASSERT_EQ(grid.queued, 1u);
    ASSERT_EQ(grid.driver.draws.size(), 2u);
    const RecordedDraw& fill = grid.driver.draws[0];
    EXPECT_EQ(fill.primitiveType, EPT_TRIANGLE_FAN);
    EXPECT_EQ(fill.primitiveCount, 2u);
    ASSERT_EQ(fill.vertices.size(), 4u);
    EXPECT_EQ(fill.vertices[2].position, point3(100.f, 100.f));
    EXPECT_EQ(fill.vertices[0].color, video::SColor(0x80204060)) << "the fill times the tint";
    EXPECT_EQ(fill.material.materialType, u32(EMT_TRANSPARENT_VERTEX_ALPHA));
    const RecordedDraw& lines = grid.driver.draws[1];
    EXPECT_EQ(lines.primitiveType, EPT_LINES);
    // Twelve vertices taken two by two make six lines. They are already in drawing order, which is
    // why no index list goes with them.
    EXPECT_EQ(lines.primitiveCount, 6u);
    EXPECT_EQ(lines.vertexCount, 12u);
    EXPECT_EQ(lines.indexPointer, nullptr);
    ASSERT_EQ(lines.vertices.size(), 12u);
    EXPECT_EQ(lines.vertices[3].color, video::SColor(0xFFFFFFFF)) << "the tint does not reach the lines";

    // The switched-off colours keep white in their other channels, so it is the alpha of 0 that
    // suppresses a draw and not a colour of 0 as a whole. The last row turns off both.
    const struct {
        u32 fill, grid;
        std::vector<EPrimitiveType> drawn;
    } cases[] = {
        {0x00FFFFFF, 0xFFFFFFFF, {EPT_LINES}},
        {0xFFFFFFFF, 0x00FFFFFF, {EPT_TRIANGLE_FAN}},
        {0x00FFFFFF, 0x00FFFFFF, {}},
    };
    for (const auto& c : cases) {
        Grid tinted;
        tinted.node->setFillColor(video::SColor(c.fill));
        tinted.node->setGridColor(video::SColor(c.grid));
        tinted.drawOnce();
        // Comparing the list of types checks the number of draws and their order in one go.
        std::vector<EPrimitiveType> drawn;
        for (const RecordedDraw& d : tinted.driver.draws)
            drawn.push_back(d.primitiveType);
        EXPECT_EQ(drawn, c.drawn) << std::hex << c.fill << " / " << c.grid;
    }
}

TEST(GSelectGridNode, KeepsTheLinesItsOwnerGivesIt)
{
    Grid grid;
    grid.node->setGridColor(video::SColor(0xFF0000FF));
    // Builds the default twelve vertices first, so that setCells has to replace a finished grid
    // and not merely fill an empty one.
    grid.drawOnce();
    core::array<S2DVertex> cells;
    // One line from x 5 to x 55 at y 5, which matches no line of the default grid.
    cells.push_back(S2DVertex(5.f, 5.f, 0.f, video::SColor(0xFFFF0000), 0.f, 0.f));
    cells.push_back(S2DVertex(55.f, 5.f, 0.f, video::SColor(0xFFFF0000), 0.f, 0.f));
    grid.node->setCells(cells);
    EXPECT_TRUE(grid.node->hasExplicitLines());
    // Either change would alter a computed grid: 400 in cells of 10 gives 41 lines each way, 164
    // vertices. The two given ones must remain.
    grid.node->setBounds(point3(400.f, 400.f));
    grid.node->setCellSize(core::vector2df(10.f, 10.f));
    grid.drawOnce();
    ASSERT_EQ(grid.node->getLineVertices().size(), 2u) << "the default grid is never built again";
    EXPECT_EQ(grid.node->getLineVertices()[1].position, point3(55.f, 5.f));
    ASSERT_EQ(grid.driver.draws.size(), 1u);
    EXPECT_EQ(grid.driver.draws[0].primitiveCount, 1u);
}

TEST(GSelectGridNode, RefusesCellSizesThatAreNotPositiveNumbers)
{
    // Zero, negative, not a number and infinite. In the last three the other component is a valid
    // 40, so one bad component is enough to refuse the pair.
    for (const core::vector2df& size : {core::vector2df(0.f, 0.f), core::vector2df(-5.f, 40.f),
                                        core::vector2df(40.f, std::nanf("")), core::vector2df(INFINITY, 40.f)}) {
        // A new capture for each size, so that the message from an earlier size cannot satisfy the
        // check for a later one.
        LogCapture log;
        Grid grid;
        grid.node->setCellSize(size);
        EXPECT_EQ(grid.node->getCellSize(), core::vector2df(40.f, 40.f)) << size.X << ";" << size.Y;
        grid.drawOnce();
        EXPECT_EQ(grid.node->getLineVertices().size(), 12u) << "the grid keeps its cells";
        EXPECT_TRUE(log.contains("CellSize is not two positive numbers")) << size.X << ";" << size.Y;
    }
    // A file's cell of nothing, and cells too small to draw.
    SceneFiles files;
    // The loader needs this registration to create a node from the Type name in the file below.
    engineFactory().registerNodeClass(
        L"GSelectGridNode", [](const ContentId& id) -> BaseNode* { return new GSelectGridNode(id, nullptr, nullptr); });
    files.add("grid.vscn", "<?xml version=\"1.0\"?>\n<SceneNode Type=\"GSelectGridNode\"><Properties>"
                           "<vector2d Name=\"CellSize\" Value=\"0;0\" /></Properties></SceneNode>");
    // One capture spans both the load and the tiny grid, and each is expected to leave its own
    // message.
    LogCapture log;
    RefPtr<BaseNode> loaded(files.load("grid.vscn"));
    // Guards the cast below, which does no check of its own.
    ASSERT_TRUE(loaded && loaded->isKindOf(GCI_SELECT_GRID_NODE));
    EXPECT_EQ(static_cast<GSelectGridNode*>(loaded.get())->getCellSize(), core::vector2df(40.f, 40.f));
    Grid tiny;
    // Positive and finite, but 100 / 0.0001 would mean a million lines each way. The grid builds
    // none and logs it instead.
    tiny.node->setCellSize(core::vector2df(0.0001f, 0.0001f));
    tiny.drawOnce();
    EXPECT_EQ(tiny.node->getLineVertices().size(), 0u);
    EXPECT_TRUE(log.contains("CellSize is not two positive numbers"));
    EXPECT_TRUE(log.contains("its cells are too small for its Bounds"));
}

TEST(GSelectGridNode, CellSizeIsWrittenEvenAtItsStartingValue)
{
    RefPtr<GSelectGridNode> grid(new GSelectGridNode(ContentId(), nullptr, nullptr));
    const std::string text = asciiOf(sceneText(grid.get()));
    // The closing quote is left out, so the check does not depend on how the decimals of 40 are
    // written.
    EXPECT_NE(text.find("Name=\"CellSize\" Value=\"40"), std::string::npos) << text;
    // Covers the fill and grid colours together, since both names would contain this word.
    EXPECT_EQ(text.find("Color"), std::string::npos) << text;
}

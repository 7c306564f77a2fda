// Scene files through the content manager and the scene processor:
// reading, writing, round trips, includes and damaged files.

#include "engine/scene/BaseNode.h"

#include "engine/scene/KeyFrame.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace engine;
using namespace enginetest;

namespace {

// Opened in binary so that the UTF-16 fixture's bytes and the line ends arrive unchanged. A file
// that can't be opened gives an empty string here, not an error, so the failure first shows when
// the caller loads the text.
std::string readFixture(const char* name)
{
    std::ifstream in(std::string(ENGINE_TEST_DATA_DIR) + "/scene/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Puts the name's Properties before the inner text, so a node made here has its values read before
// its children. The arguments are pasted in without escaping: a name must not hold a quote, an
// ampersand or an angle bracket. Calls nest, as in node("BaseNode", "Panel", node("BaseNode",
// "PanelChild")).
std::string node(const std::string& type, const std::string& name, const std::string& inner = "")
{
    return "<SceneNode Type=\"" + type + "\"><Properties><string Name=\"Name\" Value=\"" + name +
           "\" /></Properties>" + inner + "</SceneNode>";
}

// Looks at direct children only, in index order, so a comparison checks number, order and names at
// once. A child without a name adds an empty string and isn't left out.
std::vector<std::string> childNames(const BaseNode& parent)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < parent.getChildCount(); ++i)
        names.push_back(parent.getChild(i)->getName().getString().c_str());
    return names;
}

// A node that keeps every collection its values were read from, and reads
// the scene file an "Include" value names while it sets its values.
// Registered as "KeepingNode".
class KeepingNode : public BaseNode {
public:
    using BaseNode::BaseNode;

    // The nested load runs between receiving the values and handing them to BaseNode. If the
    // loader filled this same collection again for the included file, BaseNode would read that
    // file's values and this node would get the wrong name.
    void loadProperties(Properties* properties) override
    {
        // Takes a reference of its own, so the collection outlives the load and the test can look
        // into it afterwards.
        kept().push_back(RefPtr<Properties>::share(properties));
        // Held as a string of its own, so the file name doesn't depend on the collection while
        // another file is being read.
        const core::stringc include = properties->getString("Include");
        // Nodes without an Include value, such as First and Second in the test, skip the nested
        // load. So does every node while no test has set files.
        if (!include.empty() && files) {
            // The included tree lives only to the end of this block; its root's name is all that
            // is kept of it.
            RefPtr<BaseNode> included(files->load(include.c_str()));
            if (included)
                includedNames().push_back(included->getName().getString().c_str());
        }
        BaseNode::loadProperties(properties);
    }
    // Returned by reference, so the name has to be a static that outlives the call.
    const core::stringc& getClassName() const override
    {
        static const core::stringc name("KeepingNode");
        return name;
    }

    // One list for all nodes of the class, filled in the order in which their values are read. It
    // lives as long as the process, so the test that fills it must also empty it.
    static std::vector<RefPtr<Properties>>& kept()
    {
        static std::vector<RefPtr<Properties>> collections;
        return collections;
    }
    static void registerClass()
    {
        // The node is made without a parent. It still has to turn up among its parent's children
        // after a load, which the test checks by name.
        engineFactory().registerNodeClass(L"KeepingNode", [](const ContentId& id) -> BaseNode* {
            return new KeepingNode(id, nullptr, nullptr);
        });
    }

    static std::vector<std::string>& includedNames()
    {
        static std::vector<std::string> names;
        return names;
    }

    // Not owned. It points at a test's local SceneFiles, so it may be set only while that object
    // lives and must be null again before the test returns.
    static SceneFiles* files;
};

SceneFiles* KeepingNode::files = nullptr;

} // namespace

// Builds a tree, saves it, loads it and compares the text written from both trees. The tree has
// two children under the root and one grandchild, and sets values of many kinds so that each has
// to survive the trip.
TEST(SceneFile, ASavedTreeLoadsBackTheSame)
{
    // The loader makes nodes by their registered class name, so the class must be known before the
    // load or child A could not come back as what it was.
    RecordingNode::registerClass();
    SceneFiles files;
    RefPtr<BaseNode> root(new BaseNode(noContent(), nullptr, nullptr));
    root->setName(NameId("Root"));
    root->setPosition(point3(1.5f, -2.f, 3.f));
    root->setRotation(point3(0.f, 0.f, 45.f));
    root->setDefaultState(NameId("Idle"));
    // One state with an animator in each place: one at the start, one that runs over time with two
    // keys, and one at the end, besides a next state. A place forgotten by the writer or the
    // reader breaks the comparison of texts.
    addState(root.get(), "<State Name=\"Idle\" NextState=\"Wait\">"
                         "<StartAnimator Type=\"SetProps\" Name=\"Reset\"><bool Name=\"Visible\" Value=\"true\" />"
                         "</StartAnimator>"
                         "<Animator Type=\"KeyFrame\" Name=\"Pulse\" Period=\"30\"><Properties>"
                         "<color Name=\"TintColor\" Value=\"ffffffff\" /></Properties>"
                         "<KeyFrame t=\"0\" Value0=\"ffffffff\" /><KeyFrame t=\"250\" g=\"0\" i=\"18\" "
                         "Value0=\"80ffffff\" /></Animator>"
                         "<EndAnimator Type=\"SetStates\"><State Name=\"Wait\" Children=\"A;B\" /></EndAnimator>"
                         "</State>");
    addState(root.get(), "<State Name=\"Wait\"></State>");
    RefPtr<BaseNode> a(new RecordingNode(noContent(), root.get(), nullptr));
    a->setName(NameId("A"));
    a->setChildrenClipped(true);
    a->setBounds(point3(20.f, 30.f, 0.f));
    RefPtr<BaseNode> b(new BaseNode(noContent(), root.get(), nullptr));
    b->setName(NameId("B"));
    b->setTintColor(video::SColor(0x40102030));
    b->setPivotPoint(core::vector2df(0.25f, 0.75f));
    // Unnamed and below B, so the tree is two levels deep. Its flags are set to false because a
    // node of default values would write nothing to check.
    RefPtr<BaseNode> c(new BaseNode(noContent(), b.get(), nullptr));
    c->setCanBeHit(false);
    c->setVisible(false);

    ASSERT_TRUE(files.save(root.get(), "scenes/round.vscn"));
    RefPtr<BaseNode> loaded(files.load("scenes/round.vscn"));
    ASSERT_TRUE(loaded);
    // A value lost while reading makes these texts differ, but one the writer leaves out is
    // missing from both. That is why single values of the loaded tree are checked directly further
    // down.
    EXPECT_EQ(sceneText(loaded.get()), sceneText(root.get())) << "writing the loaded tree gives the same text";
    EXPECT_EQ(files.file("scenes/round.vscn"), sceneText(root.get())) << "the processor writes header and tree";
    EXPECT_EQ(childNames(*loaded), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(loaded->getChild(0)->getClassName(), core::stringc("RecordingNode")) << "each node's own class";
    EXPECT_EQ(loaded->getChild(1)->getChild(0)->isVisible(), false);
    Animator* idle = loaded->getStateAnimator(NameId("Idle"));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->getNextState(), NameId("Wait"));
    EXPECT_EQ(idle->findAnimator(NameId("Pulse"))->getPeriod(), 30u);
    EXPECT_EQ(loaded->getDefaultState(), NameId("Idle"));

    RefPtr<BaseNode> plain(new BaseNode(noContent(), nullptr, nullptr));
    // Narrowed so that the written text can be searched with plain string literals.
    const std::string text = asciiOf(sceneText(plain.get()));
    EXPECT_EQ(text.find("<Properties>"), std::string::npos) << "a node of default values writes no Properties";
    EXPECT_EQ(text.find("<States>"), std::string::npos) << "and without states no States";
}

// The same scene is read from two encodings. Equal texts alone would also pass if both were read
// wrongly in the same way, so the values themselves are then checked on the UTF-8 tree.
TEST(SceneFile, AHandWrittenUtf8FileLoadsLikeItsUtf16Form)
{
    SceneFiles files;
    files.add("hand8.vscn", readFixture("hand_utf8.vscn"));
    files.add("hand16.vscn", readFixture("hand_utf16.vscn"));
    RefPtr<BaseNode> utf8(files.load("hand8.vscn"));
    RefPtr<BaseNode> utf16(files.load("hand16.vscn"));
    ASSERT_TRUE(utf8 && utf16);
    EXPECT_EQ(sceneText(utf8.get()), sceneText(utf16.get()));
    // In UTF-8 this letter is the two bytes C3 A9. A reader that took bytes for characters would
    // give a name of five characters, not four.
    EXPECT_EQ(utf8->getName(), NameId("Caf\xe9")) << "the accented name, narrowed as Latin-1";
    EXPECT_EQ(utf8->getBounds(), point3(640.f, 480.f, 0.f)) << "any character separates numbers";
    EXPECT_EQ(utf8->getDefaultState(), NameId("Open"));
    EXPECT_EQ(childNames(*utf8), (std::vector<std::string>{"Title", "Ok", "Clip"}))
        << "an unregistered ClassOverride falls back to Type";
    EXPECT_FALSE(utf8->getChild(1)->canBeHit());
    EXPECT_EQ(childNames(*utf8->getChild(2)), (std::vector<std::string>{"Inside"}));
    // A cast of null stays null, so the assertion below catches a state without this animator
    // before its keys are used.
    KeyFrame* slide = static_cast<KeyFrame*>(utf8->getStateAnimator(NameId("Open"))->findAnimator(NameId("Slide")));
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->getKeys().size(), 2u);
    EXPECT_EQ(slide->getKeys()[1].i, 29);
}

// Each case puts other attributes on the same root element and expects either a class name or,
// with null, a refused load with a log line.
TEST(SceneFile, TheRootClassIsChosenByClassOverrideThenType)
{
    RecordingNode::registerClass();
    struct Case {
        const char* attributes;
        const char* expectedClass;
    };
    // In the first case the override is unknown, so Type decides. In the second both are known and
    // the override wins. An empty override counts as none. The fourth shows that class names are
    // case-sensitive, and the last that a root with no known class gives no tree at all.
    const Case cases[] = {
        {"ClassOverride=\"Unregistered\" Type=\"TemplateCollectionNode\"", "TemplateCollectionNode"},
        {"ClassOverride=\"RecordingNode\" Type=\"BaseNode\"", "RecordingNode"},
        {"ClassOverride=\"\" Type=\"BaseNode\"", "BaseNode"},
        {"Type=\"basenode\"", nullptr},
        {"ClassOverride=\"Nope\" Type=\"AlsoNot\"", nullptr},
    };
    for (const Case& c : cases) {
        // All cases use one file name, and loaded scenes are cached by name. With shared files,
        // later cases would get the first case's tree.
        SceneFiles files;
        // The comment in front makes the loader look past what precedes the root element. The
        // child shows that the element's content is read whichever attribute chose the class.
        files.add("root.vscn", std::string("<!-- head --><SceneNode ") + c.attributes +
                                   "><SceneNode Type=\"BaseNode\" /></SceneNode>");
        LogCapture log;
        RefPtr<BaseNode> root(files.load("root.vscn"));
        if (!c.expectedClass) {
            EXPECT_FALSE(root) << c.attributes;
            EXPECT_TRUE(log.contains("is not registered")) << log.text();
            continue;
        }
        ASSERT_TRUE(root) << c.attributes;
        EXPECT_EQ(root->getClassName(), core::stringc(c.expectedClass)) << c.attributes;
        EXPECT_EQ(root->getChildCount(), 1u);
    }
    SceneFiles files;
    // A file with no scene element fails in another way than one with an unknown class, and has a
    // message of its own.
    files.add("none.vscn", "<Other />");
    LogCapture log;
    // The temporary RefPtr releases the node should the load return one after all.
    EXPECT_FALSE(RefPtr<BaseNode>(files.load("none.vscn")));
    EXPECT_TRUE(log.contains("has no SceneNode element")) << log.text();
}

// The names in the File attributes are relative: "parts/panel.vscn" in scenes/main.vscn means
// scenes/parts/panel.vscn. Only the resolved name exists among the added files, so a lookup by the
// bare name would find nothing.
TEST(SceneFile, IncludedFilesBecomeChildrenResolvedAgainstTheFilesFolder)
{
    SceneFiles files;
    files.add("scenes/parts/panel.vscn", node("BaseNode", "Panel", node("BaseNode", "PanelChild")));
    files.add("scenes/main.vscn",
              "<SceneNode Type=\"BaseNode\">"
              "<SceneNode File=\"parts/panel.vscn\" />"
              "<SceneNode File=\"parts/missing.vscn\" />"
              "<SceneNode File=\"parts/panel.vscn\">" +
                  node("BaseNode", "NotRead") +
                  "</SceneNode>" + node("BaseNode", "After") +
                  "<Properties><string Name=\"Name\" Value=\"Main\" /></Properties></SceneNode>");
    LogCapture log;
    RefPtr<BaseNode> main(files.load("scenes/main.vscn"));
    ASSERT_TRUE(main);
    // Four elements become three children: the first panel, nothing for the missing file, the
    // second panel without its NotRead, then After.
    EXPECT_EQ(childNames(*main), (std::vector<std::string>{"Panel", "Panel", "After"}))
        << "a missing file is left out; nothing inside an including element is read";
    // Properties stand last in the parent on purpose. Were the reader's place in the outer file
    // lost during an include, this name would be lost with it.
    EXPECT_EQ(main->getName(), NameId("Main")) << "the parent reads on after its includes";
    EXPECT_EQ(childNames(*main->getChild(0)), (std::vector<std::string>{"PanelChild"}));
    EXPECT_NE(main->getChild(0), main->getChild(1)) << "each include is a copy of the cached file";
    // A count of 2 would mean that the include kept a reference, and the child would then outlive
    // its parent.
    EXPECT_EQ(main->getChild(0)->getReferenceCount(), 1) << "the parent holds the only reference";
    EXPECT_TRUE(log.contains("scenes/parts/missing.vscn")) << log.text();
    // Every include has to undo its folder, the failed one too. An entry left behind would make
    // later relative names resolve against the wrong folder.
    EXPECT_EQ(files.content->getDirectoryDepth(), 1u) << "the directory stack is back at its bottom";

    ASSERT_TRUE(files.save(main.get(), "scenes/saved.vscn"));
    const std::string saved = asciiOf(files.file("scenes/saved.vscn"));
    EXPECT_EQ(saved.find("File="), std::string::npos) << "included files are written out as ordinary children";
    EXPECT_NE(saved.find("\"PanelChild\""), std::string::npos) << saved;
}

// Guards the loader's reuse of property collections. One may be filled again only when no node
// holds it and no node is still reading from it; the keeping node breaks both conditions, by
// storing its collection and by loading another file in the middle of reading it.
TEST(SceneFile, ACollectionANodeKeepsOrIsStillSettingIsNotReadIntoAgain)
{
    KeepingNode::registerClass();
    SceneFiles files;
    KeepingNode::files = &files;
    // Two nodes, each with values, so the nested load needs collections twice while the outer
    // node's is in use.
    files.add("inner.vscn", node("BaseNode", "Inner", node("BaseNode", "InnerChild")));
    // Root and Warm read their values before the keeping node does, so that
    // a collection to reuse is at hand when it reads its own.
    files.add("outer.vscn", "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Root\" />"
                            "</Properties>" +
                                node("BaseNode", "Warm") +
                                "<SceneNode Type=\"KeepingNode\"><Properties>"
                                "<string Name=\"Include\" Value=\"inner.vscn\" /><string Name=\"Name\" Value=\"Outer\" />"
                                "</Properties>" +
                                node("KeepingNode", "First") + node("KeepingNode", "Second") + "</SceneNode></SceneNode>");
    // Values are read in the order Root, Warm, Outer, then Inner and InnerChild from within
    // Outer's reading, and at last First and Second.
    RefPtr<BaseNode> root(files.load("outer.vscn"));
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and files is
    // a local.
    KeepingNode::files = nullptr;
    ASSERT_TRUE(root);
    EXPECT_EQ(KeepingNode::includedNames(), std::vector<std::string>{"Inner"});
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"Warm", "Outer"}))
        << "reading another file while the values are set leaves them alone";
    ASSERT_EQ(root->getChildCount(), 2u);
    EXPECT_EQ(childNames(*root->getChild(1)), (std::vector<std::string>{"First", "Second"}));
    std::vector<std::string> keptNames;
    // Read only now, after the whole load, so that any later refilling of a kept collection would
    // show.
    for (const RefPtr<Properties>& collection : KeepingNode::kept())
        keptNames.push_back(collection->getString("Name").c_str());
    // Only keeping nodes store their collections, so Root, Warm and the two inner nodes are
    // absent. With one collection used for all, the same name would appear three times.
    EXPECT_EQ(keptNames, (std::vector<std::string>{"Outer", "First", "Second"}))
        << "a collection a node holds on to keeps the values it was read with";
    // The lists are static. Left filled, they would make a second run in the same process find six
    // kept names where it expects three.
    KeepingNode::kept().clear();
    KeepingNode::includedNames().clear();
}

// The unknown element stands between two known siblings and holds a name, a state and a child.
// Each would leave its own trace if the reader skipped only the opening tag: a changed parent, a
// state X or a child Orphan.
TEST(SceneFile, UnknownClassesAreSkippedWithTheirWholeElement)
{
    SceneFiles files;
    files.add("s.vscn", "<SceneNode Type=\"BaseNode\">" + node("BaseNode", "First") +
                            "<SceneNode Type=\"Gizmo\"><Properties><string Name=\"Name\" Value=\"Hijack\" />"
                            "</Properties><States><State Name=\"X\"></State></States>" +
                            node("BaseNode", "Orphan") +
                            "</SceneNode>" + node("BaseNode", "Second") +
                            "<Properties><string Name=\"Name\" Value=\"Parent\" /></Properties></SceneNode>");
    LogCapture log;
    RefPtr<BaseNode> root(files.load("s.vscn"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(log.contains("unknown node class \"Gizmo\"")) << log.text();
    EXPECT_EQ(root->getName(), NameId("Parent")) << "the skipped node's properties do not reach its parent";
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"First", "Second"}));
    // State X would show up here if the skipped node's states were read into the parent.
    EXPECT_TRUE(root->getStateAnimators().empty());
}

// Five State elements go in and three come out: the second Shown is a duplicate and the third
// element has no name. Both are logged and passed over, and reading goes on with the next.
TEST(SceneFile, StatesAreReadWithTheirDefaultAndDamagedOnesSkipped)
{
    SceneFiles files;
    files.add("s.vscn", "<SceneNode Type=\"BaseNode\"><States>"
                        "<Properties><string Name=\"DefaultState\" Value=\"Shown\" /></Properties>"
                        "<State Name=\"Shown\"><StartAnimator Type=\"SetProps\"><int Name=\"First\" Value=\"1\" />"
                        "</StartAnimator></State>"
                        "<State Name=\"Shown\"><StartAnimator Type=\"SetProps\" /></State>"
                        "<State NextState=\"Shown\"><Animator Type=\"SetProps\" /></State>"
                        "<State Name=\"Empty\" />"
                        "<State Name=\"Last\"></State>"
                        "</States></SceneNode>");
    LogCapture log;
    RefPtr<BaseNode> root(files.load("s.vscn"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getDefaultState(), NameId("Shown"));
    EXPECT_EQ(root->getStateAnimators().size(), 3u) << "Shown, Empty and Last";
    ASSERT_NE(root->getStateAnimator(NameId("Shown")), nullptr);
    EXPECT_EQ(root->getStateAnimator(NameId("Shown"))->getStartItemCount(), 1u);
    // Both Shown states have one start item, so counting items can't tell them apart. The first
    // one's item has one property and the second one's has none, so a count of 1 proves which was
    // kept.
    EXPECT_EQ(static_cast<SetProps*>(root->getStateAnimator(NameId("Shown"))->getStartItem(0))
                  ->getProperties()
                  ->getCount(),
              1u)
        << "of two states with one name the first is kept";
    EXPECT_NE(root->getStateAnimator(NameId("Last")), nullptr) << "an empty State tag ends there";
    EXPECT_TRUE(log.contains("has state \"Shown\" twice")) << log.text();
    EXPECT_TRUE(log.contains("has no Name")) << log.text();
}

// A tag that ends in "/>" has no closing tag to wait for. A reader that waited for one would take
// the following siblings for its content.
TEST(SceneFile, EmptyElementTagsAreCompleteElements)
{
    SceneFiles files;
    // The root's children are an unnamed node, Sibling and another unnamed node, with an empty
    // Uses, States and Properties in between. Outside stands after the root's closing tag and so
    // belongs to no node.
    files.add("s.vscn", "<SceneNode Type=\"BaseNode\"><Uses /><States />"
                        "<SceneNode Type=\"BaseNode\" />" +
                            node("BaseNode", "Sibling") +
                            "<Properties /><SceneNode Type=\"BaseNode\"><Properties /></SceneNode></SceneNode>" +
                            node("BaseNode", "Outside"));
    RefPtr<BaseNode> root(files.load("s.vscn"));
    ASSERT_TRUE(root);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"", "Sibling", ""}))
        << "an empty SceneNode, States or Uses does not take the elements after it";
}

// Covers a file that names itself and two files that name each other. The include that would close
// the circle is dropped and logged, and the rest of each file is still read.
TEST(SceneFile, FilesThatIncludeThemselvesEndTheirLoad)
{
    SceneFiles files;
    files.add("self.vscn", "<SceneNode Type=\"BaseNode\"><SceneNode File=\"self.vscn\" />" +
                               node("BaseNode", "Kept") + "</SceneNode>");
    files.add("ring/a.vscn", "<SceneNode Type=\"BaseNode\"><SceneNode File=\"b.vscn\" /></SceneNode>");
    // The detour through ".." resolves to ring/a.vscn again. The circle is found only if resolved
    // names are compared, not the text of the attribute.
    files.add("ring/b.vscn", "<SceneNode Type=\"BaseNode\"><SceneNode File=\"../ring/a.vscn\" />" +
                                 node("BaseNode", "InB") + "</SceneNode>");
    LogCapture log;
    RefPtr<BaseNode> self(files.load("self.vscn"));
    ASSERT_TRUE(self);
    EXPECT_EQ(childNames(*self), (std::vector<std::string>{"Kept"}));
    RefPtr<BaseNode> ring(files.load("ring/a.vscn"));
    ASSERT_TRUE(ring);
    ASSERT_EQ(ring->getChildCount(), 1u);
    // Loading a brings in b, and b's include of a is dropped, so b is left with InB alone.
    EXPECT_EQ(childNames(*ring->getChild(0)), (std::vector<std::string>{"InB"}));
    EXPECT_TRUE(log.contains("Scene file includes itself: self.vscn")) << log.text();
    EXPECT_TRUE(log.contains("Scene file includes itself: ring/a.vscn")) << log.text();
}

// Every damaged text is loaded twice, once by itself and once through a file that includes it. By
// itself it gives no tree; included, it costs the outer file only that one child.
TEST(SceneFile, ADamagedFileIsRefusedWithItsErrorAndAnIncludedOneIsLeftOut)
{
    // The text is 240 characters long. The root's opening tag takes the first 27, and the first
    // child follows directly.
    const std::string whole = "<SceneNode Type=\"BaseNode\">" + node("BaseNode", "Buttons") + node("BaseNode", "Logo") +
                              "</SceneNode>";
    struct Case {
        const char* what;
        std::string text;
        const char* readerError;
    };
    // Half of 240 is 120, which falls within the first child's closing tag. The search from
    // position 10 passes the root's own tag and finds the next at 27, so the second text is the
    // root's opening tag alone, with one element open. The NUL case needs its length: a plain
    // literal would end at the NUL. The 29 counts 27 characters, the written NUL and the literal's
    // terminator.
    const Case cases[] = {
        {"a file cut in half", whole.substr(0, whole.size() / 2), "ends inside"},
        {"a file cut after a child", whole.substr(0, whole.find("<SceneNode", 10)), "ends before 1 element is closed"},
        {"an unterminated attribute value", "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"BaseNode></SceneNode>",
         "ends inside an attribute value"},
        {"a NUL character", std::string("<SceneNode Type=\"BaseNode\">\0", 29) + node("BaseNode", "Lost") + "</SceneNode>",
         "holds a NUL character"},
    };
    for (const Case& c : cases) {
        // The file names repeat from case to case, so each case starts with its own files and an
        // empty cache.
        SceneFiles files;
        files.add("scenes/damaged.vscn", c.text);
        LogCapture log;
        RefPtr<BaseNode> root(files.load("scenes/damaged.vscn"));
        EXPECT_FALSE(root) << c.what << " is refused";
        EXPECT_TRUE(log.contains(c.readerError)) << c.what << ": the reader's error is logged: " << log.text();
        EXPECT_TRUE(log.contains("ERR: Scene file scenes/damaged.vscn is damaged; it is not loaded")) << c.what;
        // A damaged file kept in the cache could be handed out to a later request without its
        // error.
        EXPECT_EQ(files.content->getCachedCount(ECT_SCENE_NODE), 0u) << c.what << " is not cached";

        files.add("scenes/main.vscn", "<SceneNode Type=\"BaseNode\"><SceneNode File=\"damaged.vscn\" />" +
                                          node("BaseNode", "After") + "</SceneNode>");
        // A second capture, started after the first load, so the earlier error can't satisfy the
        // check below. The message has to come from the include.
        LogCapture includeLog;
        RefPtr<BaseNode> main(files.load("scenes/main.vscn"));
        EXPECT_TRUE(includeLog.contains("is damaged; it is not loaded")) << c.what;
        ASSERT_TRUE(main) << "a whole file that includes " << c.what << " loads";
        EXPECT_EQ(childNames(*main), (std::vector<std::string>{"After"})) << "without " << c.what;
    }
}

// Each single file is tiny and no file includes itself, so only a count over the whole load can
// stop this.
TEST(SceneFile, IncludesThatMultiplyPastTheNodeLimitAreRefusedWithOneLogLine)
{
    // Twelve files, each including the next four times: 4^11 copies of the
    // last one if nothing stopped them.
    SceneFiles files;
    const u32 levels = 12;
    for (u32 i = 0; i < levels; ++i) {
        std::string text = "<SceneNode Type=\"BaseNode\">";
        // The last file includes nothing, which ends the chain. A tree from level8 has 1 + 4 + 16
        // + 64 = 85 nodes; one from level2 would already have 349525, past the limit.
        for (u32 copy = 0; i + 1 < levels && copy < 4; ++copy)
            text += "<SceneNode File=\"level" + std::to_string(i + 1) + ".vscn\" />";
        files.add("level" + std::to_string(i) + ".vscn", text + "</SceneNode>");
    }
    LogCapture log;
    RefPtr<BaseNode> root(files.load("level0.vscn"));
    EXPECT_FALSE(root) << "the load is refused";
    const std::string text = log.text();
    const std::string line = "makes more than 100000 nodes with its included files";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The second search starts one character after the first hit. The limit is met deep inside
    // nested includes, and not each of the loads around it may report it again.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "one line tells it: " << text;

    // Its 85 nodes would be refused if the count of the failed load were carried over.
    RefPtr<BaseNode> small(files.load("level8.vscn"));
    ASSERT_TRUE(small) << "a later load of a part below the limit gets a count of its own";
    EXPECT_EQ(small->getChildCount(), 4u);
}

// The reader limits how deep elements may nest. Unlike a damaged file, a file that goes deeper is
// not refused: the upper levels load and the rest is dropped with a log line.
TEST(SceneFile, NestingDeeperThanTheReaderAllowsIsCut)
{
    std::string text;
    const u32 levels = 300;
    for (u32 i = 0; i < levels; ++i)
        text += "<SceneNode Type=\"BaseNode\">";
    for (u32 i = 0; i < levels; ++i)
        text += "</SceneNode>";
    text += node("BaseNode", "AfterAll");
    SceneFiles files;
    files.add("deep.vscn", text);
    LogCapture log;
    RefPtr<BaseNode> root(files.load("deep.vscn"));
    ASSERT_TRUE(root);
    u32 depth = 0;
    // Counts steps down from the root, so 256 stands for the root and 256 nodes below it. The
    // innermost 43 of the 300 are gone.
    for (BaseNode* n = root.get(); n->getChildCount() != 0; n = n->getChild(0))
        ++depth;
    EXPECT_EQ(depth, 256u);
    EXPECT_TRUE(log.contains("more than 256 levels deep")) << log.text();
}

// No atlas file is added, so what counts is the request. It must be made under the folder of the
// scene file, and its failure must not stop the scene from loading.
TEST(SceneFile, UsesBringsAtlasCollectionsInByTheFilesFolder)
{
    SceneFiles files;
    files.add("menus/main.vscn", "<SceneNode Type=\"BaseNode\"><Uses><AtlasTextureCollection Value=\"ui/atlas.xml\" />"
                                 "</Uses></SceneNode>");
    LogCapture log;
    RefPtr<BaseNode> root(files.load("menus/main.vscn"));
    ASSERT_TRUE(root);
    // The file system notes each name it is asked for, including names it doesn't have.
    const std::vector<std::string>& opened = files.fileSystem->opened;
    EXPECT_NE(std::find(opened.begin(), opened.end(), "menus/ui/atlas.xml"), opened.end())
        << "the collection is requested by its resolved name";
    EXPECT_TRUE(log.contains("menus/ui/atlas.xml")) << "a collection that cannot be had is logged: " << log.text();
}

// The file is read once, and each request gets a tree of its own, so changing one scene leaves the
// next request's alone.
TEST(SceneFile, EveryRequestGetsItsOwnCopy)
{
    SceneFiles files;
    files.add("s.vscn", node("BaseNode", "Root", node("BaseNode", "Child")));
    RefPtr<BaseNode> first(files.load("s.vscn"));
    RefPtr<BaseNode> second(files.load("s.vscn"));
    ASSERT_TRUE(first && second);
    // Both trees are alive here, so different addresses really mean different nodes.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(files.fileSystem->opened.size(), 1u) << "the second comes from the cache";
    // The child shows that the copy takes in the whole tree and not just its root.
    EXPECT_EQ(childNames(*second), (std::vector<std::string>{"Child"}));
}

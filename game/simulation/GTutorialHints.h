#pragma once
// Tutorials as their files describe them: a list of hints, each saying what
// the tutorial window shows, which arrows point at the screen and which
// actions decide when the player may go on. The same file format serves the
// level screens ("Tutorial.xml" of the level folder), the map, the shop and
// the headquarters.
//
//   <Tutorial>
//     <Hint Tip="true" MessageBox="true" Linnet="true">
//       <Position Value="570;516;0"/> <TextPosition Value="-35;-11;1"/>
//       <TextBgType Value="1"/> <Text Value="%Tag%"/> <ImageFilename Value="a.png"/>
//       <Arrows> <Arrow Position="100;200;0" Rotation="90"/> </Arrows>
//       <Actions> <Action Type="BuildingPress" Places="Place1;Place2"/> </Actions>
//     </Hint>
//   </Tutorial>
//
// Names are compared exactly, case included; a flag attribute is on only for
// the exact text "true". Child elements of a hint may come in any order; of
// a value element written twice the later wins, "Actions" and "Arrows"
// written twice append. Unknown elements, attributes and action types are
// passed over silently; a number that cannot be read is 0. The readers do
// not track nesting, and an element written in the self-closing form is
// complete as it stands. A file that ends before its closing "Tutorial" is
// logged, and the hints read before are kept.
//
// Everything here is counted: the list holds one reference per hint, a hint
// one per action; the reader creates them.

#include "game/simulation/GTutorialActions.h"

#include "engine/core/ReferenceCounted.h"

namespace engine {
class XmlReader;
}

namespace game {

// One arrow of a hint: where it stands and its turn about the screen normal
// (0, 0, degrees).
struct GTutorialArrow {
    core::vector3df position;
    core::vector3df rotation;
};

class GTutorialHint : public ReferenceCounted {
public:
    // The reader stands on a "Hint" element: reads its attributes and its
    // content up to the closing "Hint" (none for a self-closing hint). Actions
    // are made by createAction (null: the standard kinds).
    void readXml(XmlReader* reader, GTutorialActionFactory createAction = nullptr);
    // The reader stands on an "Arrows" element: appends one arrow per "Arrow"
    // up to its closing tag.
    void readArrows(XmlReader* reader);
    // Starts every action in order; level may be null (screens without a
    // running level). Called each time the hint becomes the current one.
    void startActions(EventReceiver* level);

    bool isTip() const { return tip; }
    bool isMessageBox() const { return messageBox; }
    // The window is shown even when the hint has no text.
    bool isLinnet() const { return linnet; }
    // A dictionary tag between percent signs is translated when shown.
    const core::stringw& getText() const { return text; }
    const core::stringc& getImageFilename() const { return imageFilename; }
    const core::vector3df& getPosition() const { return position; }
    // 0: the text node's state "Type1"; any other value "Type2".
    s32 getTextBgType() const { return textBgType; }
    const core::vector3df& getTextPosition() const { return textPosition; }
    const core::array<GTutorialArrow>& getArrows() const { return arrows; }
    const core::array<RefPtr<GTutorialAction>>& getActions() const { return actions; }
    void addAction(RefPtr<GTutorialAction> action) { actions.push_back(action); }

private:
    bool tip = false;
    bool messageBox = false;
    bool linnet = false;
    core::stringw text;
    core::stringc imageFilename;
    core::vector3df position{570.f, 516.f, 0.f};
    s32 textBgType = 0;
    core::vector3df textPosition{-35.f, -11.f, 1.f};
    core::array<GTutorialArrow> arrows;
    core::array<RefPtr<GTutorialAction>> actions;
};

// The reader stands on an "Actions" element: appends to the hint one action
// per "Action" of a known "Type" up to the closing "Actions".
void readTutorialActions(GTutorialHint* hint, XmlReader* reader, GTutorialActionFactory createAction = nullptr);

class GTutorialHintList : public ReferenceCounted {
public:
    // Drops the hints held, then reads them from the reader (before or at the
    // root) up to the closing "Tutorial" or the end of the document. False,
    // and logged, when the document ended first; the hints read are kept.
    bool readXml(XmlReader* reader, GTutorialActionFactory createAction = nullptr);

    const core::array<RefPtr<GTutorialHint>>& getHints() const { return hints; }
    u32 size() const { return hints.size(); }

private:
    core::array<RefPtr<GTutorialHint>> hints;
};

} // namespace game

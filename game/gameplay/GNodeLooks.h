#pragma once
// Changes to a screen's nodes that leave alone what a node already shows.
// The gameplay screen refreshes the selected building's panel on every
// timed update while the building works: a state played again restarts its
// animators and sends its reports up the tree, and a control given the
// enabled flag it already has plays its whole look again. These ask first.
//
// A node already shows a state when playing it would change nothing: it
// runs no timed animation that the play would stop, and the state's
// animator only sets, at its start, values the node has already (SetProps;
// nothing timed, nothing at its end, no next state). Looks are layered this
// way (a control's enabled look and a marker's icon set different values of
// the same node), which the node's current animator alone cannot tell. A
// state that no animator of the nodes it reaches answers is still played:
// nothing shows it, and its reports may be awaited. Main thread only.

#include "game/simulation/GameTypes.h"

#include "engine/scene/ControlNode.h"

namespace game {

// Whether node->setState(state, fallback) would change nothing: at least
// one node it reaches (the children, and the template root's for a
// control) has an animator for the state, and none of them would change.
bool showsState(const BaseNode* node, NameId state, StateFallback fallback = nullptr);
// The same for the node's own animator (playStateAnimator).
bool showsOwnState(const BaseNode* node, NameId state);

void setStateUnlessShown(BaseNode* node, NameId state);
void playStateUnlessShown(BaseNode* node, NameId state);
// setEnabled, unless the control already has the flag and shows the look
// that setEnabled would give it. Null is ignored.
void setEnabledUnlessShown(ControlNode* control, bool enabled);

// While one lives, the functions above play and set everything they are
// asked to, as code that never asks would: what a refresh leaves can be
// compared with what it would have left.
class GPlayEveryLook {
public:
    GPlayEveryLook();
    ~GPlayEveryLook();
    GPlayEveryLook(const GPlayEveryLook&) = delete;
    GPlayEveryLook& operator=(const GPlayEveryLook&) = delete;

private:
    bool previous;
};

} // namespace game

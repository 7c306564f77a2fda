#pragma once
// The events of the node tree and of state animation (category EEC_NODE,
// kind EET_NODE): a scene attached to its scene manager
// (CEventNodeAttached), templates changed (CEventTemplatesChanged),
// language changed (CEventLanguageChanged), the animator's reports
// (CEventAnimatorItemFinished, CEventAnimatorStarted, CEventAnimatorEnded)
// and the state protocol (CEventStateNotAnimated, CEventStateFinished,
// CEventStateSet, CEventStateReached). EET_NODE_RESERVED is reserved: no
// event class has it, but node event maps route it and animators pass it
// on to their node.
//
// Payload pointers are not counted: the events live only while they are
// delivered, and the objects they name outlive the delivery.

#include "engine/core/Event.h"
#include "engine/core/NameId.h"

namespace engine {

class Animator;
class Base;
class BaseNode;
class SceneManager;
class TemplateCollectionNode;

enum ENodeEventType : u32 {
    EET_NODE_ATTACHED = 40,
    EET_NODE_TEMPLATES_CHANGED = 41,
    EET_NODE_LANGUAGE_CHANGED = 42,
    EET_NODE_RESERVED = 72,
    EET_ANIMATOR_ITEM_FINISHED = 73,
    EET_ANIMATOR_STARTED = 74,
    EET_ANIMATOR_ENDED = 75,
    EET_NODE_STATE_NOT_ANIMATED = 76,
    EET_NODE_STATE_FINISHED = 78,
    EET_NODE_STATE_SET = 80,
    EET_NODE_STATE_REACHED = 82,
};

class CEventNodeAttached : public EventType<CEvent, EET_NODE_ATTACHED, EET_NODE> {
public:
    explicit CEventNodeAttached(SceneManager* manager) : EventType(EEC_NODE), sceneManager(manager) {}
    SceneManager* getSceneManager() const { return sceneManager; }

private:
    SceneManager* sceneManager;
};

class CEventTemplatesChanged : public EventType<CEvent, EET_NODE_TEMPLATES_CHANGED, EET_NODE> {
public:
    explicit CEventTemplatesChanged(TemplateCollectionNode* templates)
        : EventType(EEC_NODE), collection(templates)
    {
    }
    TemplateCollectionNode* getTemplateCollection() const { return collection; }

private:
    TemplateCollectionNode* collection;
};

// The word is the game's own; nodes do not read it.
class CEventLanguageChanged : public EventType<CEvent, EET_NODE_LANGUAGE_CHANGED, EET_NODE> {
public:
    explicit CEventLanguageChanged(u32 languageWord = 0) : EventType(EEC_NODE), word(languageWord) {}
    u32 getWord() const { return word; }

private:
    u32 word;
};

// An animator item reached its end (or, looping, its first loop); time is
// the item's time in ms at that moment.
class CEventAnimatorItemFinished : public EventType<CEvent, EET_ANIMATOR_ITEM_FINISHED, EET_NODE> {
public:
    CEventAnimatorItemFinished(Base* finishedItem, s32 timeMs, bool hasLooped)
        : EventType(EEC_NODE), item(finishedItem), time(timeMs), looped(hasLooped)
    {
    }
    Base* getItem() const { return item; }
    s32 getTime() const { return time; }
    bool isLooped() const { return looped; }

private:
    Base* item;
    s32 time;
    bool looped;
};

class CEventAnimatorStarted : public EventType<CEvent, EET_ANIMATOR_STARTED, EET_NODE> {
public:
    CEventAnimatorStarted(Animator* startedAnimator, NameId reportedState)
        : EventType(EEC_NODE), animator(startedAnimator), state(reportedState)
    {
    }
    Animator* getAnimator() const { return animator; }
    NameId getState() const { return state; }

private:
    Animator* animator;
    NameId state;
};

// stopped: the animator was stopped before its timeline ended by itself.
class CEventAnimatorEnded : public EventType<CEvent, EET_ANIMATOR_ENDED, EET_NODE> {
public:
    CEventAnimatorEnded(Animator* endedAnimator, NameId reportedState, bool wasStopped)
        : EventType(EEC_NODE), animator(endedAnimator), state(reportedState), stopped(wasStopped)
    {
    }
    Animator* getAnimator() const { return animator; }
    NameId getState() const { return state; }
    bool isStopped() const { return stopped; }

private:
    Animator* animator;
    NameId state;
    bool stopped;
};

// The payload of the state protocol's events: the node and the state.
class CEventNodeState : public CEvent {
public:
    CEventNodeState(BaseNode* stateNode, NameId stateId) : CEvent(EEC_NODE), node(stateNode), state(stateId) {}
    BaseNode* getNode() const { return node; }
    NameId getState() const { return state; }

private:
    BaseNode* node;
    NameId state;
};

// A node has no animator for the state (sent to its parent).
class CEventStateNotAnimated : public EventType<CEventNodeState, EET_NODE_STATE_NOT_ANIMATED, EET_NODE> {
public:
    using EventType::EventType;
};

// A node's animation of the state ended, or it has none (sent to its parent).
class CEventStateFinished : public EventType<CEventNodeState, EET_NODE_STATE_FINISHED, EET_NODE> {
public:
    using EventType::EventType;
};

// setState was called on the node (sent to the node itself).
class CEventStateSet : public EventType<CEventNodeState, EET_NODE_STATE_SET, EET_NODE> {
public:
    using EventType::EventType;
};

// Every child of the node finished the state (sent to the node, then to
// its parent when the node does not take it).
class CEventStateReached : public EventType<CEventNodeState, EET_NODE_STATE_REACHED, EET_NODE> {
public:
    using EventType::EventType;
};

} // namespace engine

#pragma once
// TreeMap: the engine's ordered map, a red-black tree from Key to Value.
//
// Two points differ from std::map and callers rely on both:
// - insert never replaces the value of a key that is already present; it
//   returns the existing position and inserted = false. To set or replace a
//   value, find (or insert) and write through the iterator.
// - find returns an iterator (a position), at the end when the key is absent.
//
// Keys are ordered by their own operator< and matched with operator==
// (unsigned order for u32, signed for s32, address order for pointers, the
// string type's comparison for strings). Keys and values are stored by copy.
//
// Nodes never move: an iterator stays valid until its own node is removed.
// An iterator holds no reference to the map. Nodes come from a pool owned by
// the map, so insertion allocates rarely and find and iteration never
// allocate; a removed node's slot is reused by the next insert, and the
// pool's blocks go back to the heap on clear and destruction.

#include "engine/core/Types.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// Under AddressSanitizer the pool poisons free node slots, so that a use of
// a removed node is reported as it would be with one allocation per node.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TREEMAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TREEMAP_ASAN 1
#endif
#endif
#if defined(ENGINE_TREEMAP_ASAN)
#include <sanitizer/asan_interface.h>
#define ENGINE_TREEMAP_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ENGINE_TREEMAP_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ENGINE_TREEMAP_POISON(address, size) ((void)(address), (void)(size))
#define ENGINE_TREEMAP_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace engine {

template <class Key, class Value>
class TreeMap {
public:
    class Node {
    public:
        const Key& getKey() const { return key; }
        Value& getValue() { return value; }
        const Value& getValue() const { return value; }
        void setValue(const Value& newValue) { value = newValue; }

        Node* getParent() { return parent; }
        const Node* getParent() const { return parent; }
        Node* getLeft() { return left; }
        const Node* getLeft() const { return left; }
        Node* getRight() { return right; }
        const Node* getRight() const { return right; }
        bool isRed() const { return red; }

    private:
        friend class TreeMap;
        Node(const Key& k, const Value& v) : key(k), value(v) {}

        Node* parent = nullptr;
        Node* left = nullptr;
        Node* right = nullptr;
        bool red = true;
        Key key;
        Value value;
    };

    // In-order iterator; NodeT is Node or const Node.
    template <class NodeT>
    class BasicIterator {
    public:
        using ValueRef = std::conditional_t<std::is_const<NodeT>::value, const Value&, Value&>;

        BasicIterator() = default;
        BasicIterator(NodeT* treeRoot, NodeT* current) : root(treeRoot), node(current) {}
        // An Iterator converts to a ConstIterator.
        template <class OtherNode, class = std::enable_if_t<std::is_convertible<OtherNode*, NodeT*>::value>>
        BasicIterator(const BasicIterator<OtherNode>& other) : root(other.getRoot()), node(other.getNode())
        {
        }

        bool atEnd() const { return node == nullptr; }
        NodeT* getNode() const { return node; }
        NodeT* getRoot() const { return root; }
        const Key& getKey() const { return node->getKey(); }
        ValueRef getValue() const { return node->getValue(); }
        NodeT* operator->() const { return node; }
        NodeT& operator*() const { return *node; }

        // Back to the smallest key; only while the map has not changed since
        // the iterator was made (its root may have moved down since).
        void reset() { node = root ? leftmost(root) : nullptr; }

        // In-order successor; past the largest key the iterator is at the end.
        BasicIterator& operator++()
        {
            if (!node)
                return *this;
            if (node->getRight()) {
                node = leftmost(node->getRight());
                return *this;
            }
            NodeT* child = node;
            node = node->getParent();
            while (node && node->getRight() == child) {
                child = node;
                node = node->getParent();
            }
            return *this;
        }
        BasicIterator operator++(int)
        {
            BasicIterator before = *this;
            ++*this;
            return before;
        }

        bool operator==(const BasicIterator& other) const { return node == other.node; }
        bool operator!=(const BasicIterator& other) const { return node != other.node; }

    private:
        NodeT* root = nullptr;
        NodeT* node = nullptr;
    };

    using Iterator = BasicIterator<Node>;
    using ConstIterator = BasicIterator<const Node>;

    // Post-order iterator: both subtrees before their parent.
    class ParentLastIterator {
    public:
        ParentLastIterator() = default;
        explicit ParentLastIterator(Node* treeRoot) : root(treeRoot) { reset(); }

        // Back to the first node in post-order, on an unchanged map.
        void reset() { node = root ? firstPostOrder(root) : nullptr; }
        bool atEnd() const { return node == nullptr; }
        Node* getNode() const { return node; }
        Node* operator->() const { return node; }

        ParentLastIterator& operator++()
        {
            if (node)
                node = nextPostOrder(node);
            return *this;
        }

    private:
        Node* root = nullptr;
        Node* node = nullptr;
    };

    struct InsertResult {
        Iterator iterator;
        bool inserted;
    };

    TreeMap() = default;
    TreeMap(const TreeMap& other) { copyFrom(other); }
    TreeMap(TreeMap&& other) noexcept { takeFrom(other); }
    TreeMap& operator=(const TreeMap& other)
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    TreeMap& operator=(TreeMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            takeFrom(other);
        }
        return *this;
    }
    ~TreeMap() { clear(); }

    // Inserts (key, value) unless the key is present; never replaces.
    InsertResult insert(const Key& key, const Value& value)
    {
        Node* parent = nullptr;
        Node* node = rootNode;
        bool goLeft = false;
        while (node) {
            if (key == node->key)
                return {Iterator(rootNode, node), false};
            parent = node;
            goLeft = key < node->key;
            node = goLeft ? node->left : node->right;
        }

        Node* created = createNode(key, value);
        ++nodeCount;
        if (!parent) {
            created->red = false;
            rootNode = created;
            return {Iterator(rootNode, created), true};
        }
        created->parent = parent;
        if (goLeft)
            parent->left = created;
        else
            parent->right = created;
        insertFixUp(created);
        return {Iterator(rootNode, created), true};
    }

    // Inserts every entry of source in ascending key order; keys already
    // present keep their values.
    void insertAll(const TreeMap& source)
    {
        for (ConstIterator it = source.getIterator(); !it.atEnd(); ++it)
            insert(it.getKey(), it.getValue());
    }

    Iterator find(const Key& key) { return Iterator(rootNode, findNode(key)); }
    ConstIterator find(const Key& key) const { return ConstIterator(rootNode, findNode(key)); }

    // Iterator on the smallest key (at the end when the map is empty).
    Iterator getIterator() { return Iterator(rootNode, rootNode ? leftmost(rootNode) : nullptr); }
    ConstIterator getIterator() const
    {
        return ConstIterator(rootNode, rootNode ? leftmost(static_cast<const Node*>(rootNode)) : nullptr);
    }
    ParentLastIterator getParentLastIterator() { return ParentLastIterator(rootNode); }

    // Unlinks and frees the iterator's node; returns an iterator on its
    // successor. An iterator at the end removes nothing.
    Iterator remove(Iterator position)
    {
        Node* z = position.getNode();
        if (!z)
            return Iterator(rootNode, nullptr);
        Iterator next = position;
        ++next;
        unlinkNode(z);
        destroyNode(z);
        --nodeCount;
        return Iterator(rootNode, next.getNode());
    }

    // Frees every node (its key and value with it); the map is empty after.
    void clear()
    {
        ParentLastIterator it(rootNode);
        while (!it.atEnd()) {
            Node* node = it.getNode();
            ++it;
            destroyNode(node);
        }
        rootNode = nullptr;
        nodeCount = 0;
        releasePool();
    }

    u32 size() const { return nodeCount; }
    bool empty() const { return nodeCount == 0; }
    const Node* getRoot() const { return rootNode; }

private:
    template <class N>
    static N* leftmost(N* node)
    {
        while (node->getLeft())
            node = node->getLeft();
        return node;
    }

    static Node* firstPostOrder(Node* node)
    {
        for (;;) {
            if (node->left)
                node = node->left;
            else if (node->right)
                node = node->right;
            else
                return node;
        }
    }

    static Node* nextPostOrder(Node* node)
    {
        Node* parent = node->parent;
        if (parent && parent->left == node && parent->right)
            return firstPostOrder(parent->right);
        return parent;
    }

    Node* findNode(const Key& key) const
    {
        Node* node = rootNode;
        while (node) {
            if (key == node->key)
                return node;
            node = key < node->key ? node->left : node->right;
        }
        return nullptr;
    }

    // Puts replacement where node hangs (under node's parent, or as root).
    void replaceInParent(Node* node, Node* replacement)
    {
        Node* parent = node->parent;
        if (!parent)
            rootNode = replacement;
        else if (parent->left == node)
            parent->left = replacement;
        else
            parent->right = replacement;
        if (replacement)
            replacement->parent = parent;
    }

    // The two child links of a node as template arguments, so that one body
    // serves a case and its mirror image.
    using Link = Node* Node::*;

    // Lifts node's Up child into node's place, node becoming its Down child:
    // a left rotation for Up = right, a right one for Up = left.
    template <Link Up, Link Down>
    void rotate(Node* node)
    {
        Node* pivot = node->*Up;
        node->*Up = pivot->*Down;
        if (pivot->*Down)
            (pivot->*Down)->parent = node;
        replaceInParent(node, pivot);
        pivot->*Down = node;
        node->parent = pivot;
    }

    static bool isBlack(const Node* node) { return !node || !node->red; }

    void insertFixUp(Node* node)
    {
        while (node->parent && node->parent->red) {
            Node* parent = node->parent;
            Node* grandparent = parent->parent; // exists: a red node is never the root
            node = parent == grandparent->left ? insertStep<&Node::left, &Node::right>(node)
                                               : insertStep<&Node::right, &Node::left>(node);
        }
        rootNode->red = false;
    }

    // One step of insertFixUp for a red node under a red parent that is its
    // grandparent's Near child; answers the node to go on from.
    template <Link Near, Link Far>
    Node* insertStep(Node* node)
    {
        Node* parent = node->parent;
        Node* grandparent = parent->parent;
        Node* uncle = grandparent->*Far;
        if (uncle && uncle->red) {
            parent->red = false;
            uncle->red = false;
            grandparent->red = true;
            return grandparent;
        }
        if (node == parent->*Far) {
            rotate<Far, Near>(parent);
            node = parent;
            parent = node->parent;
        }
        parent->red = false;
        grandparent->red = true;
        rotate<Near, Far>(grandparent);
        return node;
    }

    // Takes z out of the tree and rebalances; z itself is left to the caller.
    void unlinkNode(Node* z)
    {
        Node* x;
        Node* xParent;
        bool removedRed;
        if (z->left && z->right) {
            // The successor y takes z's place, so that no other node moves
            // its key or value and iterators on them stay valid.
            Node* y = leftmost(z->right);
            x = y->right;
            if (y->parent != z) {
                xParent = y->parent;
                xParent->left = x;
                if (x)
                    x->parent = xParent;
                y->right = z->right;
                y->right->parent = y;
            } else {
                xParent = y;
            }
            y->left = z->left;
            y->left->parent = y;
            replaceInParent(z, y);
            std::swap(y->red, z->red);
            removedRed = z->red;
        } else {
            x = z->left ? z->left : z->right;
            xParent = z->parent;
            replaceInParent(z, x);
            removedRed = z->red;
        }
        if (!removedRed)
            deleteFixUp(x, xParent);
    }

    // x may be null, so its parent travels separately.
    void deleteFixUp(Node* x, Node* xParent)
    {
        while (x != rootNode && isBlack(x)) {
            if (x == xParent->left)
                deleteStep<&Node::left, &Node::right>(x, xParent);
            else
                deleteStep<&Node::right, &Node::left>(x, xParent);
        }
        if (x)
            x->red = false;
    }

    // One step of deleteFixUp for an x that is xParent's Near child.
    template <Link Near, Link Far>
    void deleteStep(Node*& x, Node*& xParent)
    {
        Node* w = xParent->*Far;
        if (w->red) {
            w->red = false;
            xParent->red = true;
            rotate<Far, Near>(xParent);
            w = xParent->*Far;
        }
        if (isBlack(w->left) && isBlack(w->right)) {
            w->red = true;
            x = xParent;
            xParent = x->parent;
            return;
        }
        if (isBlack(w->*Far)) {
            (w->*Near)->red = false;
            w->red = true;
            rotate<Near, Far>(w);
            w = xParent->*Far;
        }
        w->red = xParent->red;
        xParent->red = false;
        (w->*Far)->red = false;
        rotate<Far, Near>(xParent);
        x = rootNode;
    }

    // Copies the shape and colours of a subtree.
    Node* cloneSubtree(const Node* source, Node* parent)
    {
        Node* copy = createNode(source->key, source->value);
        copy->red = source->red;
        copy->parent = parent;
        if (source->left)
            copy->left = cloneSubtree(source->left, copy);
        if (source->right)
            copy->right = cloneSubtree(source->right, copy);
        return copy;
    }

    void copyFrom(const TreeMap& other)
    {
        if (other.rootNode)
            rootNode = cloneSubtree(other.rootNode, nullptr);
        nodeCount = other.nodeCount;
    }

    void takeFrom(TreeMap& other)
    {
        rootNode = other.rootNode;
        nodeCount = other.nodeCount;
        blocks = other.blocks;
        freeSlots = other.freeSlots;
        blockFill = other.blockFill;
        other.rootNode = nullptr;
        other.nodeCount = 0;
        other.blocks = nullptr;
        other.freeSlots = nullptr;
        other.blockFill = 0;
    }

    // Node pool. Nodes are carved from blocks that double in size (4 nodes
    // first, at most kMaxBlockNodes), so a small map costs one small block
    // and a big one allocates rarely. Removed nodes go to a free list that is
    // reused first; the blocks are returned by clear and the destructor.
    union Slot {
        Slot* nextFree;
        alignas(Node) unsigned char storage[sizeof(Node)];
    };
    struct Block {
        Block* next;
        u32 capacity;
    };
    static constexpr u32 kFirstBlockNodes = 4;
    static constexpr u32 kMaxBlockNodes = 1024;
    static constexpr size_t kBlockHeader = (sizeof(Block) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);
    static_assert(alignof(Slot) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "node alignment beyond operator new");

    static Slot* slotAt(Block* block, u32 index)
    {
        return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(block) + kBlockHeader) + index;
    }

    Node* createNode(const Key& key, const Value& value)
    {
        Slot* slot = freeSlots;
        if (slot) {
            ENGINE_TREEMAP_UNPOISON(slot, sizeof(Slot));
            freeSlots = slot->nextFree;
        } else {
            if (!blocks || blockFill == blocks->capacity) {
                const u32 capacity = blocks ? (blocks->capacity < kMaxBlockNodes ? blocks->capacity * 2 : kMaxBlockNodes)
                                            : kFirstBlockNodes;
                Block* block = static_cast<Block*>(::operator new(kBlockHeader + sizeof(Slot) * capacity));
                block->next = blocks;
                block->capacity = capacity;
                blocks = block;
                blockFill = 0;
                ENGINE_TREEMAP_POISON(slotAt(block, 0), sizeof(Slot) * capacity);
            }
            slot = slotAt(blocks, blockFill);
            ++blockFill;
            ENGINE_TREEMAP_UNPOISON(slot, sizeof(Slot));
        }
        try {
            return ::new (static_cast<void*>(slot->storage)) Node(key, value);
        } catch (...) {
            slot->nextFree = freeSlots;
            freeSlots = slot;
            ENGINE_TREEMAP_POISON(slot, sizeof(Slot));
            throw;
        }
    }

    void destroyNode(Node* node)
    {
        node->~Node();
        Slot* slot = reinterpret_cast<Slot*>(node);
        slot->nextFree = freeSlots;
        freeSlots = slot;
        ENGINE_TREEMAP_POISON(slot, sizeof(Slot));
    }

    void releasePool()
    {
        while (blocks) {
            Block* next = blocks->next;
            ENGINE_TREEMAP_UNPOISON(slotAt(blocks, 0), sizeof(Slot) * blocks->capacity);
            ::operator delete(blocks);
            blocks = next;
        }
        freeSlots = nullptr;
        blockFill = 0;
    }

    Node* rootNode = nullptr;
    u32 nodeCount = 0;
    Block* blocks = nullptr;
    Slot* freeSlots = nullptr;
    u32 blockFill = 0;
};

} // namespace engine

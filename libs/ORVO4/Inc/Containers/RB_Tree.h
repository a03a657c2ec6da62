// RB_Tree: an intrusive red-black tree of RB_Nodes keyed by unsigned 32-bit keys.
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// The links of a tree node. The tree's nil sentinel is one of these.
struct RB_Node_Base_Type {
    u32 m_key;
    RB_Node_Base_Type* m_parent;
    RB_Node_Base_Type* m_left;
    RB_Node_Base_Type* m_right;
    u8 m_red;
    u8 m_in_tree;
};

static_assert(sizeof(RB_Node_Base_Type) == By_Pointer_Size(20, 40), "{key, parent, left, right, red, in-tree}");

class RB_Tree;

/// Base of objects kept in a tree: {virtual-table pointer, links, owning tree}. A node destroyed
/// while in a tree removes itself from it.
class RB_Node : public RB_Node_Base_Type {
public:
    /// An unlinked node with the key.
    explicit RB_Node(u32 key = 0) noexcept;
    virtual ~RB_Node();
    RB_Node(const RB_Node&) = delete;
    RB_Node& operator=(const RB_Node&) = delete;

    /// The key the node is ordered by.
    u32 Key() const noexcept { return m_key; }
    /// Changes the key; only while the node is in no tree.
    void Set_Key(u32 key) noexcept { m_key = key; }
    /// True while the node is in a tree.
    bool Is_In_Tree() const noexcept { return m_in_tree != 0; }
    /// The tree the node is in (null when none).
    RB_Tree* Tree() const noexcept { return m_tree; }

private:
    friend class RB_Tree;
    RB_Tree* m_tree;
};

static_assert(sizeof(RB_Node) == By_Pointer_Size(28, 56), "{virtual-table pointer, links, owning tree}");

/// {ordering object, nil node, root, count}. Equal keys keep their insertion order. The tree
/// owns none of its nodes; destroying it leaves the remaining nodes unlinked.
class RB_Tree {
public:
    RB_Tree() noexcept;
    ~RB_Tree();
    RB_Tree(const RB_Tree&) = delete;
    RB_Tree& operator=(const RB_Tree&) = delete;

    /// Number of nodes in the tree.
    u32 Count() const noexcept { return m_count; }
    /// True when the tree holds no node.
    bool Is_Empty() const noexcept { return m_count == 0; }

    /// Adds the node as a leaf after any nodes with the same key, then rebalances. The node
    /// must be in no tree.
    void Insert(RB_Node* node);
    /// Takes the node out of this tree; nothing when it is in no tree.
    void Remove(RB_Node* node) noexcept;

    /// The first inserted node with the key, or null.
    RB_Node* Find(u32 key) const noexcept;
    /// The first node whose key is key or greater, or null.
    RB_Node* Lower_Bound(u32 key) const noexcept;
    /// The node with the lowest key (first inserted among equals), or null.
    RB_Node* First() const noexcept;
    /// The node with the highest key (last inserted among equals), or null.
    RB_Node* Last() const noexcept;
    /// The node after node in key order, or null.
    RB_Node* Next(const RB_Node* node) const noexcept;
    /// The node before node in key order, or null.
    RB_Node* Prev(const RB_Node* node) const noexcept;

    /// The root (the nil node when empty), for structure checks.
    const RB_Node_Base_Type* Root() const noexcept { return m_root; }
    /// The nil sentinel that ends every path.
    const RB_Node_Base_Type* Nil() const noexcept { return &m_nil; }

private:
    struct Less {
        bool operator()(u32 a, u32 b) const noexcept { return a < b; }
    };

    RB_Node* As_Node(const RB_Node_Base_Type* x) const noexcept;
    RB_Node_Base_Type* Minimum(RB_Node_Base_Type* x) const noexcept;
    RB_Node_Base_Type* Maximum(RB_Node_Base_Type* x) const noexcept;
    void Rotate_Left(RB_Node_Base_Type* x) noexcept;
    void Rotate_Right(RB_Node_Base_Type* x) noexcept;
    void Transplant(RB_Node_Base_Type* u, RB_Node_Base_Type* v) noexcept;
    void Insert_Fixup(RB_Node_Base_Type* z) noexcept;
    void Remove_Fixup(RB_Node_Base_Type* x) noexcept;

    Less m_less;
    RB_Node_Base_Type m_nil;
    RB_Node_Base_Type* m_root;
    u32 m_count;
};

static_assert(sizeof(RB_Tree) == By_Pointer_Size(32, 64), "{ordering object, nil node, root, count}");

} // namespace JQZ_ORVO

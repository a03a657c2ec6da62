// The red-black tree: insertion and deletion with a nil sentinel, relinking nodes in place.
#include "Containers/RB_Tree.h"

#include "Exceptions/Assert.h"

namespace JQZ_ORVO {

namespace {

// Puts a node back into the state its constructor gives it, with null links rather than links to a
// tree's nil. The key stays, so the node can be inserted again.
void Unhook(RB_Node_Base_Type* x) noexcept
{
    x->m_parent = x->m_left = x->m_right = nullptr;
    x->m_red = 0;
    x->m_in_tree = 0;
}

} // namespace

RB_Node::RB_Node(u32 key) noexcept : RB_Node_Base_Type{key, nullptr, nullptr, nullptr, 0, 0}, m_tree(nullptr)
{
}

// A node leaves its tree by itself when it dies. Trees clear m_tree in their own destructor, so
// nodes may also outlive the tree.
RB_Node::~RB_Node()
{
    if (m_in_tree && m_tree)
        m_tree->Remove(this);
}

// The nil sentinel stands for every missing child and for the root's parent. It is black and links
// to itself, so the fix-ups can read colours and children without null checks. Nodes store its
// address, so the tree must not move in memory while it holds nodes.
RB_Tree::RB_Tree() noexcept : m_less(), m_nil{0, &m_nil, &m_nil, &m_nil, 0, 1}, m_root(&m_nil), m_count(0)
{
}

RB_Tree::~RB_Tree()
{
    // Unlink every node without rebalancing: rotate left children up until the root has none,
    // then drop the root and go on with its right subtree.
    RB_Node_Base_Type* x = m_root;
    // This needs no recursion or stack. For a root 2 with children 1 and 3, 1 is lifted above 2
    // and dropped, then 2, then 3. Parent links and colours go stale on the way, which is harmless
    // as Unhook resets them.
    while (x != &m_nil) {
        if (x->m_left != &m_nil) {
            RB_Node_Base_Type* l = x->m_left;
            x->m_left = l->m_right;
            l->m_right = x;
            x = l;
        } else {
            RB_Node_Base_Type* right = x->m_right;
            Unhook(x);
            static_cast<RB_Node*>(x)->m_tree = nullptr;
            x = right;
        }
    }
}

// The nil sentinel is only a base object, not an RB_Node, so it must become null before any cast
// reaches a caller.
RB_Node* RB_Tree::As_Node(const RB_Node_Base_Type* x) const noexcept
{
    return x == &m_nil ? nullptr : static_cast<RB_Node*>(const_cast<RB_Node_Base_Type*>(x));
}

RB_Node_Base_Type* RB_Tree::Minimum(RB_Node_Base_Type* x) const noexcept
{
    while (x->m_left != &m_nil)
        x = x->m_left;
    return x;
}

RB_Node_Base_Type* RB_Tree::Maximum(RB_Node_Base_Type* x) const noexcept
{
    while (x->m_right != &m_nil)
        x = x->m_right;
    return x;
}

// Lifts x's right child y into x's place and hands y's left subtree to x, which keeps the key
// order. The right child must be a real node.
void RB_Tree::Rotate_Left(RB_Node_Base_Type* x) noexcept
{
    RB_Node_Base_Type* y = x->m_right;
    x->m_right = y->m_left;
    // The nil sentinel's parent must not be written here: during a removal it holds the place from
    // which Remove_Fixup climbs.
    if (y->m_left != &m_nil)
        y->m_left->m_parent = x;
    y->m_parent = x->m_parent;
    if (x->m_parent == &m_nil)
        m_root = y;
    else if (x == x->m_parent->m_left)
        x->m_parent->m_left = y;
    else
        x->m_parent->m_right = y;
    y->m_left = x;
    x->m_parent = y;
}

void RB_Tree::Rotate_Right(RB_Node_Base_Type* x) noexcept
{
    RB_Node_Base_Type* y = x->m_left;
    x->m_left = y->m_right;
    if (y->m_right != &m_nil)
        y->m_right->m_parent = x;
    y->m_parent = x->m_parent;
    if (x->m_parent == &m_nil)
        m_root = y;
    else if (x == x->m_parent->m_right)
        x->m_parent->m_right = y;
    else
        x->m_parent->m_left = y;
    y->m_right = x;
    x->m_parent = y;
}

void RB_Tree::Insert(RB_Node* node)
{
    // The assertion may return when its report is answered with ignore, so the check is repeated
    // as a real test.
    JQZ_ASSERT(!node->m_in_tree);
    if (node->m_in_tree)
        return; // linking a node into two trees would corrupt both

    RB_Node_Base_Type* z = node;
    RB_Node_Base_Type* y = &m_nil;
    RB_Node_Base_Type* x = m_root;
    while (x != &m_nil) {
        y = x;
        // Equal keys go right, so nodes with the same key stay in the order of insertion and Next
        // visits them in that order.
        x = m_less(z->m_key, x->m_key) ? x->m_left : x->m_right;
    }
    z->m_parent = y;
    if (y == &m_nil)
        m_root = z;
    else if (m_less(z->m_key, y->m_key))
        y->m_left = z;
    else
        y->m_right = z;
    z->m_left = z->m_right = &m_nil;
    // A new node is red, which leaves the number of black nodes on each path alone; the only rule
    // it can break is that a red node has no red parent, and Insert_Fixup repairs that.
    z->m_red = 1;
    z->m_in_tree = 1;
    node->m_tree = this;
    ++m_count;
    Insert_Fixup(z);
}

// Example with an ascending order: inserting 1, 2, 3 makes 3 a red child of red 2 with a black
// (nil) uncle. 2 turns black, 1 turns red, and Rotate_Left(1) makes 2 the root with red children 1
// and 3.
void RB_Tree::Insert_Fixup(RB_Node_Base_Type* z) noexcept
{
    while (z->m_parent->m_red) {
        RB_Node_Base_Type* p = z->m_parent;
        // A red parent can't be the root, which is black between calls, so the grandparent is a
        // real node.
        RB_Node_Base_Type* g = p->m_parent;
        if (p == g->m_left) {
            RB_Node_Base_Type* uncle = g->m_right;
            // With a red uncle, recolouring is enough: the black moves down from the grandparent
            // to both its children. The grandparent is now red and may clash with its own parent,
            // so the loop goes on from there.
            if (uncle->m_red) {
                p->m_red = 0;
                uncle->m_red = 0;
                g->m_red = 1;
                z = g;
            } else {
                // An inner grandchild is first turned into an outer one; a single rotation of the
                // grandparent would otherwise just move the red pair to the other side.
                if (z == p->m_right) {
                    z = p;
                    Rotate_Left(z);
                    p = z->m_parent;
                }
                p->m_red = 0;
                g->m_red = 1;
                Rotate_Right(g);
            }
        } else {
            RB_Node_Base_Type* uncle = g->m_left;
            if (uncle->m_red) {
                p->m_red = 0;
                uncle->m_red = 0;
                g->m_red = 1;
                z = g;
            } else {
                if (z == p->m_left) {
                    z = p;
                    Rotate_Right(z);
                    p = z->m_parent;
                }
                p->m_red = 0;
                g->m_red = 1;
                Rotate_Left(g);
            }
        }
    }
    // Recolouring may have reached the root and made it red. Blackening it adds one black node to
    // all paths alike.
    m_root->m_red = 0;
}

// Puts subtree v where u hangs. The links of u and the children of v stay untouched, so the caller
// has to finish those.
void RB_Tree::Transplant(RB_Node_Base_Type* u, RB_Node_Base_Type* v) noexcept
{
    if (u->m_parent == &m_nil)
        m_root = v;
    else if (u == u->m_parent->m_left)
        u->m_parent->m_left = v;
    else
        u->m_parent->m_right = v;
    v->m_parent = u->m_parent; // may write the nil node's parent: the fix-up climbs from there
}

// Does nothing for a node that isn't in this tree, so a repeated call is harmless. Nodes are
// relinked rather than having keys swapped, so pointers to other nodes stay valid.
void RB_Tree::Remove(RB_Node* node) noexcept
{
    if (!node->m_in_tree || node->m_tree != this)
        return;

    RB_Node_Base_Type* z = node;
    RB_Node_Base_Type* y = z;
    RB_Node_Base_Type* x;
    // What counts is the colour that vanishes from its place: z's own with at most one child,
    // otherwise that of the successor, which takes over z's colour.
    u8 y_was_red = y->m_red;
    if (z->m_left == &m_nil) {
        x = z->m_right;
        Transplant(z, z->m_right);
    } else if (z->m_right == &m_nil) {
        x = z->m_left;
        Transplant(z, z->m_left);
    } else {
        // The successor takes z's place; it is relinked, never copied.
        y = Minimum(z->m_right);
        y_was_red = y->m_red;
        x = y->m_right;
        if (y->m_parent == z) {
            // This looks redundant but isn't: x may be the nil sentinel, whose parent has to be
            // set for Remove_Fixup to climb from the right place.
            x->m_parent = y;
        } else {
            Transplant(y, y->m_right);
            y->m_right = z->m_right;
            y->m_right->m_parent = y;
        }
        Transplant(z, y);
        y->m_left = z->m_left;
        y->m_left->m_parent = y;
        y->m_red = z->m_red;
    }
    // Taking out a red node changes no black count, so only a lost black needs repair.
    if (!y_was_red)
        Remove_Fixup(x);

    // The sentinel's parent was borrowed for the fix-up; it goes back to its resting state so
    // nothing keeps pointing at a node that may soon be freed.
    m_nil.m_parent = &m_nil;
    m_nil.m_red = 0;
    Unhook(z);
    node->m_tree = nullptr;
    --m_count;
}

// The paths through x are one black short. The loop either moves the shortage up to the parent or
// ends it with rotations; a red x, or the root, absorbs it by turning black.
void RB_Tree::Remove_Fixup(RB_Node_Base_Type* x) noexcept
{
    while (x != m_root && !x->m_red) {
        RB_Node_Base_Type* p = x->m_parent;
        if (x == p->m_left) {
            RB_Node_Base_Type* w = p->m_right;
            // A red sibling is rotated above the parent first, so that the new sibling is black
            // and one of the cases below applies.
            if (w->m_red) {
                w->m_red = 0;
                p->m_red = 1;
                Rotate_Left(p);
                w = p->m_right;
            }
            if (!w->m_left->m_red && !w->m_right->m_red) {
                // Turning the sibling red makes its side one black short too, so the shortage now
                // belongs to the whole subtree under p.
                w->m_red = 1;
                x = p;
            } else {
                // The final rotation needs a red child on the sibling's outer side; if only the
                // inner one is red, this rotation moves the red outward.
                if (!w->m_right->m_red) {
                    w->m_left->m_red = 0;
                    w->m_red = 1;
                    Rotate_Right(w);
                    w = p->m_right;
                }
                w->m_red = p->m_red;
                p->m_red = 0;
                w->m_right->m_red = 0;
                Rotate_Left(p);
                // The shortage is gone; setting x to the root ends the loop and keeps the root
                // black.
                x = m_root;
            }
        } else {
            RB_Node_Base_Type* w = p->m_left;
            if (w->m_red) {
                w->m_red = 0;
                p->m_red = 1;
                Rotate_Right(p);
                w = p->m_left;
            }
            if (!w->m_right->m_red && !w->m_left->m_red) {
                w->m_red = 1;
                x = p;
            } else {
                if (!w->m_left->m_red) {
                    w->m_right->m_red = 0;
                    w->m_red = 1;
                    Rotate_Left(w);
                    w = p->m_left;
                }
                w->m_red = p->m_red;
                p->m_red = 0;
                w->m_left->m_red = 0;
                Rotate_Right(p);
                x = m_root;
            }
        }
    }
    x->m_red = 0;
}

// Returns the first node in order whose key isn't less than the given one, or null. A match
// doesn't end the search but goes on to the left, so among equal keys the earliest inserted is
// found.
RB_Node* RB_Tree::Lower_Bound(u32 key) const noexcept
{
    const RB_Node_Base_Type* x = m_root;
    const RB_Node_Base_Type* found = &m_nil;
    while (x != &m_nil) {
        if (!m_less(x->m_key, key)) {
            found = x;
            x = x->m_left;
        } else {
            x = x->m_right;
        }
    }
    return As_Node(found);
}

RB_Node* RB_Tree::Find(u32 key) const noexcept
{
    RB_Node* node = Lower_Bound(key);
    return node && node->m_key == key ? node : nullptr;
}

RB_Node* RB_Tree::First() const noexcept
{
    return m_root == &m_nil ? nullptr : As_Node(Minimum(m_root));
}

RB_Node* RB_Tree::Last() const noexcept
{
    return m_root == &m_nil ? nullptr : As_Node(Maximum(m_root));
}

// The node must be linked in this tree, since an unlinked one has null links that the nil tests
// don't catch. Without a right subtree, the successor is the first ancestor reached from a left
// child; past the last node the climb ends at nil and gives null.
RB_Node* RB_Tree::Next(const RB_Node* node) const noexcept
{
    const RB_Node_Base_Type* x = node;
    if (x->m_right != &m_nil)
        return As_Node(Minimum(x->m_right));
    const RB_Node_Base_Type* y = x->m_parent;
    while (y != &m_nil && x == y->m_right) {
        x = y;
        y = y->m_parent;
    }
    return As_Node(y);
}

RB_Node* RB_Tree::Prev(const RB_Node* node) const noexcept
{
    const RB_Node_Base_Type* x = node;
    if (x->m_left != &m_nil)
        return As_Node(Maximum(x->m_left));
    const RB_Node_Base_Type* y = x->m_parent;
    while (y != &m_nil && x == y->m_left) {
        x = y;
        y = y->m_parent;
    }
    return As_Node(y);
}

} // namespace JQZ_ORVO

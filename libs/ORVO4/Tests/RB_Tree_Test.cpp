// RB_Tree: red-black invariants, order and duplicates under random insertions and removals.
#include "Containers/RB_Tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Puts an intrusive red-black tree through small fixed cases and a long random mix of insertions
// and removals. The nodes carry their own links and belong to the tests, not to the tree, so
// either side may be destroyed first and must leave the other usable. A full check walks the links
// recursively for colours, parents and black heights, then walks the nodes in key order. The
// insertion number added to the node here lets that second walk see whether equal keys kept their
// order.
struct Keyed : RB_Node {
    explicit Keyed(u32 key, u32 order = 0) : RB_Node(key), m_order(order) {}
    u32 m_order; // when the node was inserted
};

// Black height of the subtree at x, checking colours and parent links on the way; -1 on a fault.
int Check_Subtree(const RB_Tree& tree, const RB_Node_Base_Type* x, const RB_Node_Base_Type* parent,
                  u32& count)
{
    // One sentinel stands for every missing child, so it returns before the parent check. It
    // counts as one black node: a lone black root gives 1 + 1 = 2.
    if (x == tree.Nil())
        return 1;
    ++count;
    EXPECT_EQ(x->m_parent, parent);
    EXPECT_EQ(x->m_in_tree, 1);
    EXPECT_EQ(static_cast<const RB_Node*>(x)->Tree(), &tree);
    if (x->m_red) {
        EXPECT_FALSE(x->m_left->m_red) << "a red node has black children";
        EXPECT_FALSE(x->m_right->m_red) << "a red node has black children";
    }
    const int left = Check_Subtree(tree, x->m_left, x, count);
    const int right = Check_Subtree(tree, x->m_right, x, count);
    EXPECT_EQ(left, right) << "every path has the same number of black nodes";
    // A fault on the right alone makes the two sides differ; faults on both sides are equal at -1
    // and need the first test.
    if (left < 0 || left != right)
        return -1;
    return left + (x->m_red ? 0 : 1);
}

void Check_Tree(const RB_Tree& tree)
{
    const RB_Node_Base_Type* nil = tree.Nil();
    EXPECT_EQ(nil->m_red, 0);
    EXPECT_EQ(nil->m_in_tree, 1);
    EXPECT_EQ(nil->m_left, nil);
    EXPECT_EQ(nil->m_right, nil);
    EXPECT_FALSE(tree.Root()->m_red) << "the root is black";
    u32 count = 0;
    // The root's parent is the sentinel, not null. An empty tree gives 1, so only a fault fails
    // here.
    EXPECT_GT(Check_Subtree(tree, tree.Root(), nil, count), 0);
    EXPECT_EQ(count, tree.Count());

    // In order: keys ascend, equal keys in insertion order; Prev walks the same way back.
    u32 walked = 0;
    const RB_Node* previous = nullptr;
    for (const RB_Node* n = tree.First(); n; n = tree.Next(n), ++walked) {
        if (previous) {
            EXPECT_LE(previous->Key(), n->Key());
            if (previous->Key() == n->Key()) {
                // The cast requires every node in a checked tree to be a Keyed, with m_order
                // rising at each insertion.
                EXPECT_LT(static_cast<const Keyed*>(previous)->m_order, static_cast<const Keyed*>(n)->m_order);
            }
            EXPECT_EQ(tree.Prev(n), previous);
        }
        previous = n;
    }
    EXPECT_EQ(previous, tree.Last());
    EXPECT_EQ(walked, tree.Count());
}

std::vector<u32> Keys_In_Order(const RB_Tree& tree)
{
    std::vector<u32> keys;
    for (const RB_Node* n = tree.First(); n; n = tree.Next(n))
        keys.push_back(n->Key());
    return keys;
}

} // namespace

TEST(RB_Tree, Empty_Tree)
{
    RB_Tree tree;
    EXPECT_EQ(tree.Count(), 0u);
    // An empty tree's root is the sentinel, while First and Find give null, so callers need a
    // different test for each.
    EXPECT_EQ(tree.Root(), tree.Nil());
    EXPECT_EQ(tree.First(), nullptr);
    EXPECT_EQ(tree.Find(3), nullptr);
    Check_Tree(tree);
}

TEST(RB_Tree, Node_Layout)
{
    Keyed node(0xA1B2C3D4u);
    u32 key_word;
    // Reads the word at offset 8 of RB_Node on a 64-bit build, or 4 on a 32-bit one.
    std::memcpy(&key_word, reinterpret_cast<const u8*>(static_cast<const RB_Node*>(&node)) + sizeof(void*), 4);
    EXPECT_EQ(key_word, 0xA1B2C3D4u) << "the key follows the virtual-table pointer";
    EXPECT_FALSE(node.Is_In_Tree());
    EXPECT_EQ(node.Tree(), nullptr);
}

TEST(RB_Tree, Duplicates_Keep_Insertion_Order)
{
    RB_Tree tree;
    Keyed first(5, 1), second(5, 2), three(3, 3);
    tree.Insert(&first);
    tree.Insert(&second);
    tree.Insert(&three);
    EXPECT_EQ(tree.Count(), 3u);
    EXPECT_EQ(Keys_In_Order(tree), (std::vector<u32>{3, 5, 5}));
    EXPECT_EQ(tree.Next(&three), &first);
    EXPECT_EQ(tree.Find(5), &first) << "Find gives the first inserted of equal keys";
    // No key is 4, so the bound is the earlier of the two fives; nothing reaches 6, which gives
    // null.
    EXPECT_EQ(tree.Lower_Bound(4), &first);
    EXPECT_EQ(tree.Lower_Bound(6), nullptr);
    Check_Tree(tree);

    tree.Remove(&first);
    EXPECT_EQ(tree.Find(5), &second);
    EXPECT_FALSE(first.Is_In_Tree());
    // A removed node's links are null, not the sentinel.
    EXPECT_EQ(first.m_parent, nullptr);
    EXPECT_EQ(first.m_left, nullptr);
    EXPECT_EQ(first.m_right, nullptr);
    tree.Remove(&first); // not in the tree: nothing
    EXPECT_EQ(tree.Count(), 2u);
    Check_Tree(tree);
}

TEST(RB_Tree, A_Destroyed_Node_Leaves_Its_Tree)
{
    RB_Tree tree;
    Keyed kept(1, 1);
    tree.Insert(&kept);
    {
        // This node dies while linked, so its destructor must take it out, or the tree would keep
        // pointers into a dead stack object.
        Keyed temporary(2, 2);
        tree.Insert(&temporary);
        EXPECT_EQ(tree.Count(), 2u);
    }
    EXPECT_EQ(tree.Count(), 1u);
    EXPECT_EQ(tree.Find(2), nullptr);
    Check_Tree(tree);
}

TEST(RB_Tree, A_Destroyed_Tree_Leaves_Its_Nodes_Unlinked)
{
    std::vector<std::unique_ptr<Keyed>> nodes;
    {
        RB_Tree tree;
        for (u32 i = 0; i < 100; ++i) {
            // The keys run 0, 7, 1, 8 and so on through 13 values, so the 100 nodes include many
            // duplicates.
            nodes.push_back(std::make_unique<Keyed>(i * 7 % 13, i));
            tree.Insert(nodes.back().get());
        }
    }
    for (const auto& node : nodes) {
        EXPECT_FALSE(node->Is_In_Tree());
        EXPECT_EQ(node->Tree(), nullptr);
    }
    nodes.clear(); // their destructors must not reach the dead tree
}

TEST(RB_Tree, Invariants_Hold_Under_Random_Inserts_And_Removals)
{
    // The fixed seed makes a failing run repeat exactly.
    std::mt19937 random(20051205u);
    constexpr u32 Node_Count = 3000;
    std::vector<std::unique_ptr<Keyed>> nodes;
    for (u32 i = 0; i < Node_Count; ++i)
        nodes.push_back(std::make_unique<Keyed>(0));

    RB_Tree tree;
    u32 order = 0;
    u32 in_tree = 0;
    for (u32 step = 0; step < 30000; ++step) {
        Keyed& node = *nodes[random() % Node_Count];
        if (node.Is_In_Tree()) {
            tree.Remove(&node);
            --in_tree;
        } else {
            // Few distinct keys, so that many duplicates meet rotations.
            node.Set_Key(random() % 200);
            // The key and number change only while the node is out of the tree. A returning node
            // goes behind its equals, so it needs a new number.
            node.m_order = ++order;
            tree.Insert(&node);
            ++in_tree;
        }
        ASSERT_EQ(tree.Count(), in_tree);
        // The full walk is costly, so it runs at 30 points, while the count is compared after
        // every step.
        if (step % 1000 == 999) {
            Check_Tree(tree);
            if (testing::Test::HasFailure())
                return;
        }
    }
    // Drain in random order down to empty.
    for (u32 i = 0; i < Node_Count; ++i) {
        // 7919 shares no factor with 3000, so each index comes up exactly once, in a scattered but
        // fixed order.
        Keyed& node = *nodes[(i * 7919u) % Node_Count];
        if (node.Is_In_Tree())
            tree.Remove(&node);
    }
    EXPECT_EQ(tree.Count(), 0u);
    EXPECT_EQ(tree.Root(), tree.Nil());
    Check_Tree(tree);
}

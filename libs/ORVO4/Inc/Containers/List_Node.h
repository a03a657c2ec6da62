// List_Node: a node of an intrusive circular doubly-linked list.
#pragma once

namespace JQZ_ORVO {

/// {next, previous}. An unlinked node points to itself both ways; a list is usually a head node
/// whose ring holds the members. Destroying a node detaches it. A copy starts unlinked: links
/// belong to the node, not to its value.
class List_Node {
public:
    List_Node() noexcept : m_next(this), m_prev(this) {}
    List_Node(const List_Node&) noexcept : List_Node() {}
    List_Node& operator=(const List_Node&) noexcept { return *this; }
    ~List_Node() { Detach(); }

    /// True when the node shares a ring with another node.
    bool Is_Linked() const noexcept { return m_next != this; }
    /// The following node (itself when unlinked).
    List_Node* Next() const noexcept { return m_next; }
    /// The preceding node (itself when unlinked).
    List_Node* Prev() const noexcept { return m_prev; }

    /// Links the neighbours to each other and makes the node point to itself.
    void Detach() noexcept
    {
        m_next->m_prev = m_prev;
        m_prev->m_next = m_next;
        m_next = m_prev = this;
    }

    /// Detaches, then links the node just before pos (at the end of the list when pos is its head).
    void Insert_Before(List_Node* pos) noexcept
    {
        Detach();
        m_next = pos;
        m_prev = pos->m_prev;
        m_prev->m_next = this;
        pos->m_prev = this;
    }

    /// Detaches, then links the node just after pos (at the front of the list when pos is its head).
    void Insert_After(List_Node* pos) noexcept
    {
        Detach();
        m_prev = pos;
        m_next = pos->m_next;
        m_next->m_prev = this;
        pos->m_next = this;
    }

private:
    List_Node* m_next;
    List_Node* m_prev;
};

static_assert(sizeof(List_Node) == 2 * sizeof(void*), "a list node is {next, previous}");

} // namespace JQZ_ORVO

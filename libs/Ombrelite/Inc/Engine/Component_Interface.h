// Component interfaces: objects found by interface type and 32-bit id, and weak handles to them.
#pragma once

#include "Base/Types.h"
#include "Containers/RB_Tree.h"
#include "Containers/Ref_Counted.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// One link of a ring of weak handles; an unlinked link points at itself.
class Weak_Handle_Link {
public:
    Weak_Handle_Link() = default;
    Weak_Handle_Link(const Weak_Handle_Link&) = delete;
    Weak_Handle_Link& operator=(const Weak_Handle_Link&) = delete;
    ~Weak_Handle_Link() { Unlink(); }

protected:
    template <class>
    friend class Component_Interface_Base;

    /// Links this at the tail of the ring that head starts.
    void Link_Before(Weak_Handle_Link* head)
    {
        Unlink();
        m_next = head;
        m_prev = head->m_prev;
        m_prev->m_next = this;
        head->m_prev = this;
    }
    /// Leaves the ring; links to itself.
    void Unlink()
    {
        m_prev->m_next = m_next;
        m_next->m_prev = m_prev;
        m_next = m_prev = this;
    }

    Weak_Handle_Link* m_next = this;
    Weak_Handle_Link* m_prev = this;
    void* m_target = nullptr;
};

/// A pointer to a component that reads null once the component has died.
template <class T>
class Weak_Handle : public Weak_Handle_Link {
public:
    /// The component, or null.
    T* Get() const { return static_cast<T*>(m_target); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return m_target != nullptr; }
    /// Lets go of the component; harmless when it has died.
    void Release()
    {
        Unlink();
        m_target = nullptr;
    }
    /// Points at other's component, joining its ring (empty when other is); other is unchanged.
    void Copy_From(const Weak_Handle& other)
    {
        if (&other == this)
            return;
        Release();
        if (other.m_target) {
            Link_Before(const_cast<Weak_Handle*>(&other));
            m_target = other.m_target;
        }
    }
};

/// The registry of one interface type: its tree of registered interfaces keyed by component id.
struct Component_Registry : public JQZ_ORVO::Ref_Counted {
    JQZ_ORVO::RB_Tree m_tree;
};

/// Base of every component that others find by id: enters it into the registry of T and clears
/// the weak handles to it when it dies. Main thread only.
template <class T>
class Component_Interface_Base : public JQZ_ORVO::RB_Node {
public:
    ~Component_Interface_Base() override
    {
        Leave();
        m_handles.Unlink();
        m_registry.Reset();
        if (Is_In_Tree())
            Tree()->Remove(this);
    }

    /// Registers object under id (the constructor's job, before any handle is attached).
    void Set_Id(JQZ_ORVO::u32 id, T* object)
    {
        JQZ_ORVO::Ref_Ptr<Component_Registry> registry(&Registry());
        if (Is_In_Tree())
            Tree()->Remove(this);
        m_registry = registry;
        Set_Key(id);
        m_registry->m_tree.Insert(this);
        m_handles.Unlink();
        m_object = object;
    }

    /// Leaves the registry and clears every handle; the destructor runs it.
    void Leave()
    {
        if (!m_registry)
            return;
        if (Is_In_Tree())
            Tree()->Remove(this);
        m_object = nullptr;
        for (Weak_Handle_Link* h = m_handles.m_next; h != &m_handles; h = h->m_next)
            h->m_target = nullptr;
        m_registry.Reset();
    }

    /// The component id (the tree key).
    JQZ_ORVO::u32 Get_Id() const { return Key(); }
    /// The object that handles receive.
    T* Get_Object() const { return m_object; }

    /// The registry of T, created on first use and kept until the process ends.
    static Component_Registry& Registry()
    {
        if (!s_registry) {
            s_registry = new Component_Registry;
            s_registry->Add_Ref(); // the global pointer's reference
        }
        return *s_registry;
    }

    /// The first registered interface with id, in tree order, or null.
    static Component_Interface_Base* Find(JQZ_ORVO::u32 id)
    {
        return static_cast<Component_Interface_Base*>(Registry().m_tree.Find(id));
    }

    /// Attaches handle at the tail of the ring.
    void Attach(Weak_Handle<T>& handle)
    {
        handle.Link_Before(&m_handles);
        handle.m_target = m_object;
    }

protected:
    Component_Interface_Base() = default;

private:
    inline static Component_Registry* s_registry = nullptr;

    JQZ_ORVO::Ref_Ptr<Component_Registry> m_registry;
    Weak_Handle_Link m_handles; // the ring head
    T* m_object = nullptr;
};

/// The component of interface T registered under id, or null.
template <class T>
T* Find_Component(JQZ_ORVO::u32 id)
{
    Component_Interface_Base<T>* found = Component_Interface_Base<T>::Find(id);
    return found ? found->Get_Object() : nullptr;
}

/// Points handle at the component of interface T registered under id; empty when none.
template <class T>
void Find_Component_Handle(JQZ_ORVO::u32 id, Weak_Handle<T>& handle)
{
    handle.Release();
    if (Component_Interface_Base<T>* found = Component_Interface_Base<T>::Find(id))
        found->Attach(handle);
}

} // namespace JQZ_Ombrelite_Jul_2007

// Spulet_Runner_Impl: one group per kind, each with a pool of reusable tasks that own a spulet.
#include "Platform/Spulet/Spulet_Runner.h"

#include "Containers/Vector.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Task_Bagger.h"
#include "Exceptions/Assert.h"

#include <unordered_map>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;

namespace {

class Spulet_Runner_Task : public Task {
public:
    explicit Spulet_Runner_Task(const Spulet_Descriptor* descriptor) : m_descriptor(descriptor)
    {
        descriptor->m_factory(m_spulet);
    }

    void Run(Task_Value, Task_Value, Task_Value, Task_Value) override
    {
        if (m_spulet)
            m_spulet->Run(m_value);
    }
    void Release() override { m_value = 0; }
    const char* Name() const override { return m_descriptor->m_name; }

    u32 m_value = 0;
    u32 m_job = Task_Bagger::No_Job;

private:
    const Spulet_Descriptor* m_descriptor;
    JQZ_ORVO::Owner_Ptr<Spulet> m_spulet;
};

struct Group {
    const Spulet_Descriptor* m_descriptor;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<Spulet_Runner_Task>> m_pool;
    u32 m_queued = 0; // pool tasks queued since the last finish
};

class Spulet_Runner_Impl : public Spulet_Runner {
public:
    ~Spulet_Runner_Impl() override
    {
        // Spulets queued but never started may still be on the workers: their tasks die here.
        Sync_Queued();
        m_is_running = false;
        for (Group* group : m_groups)
            delete group;
    }

    bool Is_Running() const override { return m_is_running; }

    void Queue(const Spulet_Descriptor* descriptor, u32 value) override
    {
        JQZ_ASSERT(!m_is_running);
        Group* group;
        const auto found = m_group_map.find(descriptor);
        if (found != m_group_map.end()) {
            group = Group_At(found->second);
        } else {
            group = new Group{descriptor, {}, 0};
            m_groups.Append(group);
            m_group_map.emplace(descriptor, m_groups.Size() - 1);
        }
        if (group->m_queued == group->m_pool.Size())
            group->m_pool.Append(JQZ_ORVO::Owner_Ptr<Spulet_Runner_Task>(new Spulet_Runner_Task(descriptor)));
        Spulet_Runner_Task* task = group->m_pool[group->m_queued].Get();
        task->m_value = value;
        ++group->m_queued;
        if (Task_Bagger* bagger = Bagger()) {
            task->m_job = bagger->Add(task, 0, 0, 0, 0);
        } else {
            // No worker pool in this program: the spulet runs here and now.
            task->Run(0, 0, 0, 0);
            task->m_job = Task_Bagger::No_Job;
        }
    }

    void Queue_And_Start(const Spulet_Descriptor* descriptor, u32 value) override
    {
        Queue(descriptor, value);
        Start();
    }

    void Start() override
    {
        JQZ_ASSERT(!m_is_running);
        m_is_running = true;
    }

    void Finish() override
    {
        if (!m_is_running)
            return;
        Sync_Queued();
        m_is_running = false;
    }

    void Run_Now(const Spulet_Descriptor* descriptor, u32 value) override
    {
        JQZ_ORVO::Owner_Ptr<Spulet> spulet;
        descriptor->m_factory(spulet);
        if (spulet)
            spulet->Run(value);
    }

private:
    // Waits for every queued spulet, kind by kind in the order the kinds were first queued (never
    // in an order their addresses give), and empties the queues.
    void Sync_Queued()
    {
        Task_Bagger* bagger = Bagger();
        for (Group* group : m_groups) {
            for (u32 i = 0; i < group->m_queued; ++i) {
                Spulet_Runner_Task* task = group->m_pool[i].Get();
                if (bagger)
                    bagger->Sync(task->m_job);
                task->m_job = Task_Bagger::No_Job;
            }
            group->m_queued = 0;
        }
    }

    Group* Group_At(u32 index) { return m_groups[index]; }

    static Task_Bagger* Bagger()
    {
        return Find_Task_Bagger(Get_Component_Id_Registry().Get_Id("system"));
    }

    JQZ_ORVO::Vector<Group*> m_groups;
    // Descriptor -> index in m_groups, keyed by the whole pointer: kinds never share a group.
    std::unordered_map<const Spulet_Descriptor*, u32> m_group_map;
    bool m_is_running = false;
};

} // namespace

void Create_Spulet_Runner(JQZ_ORVO::Owner_Ptr<Spulet_Runner>& out)
{
    out.Reset(new Spulet_Runner_Impl);
}

} // namespace JQZ_Ombrelite_Jul_2007

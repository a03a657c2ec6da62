// The spulet runner: small per-frame units of work of one kind, run on the task bagger's workers.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// One unit of work; each queued spulet runs on its own object.
class Spulet {
public:
    virtual ~Spulet() = default;
    /// The work, with the value given when it was queued.
    virtual void Run(JQZ_ORVO::u32 value) = 0;
};

/// A spulet kind, supplied (and kept alive) by the user.
struct Spulet_Descriptor {
    /// The kind's name, the name of its tasks.
    const char* m_name;
    /// Makes a new spulet object of the kind.
    void (*m_factory)(JQZ_ORVO::Owner_Ptr<Spulet>& out);
};

/// Not running -> queue spulets -> Start -> running -> Finish -> not running. Main thread only.
class Spulet_Runner {
public:
    virtual ~Spulet_Runner() = default;
    /// True between Start and Finish.
    virtual bool Is_Running() const = 0;
    /// Hands a spulet of the kind to the task bagger at once; only while not running.
    virtual void Queue(const Spulet_Descriptor* descriptor, JQZ_ORVO::u32 value) = 0;
    /// Queue, then Start.
    virtual void Queue_And_Start(const Spulet_Descriptor* descriptor, JQZ_ORVO::u32 value) = 0;
    /// Marks the runner running; only while not running.
    virtual void Start() = 0;
    /// Waits for every queued spulet; then not running. Nothing while not running.
    virtual void Finish() = 0;
    /// Runs one spulet of the kind on the calling thread.
    virtual void Run_Now(const Spulet_Descriptor* descriptor, JQZ_ORVO::u32 value) = 0;
};

/// Makes a runner (not running, no groups).
void Create_Spulet_Runner(JQZ_ORVO::Owner_Ptr<Spulet_Runner>& out);

} // namespace JQZ_Ombrelite_Jul_2007

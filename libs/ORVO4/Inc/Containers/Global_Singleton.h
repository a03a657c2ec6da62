// Global_Singleton: base that publishes the one instance of a class in a global pointer.
#pragma once

namespace JQZ_ORVO {

/// The constructor stores the instance in the class's one global pointer, the destructor sets it
/// back to null. The pointer refers to this base (which need not be the object's first base);
/// Instance() converts it. Accessors do not check: before construction and after destruction
/// they give null.
template <class T>
class Global_Singleton {
public:
    Global_Singleton(const Global_Singleton&) = delete;
    Global_Singleton& operator=(const Global_Singleton&) = delete;

    /// The instance (null when none exists).
    static T* Instance() noexcept { return static_cast<T*>(m_instance); }

    /// The instance by reference (it must exist).
    static T& Get() noexcept { return *static_cast<T*>(m_instance); }

protected:
    Global_Singleton() noexcept { m_instance = this; }
    virtual ~Global_Singleton() { m_instance = nullptr; }

private:
    static inline Global_Singleton* m_instance = nullptr;
};

} // namespace JQZ_ORVO

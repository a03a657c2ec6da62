// Callback and call-result registrations: handlers the online platform calls from SteamAPI_RunCallbacks.
#pragma once

#include "Online/Online_Types.h"

class Online_Context;

/// Base of every registration; the context that holds it fills the bookkeeping members.
class CCallbackBase {
public:
    CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;
    virtual ~CCallbackBase() = default;

    /// Delivers a callback record.
    virtual void Run(void* param) = 0;
    /// Delivers the result of `call`; `io_failure` is true when the request could not be carried out.
    virtual void Run(void* param, bool io_failure, SteamAPICall_t call) = 0;

    /// The context this is registered with, or null.
    Online_Context* m_context = nullptr;
    /// Callback id while registered as a callback, else 0.
    int m_callback_id = 0;
};

/// Registers `callback` for every record with id `callback_id`, with the current context.
void SteamAPI_RegisterCallback(CCallbackBase* callback, int callback_id);
/// Stops delivery to `callback`; safe when not registered, also during a delivery.
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
/// Binds `callback` to the result of `call`, with the current context.
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
/// Unbinds `callback` from `call`; a result not yet delivered is dropped.
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

/// A member function of `T` called for every record `P` (which names its `Callback_Id`).
template <class T, class P>
class CCallback : public CCallbackBase {
public:
    using Function = void (T::*)(P*);

    /// Unregistered.
    CCallback() = default;
    /// Registered with the current context.
    CCallback(T* object, Function function) { Register(object, function); }
    ~CCallback() override { Unregister(); }

    /// Registers (again) with the current context.
    void Register(T* object, Function function)
    {
        Unregister();
        m_object = object;
        m_function = function;
        SteamAPI_RegisterCallback(this, P::Callback_Id);
    }
    /// Stops delivery.
    void Unregister()
    {
        if (m_context != nullptr)
            SteamAPI_UnregisterCallback(this);
    }
    /// True while a context delivers to this.
    bool IsRegistered() const { return m_context != nullptr; }

    void Run(void* param) override { (m_object->*m_function)(static_cast<P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }

private:
    T* m_object = nullptr;
    Function m_function = nullptr;
};

/// A member function of `T` called once with the result `P` of one request.
template <class T, class P>
class CCallResult : public CCallbackBase {
public:
    using Function = void (T::*)(P*, bool io_failure);

    CCallResult() = default;
    ~CCallResult() override { Cancel(); }

    /// Waits for `call` (dropping any earlier one); a call of 0 binds nothing.
    void Set(SteamAPICall_t call, T* object, Function function)
    {
        Cancel();
        m_object = object;
        m_function = function;
        m_call = call;
        if (call != k_uAPICallInvalid)
            SteamAPI_RegisterCallResult(this, call);
    }
    /// True while waiting for a result.
    bool IsActive() const { return m_call != k_uAPICallInvalid; }
    /// Stops waiting; the result is dropped.
    void Cancel()
    {
        if (m_call != k_uAPICallInvalid && m_context != nullptr)
            SteamAPI_UnregisterCallResult(this, m_call);
        m_call = k_uAPICallInvalid;
    }

    void Run(void* param) override { Run(param, false, m_call); }
    void Run(void* param, bool io_failure, SteamAPICall_t) override
    {
        // Cleared first: the handler may bind a new request.
        m_call = k_uAPICallInvalid;
        (m_object->*m_function)(static_cast<P*>(param), io_failure);
    }

private:
    T* m_object = nullptr;
    Function m_function = nullptr;
    SteamAPICall_t m_call = k_uAPICallInvalid;
};

// Network: the interface through which the game talks to its co-op peer, and its global instance.
#pragma once

#include "Base/Types.h"
#include "Network/Network_Error.h"

class Network_Listener;
class Task_Sequence;

/// Receives the network's serializer passes (nothing registers one yet; the passes stay).
class Network_Serializer {
public:
    virtual ~Network_Serializer() = default;
    /// The in-game step pass.
    virtual void On_Game_Step(float dt) = 0;
    /// The per-frame pass.
    virtual void On_Frame(float dt) = 0;
    /// The network closes.
    virtual void On_Close() = 0;
};

/// Carries messages between the two machines of a co-op game. Messages are [u32 type][payload];
/// every registered listener receives every message and filters by type itself.
class Network {
public:
    /// Network states.
    enum State : JQZ_ORVO::u32 { state_initializing = 0, state_ready = 1, state_closing = 2, state_closed = 3 };

    virtual ~Network() = default;

    /// Queues the initialize task.
    virtual void Initialize() {}
    /// Queues the close task.
    virtual void Shutdown() {}
    /// The network state.
    virtual JQZ_ORVO::u32 Get_State() const { return state_closed; }
    virtual void Add_Serializer(Network_Serializer*) {}
    virtual void Remove_Serializer(Network_Serializer*) {}
    /// Registers a receiver; returns the new number of listeners.
    virtual JQZ_ORVO::u32 Add_Listener(Network_Listener* listener) = 0;
    /// Unregisters a receiver (nothing when it is not registered).
    virtual void Remove_Listener(Network_Listener* listener) = 0;
    /// The receive pass: hands every waiting message to the listeners, then ticks the task queue.
    virtual void Update(float dt) = 0;
    /// The serializers' in-game step pass (in a session only).
    virtual void Notify_Serializers(float) {}
    /// The serializers' per-frame pass.
    virtual void Update_Serializers(float dt) = 0;
    /// Sends size bytes of data as a message of the type (a listener id); false when not sent.
    virtual bool Send(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size, bool reliable) = 0;
    /// Seconds on the clock both machines read (see Network_Clock).
    virtual float Get_Time() const { return 0.0f; }
    /// Starts a ping exchange when one is due; the average round trip in seconds.
    virtual float Update_Ping() { return 0.0f; }
    /// Forgets the session error.
    virtual void Clear_Error() {}
    /// The session error.
    virtual Network_Error Get_Error() const { return Network_Error(); }
    /// Keeps the larger of the session error and error.
    virtual void Record_Error(const Network_Error&) {}
    /// Ready and signed in to the online platform.
    virtual bool Is_Active() const { return false; }
    /// In a session with a live link to the peer.
    virtual bool Is_Connected() const { return false; }
    /// Members of the session's lobby (1 outside one).
    virtual JQZ_ORVO::u32 Get_Member_Count() const { return 1; }
    /// True unless this machine is the client of a running online game (so a lone machine hosts).
    virtual bool Is_Host() const = 0;
    /// True only while an online game that the other machine hosts is running.
    virtual bool Is_Client() const = 0;
    /// No error while the online platform is signed in, else connection_lost.
    virtual Network_Error Get_Platform_Error() const { return Network_Error(); }
    /// The serial queue that every network and matching operation runs on (null: none).
    virtual Task_Sequence* Get_Task_Queue() { return nullptr; }
};

/// The game's network object, or null when none exists.
Network* Get_Network();
/// True unless this machine is the client of a running online game (also without a network object).
bool Is_Network_Host();

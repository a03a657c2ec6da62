// Loopback_Network: two in-process networks joined to each other, and a fixed online session, for tests.
#pragma once

#include "Network/Network.h"
#include "Network/Network_Listener.h"
#include "Network/Session/Online_Matching.h"

#include <algorithm>
#include <cstring>
#include <vector>

/// One side of a pair: Send queues the message on the peer, whose Update hands it to its
/// listeners. Every send is also recorded. Without a peer nothing is sent.
class Loopback_Network : public Network {
public:
    struct Message {
        JQZ_ORVO::u32 m_type;
        std::vector<JQZ_ORVO::u8> m_bytes;
        bool m_reliable;
    };

    explicit Loopback_Network(bool client) : m_client(client) {}

    /// Joins two networks to each other.
    static void Connect(Loopback_Network& a, Loopback_Network& b)
    {
        a.m_peer = &b;
        b.m_peer = &a;
    }

    JQZ_ORVO::u32 Add_Listener(Network_Listener* listener) override
    {
        m_listeners.push_back(listener);
        return static_cast<JQZ_ORVO::u32>(m_listeners.size());
    }
    void Remove_Listener(Network_Listener* listener) override
    {
        auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (it != m_listeners.end())
            m_listeners.erase(it);
    }
    void Update(float) override
    {
        std::vector<Message> inbox;
        inbox.swap(m_inbox);
        for (const Message& m : inbox)
            Deliver(m.m_type, m.m_bytes.data(), static_cast<JQZ_ORVO::u32>(m.m_bytes.size()));
    }
    void Update_Serializers(float) override {}
    bool Send(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size, bool reliable) override
    {
        const auto* bytes = static_cast<const JQZ_ORVO::u8*>(data);
        Message m{type, std::vector<JQZ_ORVO::u8>(bytes, bytes + size), reliable};
        m_sent.push_back(m);
        if (!m_peer)
            return false;
        m_peer->m_inbox.push_back(std::move(m));
        return true;
    }
    bool Is_Host() const override { return !m_client; }
    bool Is_Client() const override { return m_client; }

    /// Hands one raw message to the listeners at once, as if it had just arrived.
    void Deliver(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size)
    {
        const std::vector<Network_Listener*> listeners = m_listeners;
        for (Network_Listener* l : listeners)
            l->Receive(type, data, size);
    }

    /// Every message sent through this side, in order.
    std::vector<Message> m_sent;
    /// Messages waiting for this side's Update.
    std::vector<Message> m_inbox;
    bool m_client;

private:
    Loopback_Network* m_peer = nullptr;
    std::vector<Network_Listener*> m_listeners;
};

/// An online session with a fixed number of gamers.
class Fixed_Online_Matching : public Online_Matching {
public:
    explicit Fixed_Online_Matching(JQZ_ORVO::u32 players) : m_players(players) {}
    JQZ_ORVO::u32 Get_Current_Player_Cnt() const override { return m_players; }
    JQZ_ORVO::u32 m_players;
};

// Network_Impl: the game's network object; without a session it has no peer.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Network/Network.h"

/// The network of the game. Until a session exists it is closed: nothing is sent (a send is
/// ignored with a warning) and nothing arrives.
class Network_Impl : public Network {
public:
    /// Becomes the game's network object (Get_Network).
    Network_Impl();
    /// Stops being the game's network object.
    ~Network_Impl() override;

    JQZ_ORVO::u32 Add_Listener(Network_Listener* listener) override;
    void Remove_Listener(Network_Listener* listener) override;
    void Update(float dt) override;
    void Update_Serializers(float dt) override;
    bool Send(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size, bool reliable) override;
    bool Is_Host() const override;
    bool Is_Client() const override;

private:
    JQZ_ORVO::Vector<Network_Listener*> m_listeners;
};

/// Creates the game's network object into holder.
void Create_Network(JQZ_ORVO::Owner_Ptr<Network>& holder);

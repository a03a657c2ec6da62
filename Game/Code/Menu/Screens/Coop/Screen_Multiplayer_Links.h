// Screen_Multiplayer_Links: the network and online matching the co-op menu screens talk through.
#pragma once

class Network;
class Online_Matching;

/// Null members mean the game's own (Get_Network, Get_Online_Matching).
struct Coop_Menu_Links {
    Network* m_network = nullptr;
    Online_Matching* m_matching = nullptr;
};

/// Replaces the game's objects for the co-op screens (tests run two machines in one process);
/// null restores them. The links must outlive their use.
void Set_Coop_Menu_Links(const Coop_Menu_Links* links);
Network* Get_Coop_Menu_Network();
Online_Matching* Get_Coop_Menu_Matching();

// A forger who reads the transport's fields of one end of a link off the wire and sends, from that
// end's own socket (its address and port), datagrams framed as the transport frames them.
#pragma once

#include <arpa/inet.h>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

#include "Base/Types.h"

namespace Link_Forger {

enum class Command { Reliable_Send, Disconnect };

/// The datagram of one command for the other end of `peer`'s link, with the header that end
/// expects: the n-th of a flood takes the n-th sequence number after the last one on the wire.
inline std::vector<JQZ_ORVO::u8> Frame(Command command, const ENetPeer& peer, bool sent_at_time_zero, JQZ_ORVO::u32 n)
{
    using JQZ_ORVO::u16;
    using JQZ_ORVO::u8;
    ENetProtocolHeader header;
    header.peerID = htons(u16(peer.outgoingPeerID | (peer.outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT) |
                              ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
    header.sentTime = htons(sent_at_time_zero ? 0 : u16(enet_time_get() + n));
    std::vector<u8> datagram(sizeof header);
    memcpy(datagram.data(), &header, sizeof header);
    const auto append = [&datagram](const void* bytes, size_t size) {
        datagram.insert(datagram.end(), static_cast<const u8*>(bytes), static_cast<const u8*>(bytes) + size);
    };
    if (command == Command::Reliable_Send) {
        static const char payload[] = "a forged step of the partner: 37 b."; // 37 bytes with its end
        ENetProtocolSendReliable send;
        send.header.command = u8(int(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
        send.header.channelID = 0;
        send.header.reliableSequenceNumber = htons(u16(peer.channels[0].outgoingReliableSequenceNumber + 1 + n));
        send.dataLength = htons(u16(sizeof payload));
        append(&send, sizeof send);
        append(payload, sizeof payload);
    } else {
        ENetProtocolDisconnect disconnect;
        disconnect.header.command = u8(int(ENET_PROTOCOL_COMMAND_DISCONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
        disconnect.header.channelID = 0xFF;
        disconnect.header.reliableSequenceNumber = htons(u16(peer.outgoingReliableSequenceNumber + 1 + n));
        disconnect.data = 0;
        append(&disconnect, sizeof disconnect);
    }
    return datagram;
}

/// Sends the datagram from `socket` to the loopback port, past the transport; false when the
/// system did not take it whole.
inline bool Send_From(ENetSocket socket, JQZ_ORVO::u16 port, const std::vector<JQZ_ORVO::u8>& datagram)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           ssize_t(datagram.size());
}

} // namespace Link_Forger

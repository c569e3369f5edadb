#pragma once

#include "inbounddatagram.h"

// A service's part in a shared UDP port: it takes the datagrams that are meant for it.
class DatagramHandler
{
public:
    virtual ~DatagramHandler() = default;
    // Returns true when the datagram belonged to this handler.
    virtual bool handleDatagram(const InboundDatagram &datagram) = 0;
};

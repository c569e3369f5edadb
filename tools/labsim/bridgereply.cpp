/*
 * Builds the reply at no less than its full size and cuts it last, so the fixed offsets stay in
 * range even when the configured length is, say, 10.
 */
#include "bridgereply.h"

#include "wireconstants.h"

QByteArray bridgeReply(const LabBridge &bridge)
{
    QByteArray reply(qMax(bridge.replyLength, Wire::BridgeReplyLength), '\0');
    for (int i = 0; i < 4; ++i)
        reply[i] = char(Wire::BridgeReplyOpcode[i]);
    for (int i = 0; i < Wire::MacLength && i < bridge.mac.size(); ++i)
        reply[Wire::BridgeReplyMacOffset + i] = bridge.mac.at(i);
    reply.truncate(bridge.replyLength);
    return reply;
}

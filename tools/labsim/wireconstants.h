#pragma once

#include <QtGlobal>

// Ports, markers and byte layouts of everything the lab's instruments and bridge modules put on
// or take off the wire. Nothing else in the simulator spells a wire value.
namespace Wire {

constexpr quint16 DiscoveryPort = 30719;
constexpr quint16 BridgePort = 30718;
constexpr quint16 BridgeTunnelPort = 10001;
constexpr quint16 DefaultCommandPort = 10001;

constexpr int MarkerLength = 12;
constexpr int MacLength = 6;
constexpr char QueryMarker[] = "Quorvix Dev?";
constexpr char DevReplyMarker[] = "Quorvix Dev:";
constexpr char Ms2ReplyMarker[] = "Quorvix MS2:";
constexpr char SetMarker[] = "Quorvix Set:";

// Dev reply record.
constexpr int DevReplyLength = 296;
constexpr int DevCodeOffset = 60;
constexpr int DevMacOffset = 62;
constexpr int DevIpOffset = 68;
constexpr int DevMaskOffset = 72;
constexpr int DevGatewayOffset = 76;
constexpr int DevModuleIdOffset = 84;
constexpr int DevModuleIdLength = 4;
constexpr int DevFirmwareOffset = 92;
constexpr int DevFirmwareLength = 4;
constexpr int DevSerialOffset = 96;
constexpr int DevSerialLength = 4;
constexpr int DevModuleTextOffset = 100;
constexpr int DevModuleTextLength = 196;
// A power supply's information text runs from the firmware field to the end of the record.
constexpr int DevTextOffset = DevFirmwareOffset;
constexpr int DevTextLength = 204;

// Set datagram.
constexpr int SetLength = 36;
constexpr int SetMacOffset = 12;
constexpr int SetPortOffset = 18;
constexpr int SetIpOffset = 20;
constexpr int SetMaskOffset = 24;
constexpr int SetGatewayOffset = 28;
constexpr int SetDhcpOffset = 32;

// Bridge module discovery and address setting.
constexpr unsigned char BridgeQuery[] = {0x00, 0x01, 0x00, 0xF6};
constexpr int BridgeQueryLength = 4;
constexpr unsigned char BridgeReplyOpcode[] = {0x00, 0x00, 0x00, 0xF7};
constexpr int BridgeReplyLength = 30;
constexpr int BridgeReplyMacOffset = 24;
constexpr unsigned char IpSetupPrefix[] = {
        0x00, 0x00, 0x00, 0xFC, 'I', 'P', '-', 'S', 'E', 'T', 'U', 'P', 0x00, 0x00};
constexpr int IpSetupPrefixLength = 14;
constexpr int IpSetupLength = 20;
constexpr int IpSetupMacTailOffset = 14;
constexpr int IpSetupMacTailLength = 2; // the last two MAC bytes
constexpr int IpSetupIpOffset = 16;

// Largest UDP payload over IPv4.
constexpr int MaxDatagram = 65507;

// Bridge serial tunnel commands and the driver's answers.
constexpr char VersionCommand[] = "MVER";
constexpr char SerialCommand[] = "MRG:22";
constexpr char VersionPrefix[] = "#MVER";
constexpr char UnknownCommandReply[] = "?";

// Instruments' ASCII command channel. Commands end in CR LF; the flash commands in CR alone.
constexpr quint16 InstrumentCommandPort = 10001;
constexpr char LineEnd[] = "\r\n";
constexpr char InstrumentVersionCommand[] = "VER";
constexpr char ModuleVersionCommand[] = "MVER";
constexpr char StatusCommand[] = "MST";
constexpr char DcLinkCommand[] = "MRP";
constexpr char DcLimitCommand[] = "MRG:83";
constexpr char RebootCommand[] = "MREBOOT";
constexpr char EraseSectorCommand[] = "EPCSER:"; // followed by the sector number in decimal
constexpr char FlashWriteCommand[] = "EPCSWR";
constexpr char FlashEndCommand[] = "E"; // in write mode: the image is complete, restart
constexpr char VersionReplyPrefix[] = "#VER:";
constexpr char VersionReplySuffix[] = ":1.00";
constexpr char StatusReplyPrefix[] = "#MST:";
constexpr char DcLinkReplyPrefix[] = "#MRP:";
constexpr char DcLimitReplyPrefix[] = "#MRG:83:";
constexpr char AcknowledgeReply[] = "#AK\r\n";
constexpr char RefusalReply[] = "#NAK\r\n";
constexpr char VersionRefusalReply[] = "#NAK:refused\r\n";
constexpr char UnknownInstrumentCommandReply[] = "?\r\n";
constexpr char DefaultFlashAnswer[] = "#AK\r";
constexpr int SplitReplyHead = 3; // bytes of the first write of a split reply
constexpr int SplitResultHead = 2; // bytes of the first write of a split final answer
// A flood: this much is kept queued for the reader at a time.
constexpr int FloodBlockBytes = 64 * 1024;
constexpr char InstallFlood[] = "$:9";
constexpr char FlashRefusal[] = "#NAK\r";

// Power supplies' firmware upload port: the file arrives raw, installation output goes back.
constexpr quint16 FirmwareUploadPort = 13192;
constexpr char ProgressPrefix[] = "$:";
constexpr char InstallLineEnd[] = "\n";
constexpr char InstallAcknowledge[] = "#ACK\n";
constexpr char InstallRefusalPrefix[] = "#NAK:";

} // namespace Wire

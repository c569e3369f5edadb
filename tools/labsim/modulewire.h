#pragma once

#include <QtGlobal>

// The driver's serial-bridge module beyond discovery: its text setup mode, its configurable-pin
// control port, and the two signal processors behind its serial tunnel (boot ROM, boot stream
// and the loader program that programs their flash). Every value the simulated module and
// processors put on or take off the wire is named here.
namespace ModuleWire {

// Setup mode.
constexpr quint16 SetupPort = 9999;
constexpr char SetupLineEnd[] = "\r\n";
constexpr char BannerHead[] = "*** Lab serial bridge ***\r\n"
                              "Software version 6.11.0.7 (lab)\r\n"
                              "MAC address ";
constexpr char BannerPrompt[] = "\r\nPress Enter for Setup Mode \r\n";
// What a trickling setup mode sends, one at a time, in place of its prompt.
constexpr char TrickleByte[] = ".";
constexpr char SettingsHead[] = "\r\n*** basic parameters\r\n"
                                "Hardware: Ethernet TPI\r\n"
                                "IP addr ";
constexpr char SettingsGateway[] = ", no gateway set\r\n";
constexpr char SettingsChannelHead[] = "\r\n*** Channel 1\r\n"
                                       "Baudrate ";
constexpr char SettingsChannelTail[] = ", I/F Mode 4C, Flow 00\r\n"
                                       "Port 10001\r\n"
                                       "Connect Mode : C0\r\n";
constexpr char Menu[] = "\r\nChange Setup:\r\n"
                        "  1 Channel 1\r\n"
                        "  8 Exit without save\r\n"
                        "  9 Save and exit            Your choice ? ";
constexpr char ChannelChoice[] = "1";
constexpr char ExitChoice[] = "8";
constexpr char SaveChoice[] = "9";
constexpr char BaudQuestionHead[] = "\r\nBaudrate (";
constexpr char QuestionTail[] = ") ? ";
// The channel's questions after the baud rate, each with its current answer; Enter keeps it.
constexpr const char *ChannelQuestions[] = {
        "I/F Mode (4C) ? ",
        "Flow (00) ? ",
        "Port No (10001) ? ",
        "ConnectMode (C0) ? ",
        "Auto increment source port (N) ? ",
        "Remote IP Address (0.0.0.0) ? ",
        "Remote Port (0) ? ",
        "DisConnMode (00) ? ",
        "FlushMode (00) ? ",
        "DisConnTime (00:00) ? ",
        "SendChar 1 (00) ? ",
        "SendChar 2 (00) ? ",
};
constexpr int ChannelQuestionCount = int(sizeof ChannelQuestions / sizeof ChannelQuestions[0]);
constexpr char StoredText[] = "\r\nParameters stored ...\r\n";
constexpr char ExitText[] = "\r\nExit without save\r\n";
// Serial rates the module offers; any other answer to the baud-rate question is asked again.
constexpr int BaudRates[] = {
        300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
constexpr int DefaultBaud = 921600;

// Configurable-pin control: 9-byte commands (command, mask, value), answered by 5 bytes
// (command, resulting value); multi-byte fields least significant byte first.
constexpr quint16 PinPort = 30704;
constexpr quint8 SetDirections = 0x19;
constexpr quint8 SetActiveLevels = 0x1A;
constexpr quint8 SetStates = 0x1B;
constexpr int PinCommandLength = 9;
constexpr int PinMaskOffset = 1;
constexpr int PinValueOffset = 5;
constexpr int PinReplyLength = 5;
constexpr quint32 PinBits = 0x7; // the module's three configurable pins
// What the pins do to the processors, as levels on the wire: bit 2 low holds both in reset;
// when it rises, a low bit 1 starts the Communication DSP's boot ROM, a low bit 0 the Control
// DSP's.
constexpr quint32 ResetPin = 0x4;
constexpr quint32 CommunicationBootPin = 0x2;
constexpr quint32 ControlBootPin = 0x1;
constexpr int CommunicationDsp = 1;
constexpr int ControlDsp = 2;

// The processors' boot ROM: autobaud, then an 8-bit boot stream (16-bit words least
// significant byte first, 32-bit values high word first).
constexpr int ProcessorBaud = 38400;
constexpr char AutobaudLower = 'a';
constexpr char AutobaudUpper = 'A';
constexpr quint16 BootKey = 0x08AA;
constexpr int BootReservedWords = 8;

// Loader packets: 0C 0E command length payload 0E.
constexpr quint8 PacketStart = 0x0C;
constexpr quint8 PacketMark = 0x0E;
constexpr quint8 EraseCommand = 0x0E;
constexpr quint8 AddressCommand = 0x0A;
constexpr quint8 DataCommand = 0x0C;
constexpr quint8 ProgramCommand = 0x0B;
constexpr quint8 EraseParameter = 0x0B;
constexpr int AddressPayload = 4; // word address, most significant byte first
constexpr int MaxDataPayload = 32;
constexpr int PageWords = 256;
constexpr char EraseAcknowledge[] = "ACK\n";
constexpr char DefaultEraseFailReply[] = "NAK\n";
// The processors' flash, in word addresses (both included).
constexpr quint32 FlashFirst = 0x3E8000;
constexpr quint32 FlashLast = 0x3F8FFF;
constexpr quint16 ErasedWord = 0xFFFF;

} // namespace ModuleWire

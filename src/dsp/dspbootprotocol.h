#pragma once

#include <QtGlobal>

// Constants of the processors' serial boot ROM as the bridge's data tunnel reaches it: the
// autobaud handshake and the 8-bit boot stream of the embedded bootloader image.
namespace DspBoot {

// The boot ROM measures the rate on this character and echoes it.
inline constexpr char autobaudCharacter = 'a';

// Not Intel HEX despite its name: an 8-bit boot stream that opens with the key bytes AA 08.
inline constexpr char bootloaderResource[] = ":/files/resources/Varnox_Bootloader.hex";
inline constexpr int bootloaderSize = 30836;
inline constexpr char bootKey[] = {'\xAA', '\x08'};

// Waits, in milliseconds: the processors' pace.
inline constexpr int connectWaitMs = 5000;
inline constexpr int settlePauseMs = 1000;
inline constexpr int writeWaitMs = 30000;
inline constexpr int echoWaitMs = 3000;
inline constexpr int imageReplyWaitMs = 1000;
inline constexpr int drainQuietMs = 5000;

// Progress steps while the processor's output after the image is discarded.
inline constexpr int drainProgressPasses = 5;

// Bounds: connection attempts to the tunnel, like those to the pin port, and the time a
// processor may keep talking after the image before the load is given up. A refused attempt
// comes back at once: the pause between attempts gives a bridge that opens its tunnel late
// after the pin change some seconds in all.
inline constexpr int connectAttempts = 11;
inline constexpr int connectRetryPauseMs = 500;
inline constexpr int maxDrainMs = 60000;

} // namespace DspBoot

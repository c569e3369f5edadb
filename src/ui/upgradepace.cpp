#include "upgradepace.h"

#include "dsp/flashloaderprotocol.h"
#include "dsp/parsehex.h"
#include "upgrade/upgradeprotocol.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Larger files get no estimate: they are no firmware, and reading them would hold the window.
constexpr qint64 maxEstimatedFileBytes = 64 * 1024 * 1024;

bool readable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= maxEstimatedFileBytes;
}

} // namespace

void UpgradePace::start(int expectedSteps, qint64 nowMs, qint64 tailMs)
{
    measuring = expectedSteps > 0;
    expected = std::max(expectedSteps, 0);
    done = 0;
    startMs = nowMs;
    lastStepMs = nowMs;
    tail = std::max<qint64>(tailMs, 0);
}

void UpgradePace::step(qint64 nowMs)
{
    if (!measuring)
        return;
    ++done;
    lastStepMs = nowMs;
}

void UpgradePace::reset()
{
    measuring = false;
    expected = 0;
    done = 0;
}

std::optional<qint64> UpgradePace::remainingMs(qint64 nowMs) const
{
    if (!measuring || done < stepsBeforeEstimate || done >= expected)
        return std::nullopt;
    const double pace = double(lastStepMs - startMs) / done;
    const qint64 left = qint64(pace * (expected - done)) - (nowMs - lastStepMs) + tail;
    return std::max<qint64>(left, 0);
}

// The loader sends each block in pages of FlashLoader::pageBytes, as data packets of at most
// FlashLoader::maxDataPacketBytes, and reports a step before every
// (FlashLoader::dataPacketsPerProgressStep + 1)-th packet of a block after its first.
std::optional<int> UpgradePace::driverSteps(const QString &hexPath)
{
    if (!readable(hexPath))
        return std::nullopt;
    ParseHex reader;
    if (reader.parseFile(hexPath) != ParseHex::fileRead)
        return std::nullopt;
    const ParseHex::BlockList blocks = reader.mergeBlocks();
    int steps = 0;
    for (const QByteArray &bytes : blocks.second) {
        qint64 packets = 0;
        for (int position = 0; position < bytes.size(); position += FlashLoader::pageBytes) {
            const int page = std::min(FlashLoader::pageBytes, int(bytes.size()) - position);
            packets +=
                    (page + FlashLoader::maxDataPacketBytes - 1) / FlashLoader::maxDataPacketBytes;
        }
        if (packets > 0)
            steps += int((packets - 1) / (FlashLoader::dataPacketsPerProgressStep + 1));
    }
    return steps;
}

// The procedure reports a step every max(1, lines / Upgrade::beamlineProgressSteps) lines.
std::optional<int> UpgradePace::beamlineSteps(const QString &imagePath)
{
    if (!readable(imagePath))
        return std::nullopt;
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    int lines = 0;
    while (!file.atEnd()) {
        if (file.readLine().isEmpty())
            break;
        ++lines;
    }
    const int linesPerStep = std::max(1, lines / Upgrade::beamlineProgressSteps);
    return lines / linesPerStep;
}

QString UpgradePace::durationText(qint64 ms)
{
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000;
    if (seconds < 60)
        return tr("%1 s").arg(seconds);
    return tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

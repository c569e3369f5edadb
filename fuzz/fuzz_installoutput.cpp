// The text a power supply prints while it installs an update file, read by read.

#include "fuzzsupport.h"

#include "upgrade/installoutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray read = FuzzSupport::bytes(data, size);
    const QString text = InstallOutput::textUpToNul(read);
    FUZZ_CHECK(!text.contains(QChar(0)));
    FUZZ_CHECK(text.size() <= read.size());

    for (const QString &output : {text, QString::fromUtf8(read)}) {
        const std::optional<int> progress = InstallOutput::reportedProgress(output);
        const QString logged = InstallOutput::withoutProgressLines(output);
        FUZZ_CHECK(logged.size() <= output.size());
        // Only progress lines are taken out.
        FUZZ_CHECK(progress.has_value() == (logged.size() < output.size()));
        FuzzSupport::keep(logged);
    }
    return 0;
}

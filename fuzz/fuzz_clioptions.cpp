// The command line of lumetra-cli: the input is the argument list, one argument per line, after
// the program name.

#include "fuzzsupport.h"

#include "cli/clioptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments{CliOptions::programName()};
    if (size > 0) {
        for (const QByteArray &argument : FuzzSupport::pieces(data, size, '\n'))
            arguments.append(QString::fromUtf8(argument));
    }

    CliOptions options;
    switch (options.parse(arguments)) {
    case CliOptions::Result::Run:
        FUZZ_CHECK(options.command != CliOptions::Command::None);
        FUZZ_CHECK(options.errorText.isEmpty());
        if (options.command == CliOptions::Command::Upgrade) {
            // Every address named is IPv4, or the scan picks the instruments by their code.
            FUZZ_CHECK(options.scanCode.isEmpty() != options.targets.isEmpty());
            for (const QHostAddress &target : qAsConst(options.targets))
                FUZZ_CHECK(target.protocol() == QAbstractSocket::IPv4Protocol);
        }
        if (options.command == CliOptions::Command::SetNetwork)
            FUZZ_CHECK(CliOptions::isContiguousMask(options.mask));
        if (options.unicast) {
            FUZZ_CHECK(options.unicastStart.toIPv4Address() <= options.unicastEnd.toIPv4Address());
        }
        FuzzSupport::keep(QString::number(options.scansFirst()));
        break;
    case CliOptions::Result::Help:
        FUZZ_CHECK(!options.helpText.isEmpty());
        break;
    case CliOptions::Result::UsageError:
    case CliOptions::Result::Refused:
        // One line, as the program prints it after its name; no argument holds a line feed.
        FUZZ_CHECK(!options.errorText.isEmpty());
        FUZZ_CHECK(!options.errorText.contains(QLatin1Char('\n')));
        break;
    }
    return 0;
}

// Catalogue queries and code predicates on any text, as a reply or a command line may carry it.

#include "fuzzsupport.h"

#include "discovery/catalog.h"
#include "discovery/device.h"

#include <fuzzer/FuzzedDataProvider.h>

// Feeds one code, brand and index, cut from the input, to the catalogue lookups, the image path
// and the code predicates. Most results only go to keep, which uses them so that the calls are not
// dropped. Two rules are checked: a negative index finds nothing, and a family predicate that
// holds implies a family name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // An input with no bytes gives the lowest value, -2, so the negative case runs even then.
    const int index = input.ConsumeIntegralInRange(-2, 7);
    const std::string codeBytes = input.ConsumeRandomLengthString(64);
    // Takes every byte still left, so it has to be the last read.
    const std::string brandBytes = input.ConsumeRemainingBytesAsString();
    const QString code = QString::fromUtf8(codeBytes.data(), int(codeBytes.size()));
    const QString brand = QString::fromUtf8(brandBytes.data(), int(brandBytes.size()));

    const QString looked = catalogLookup(code, index);
    FuzzSupport::keep(looked);
    if (index < 0)
        FUZZ_CHECK(looked.isEmpty());
    const QString family = catalogFamily(code);
    FuzzSupport::keep(catalogGroup(code));
    FuzzSupport::keep(catalogImage(code));
    FuzzSupport::keep(catalogDescription(code));
    FuzzSupport::keep(deviceImagePath(code, brand));

    const bool predicates[] = {isVarnoxDevice(code),
                               isSerialBridge(code),
                               isPowerSupplyRecovery(code),
                               isBeamlineRecovery(code),
                               isQuenchDetector(code),
                               isCode1400(code),
                               isGpioTester(code),
                               isFourQuadrantSupply(code)};
    for (const bool predicate : predicates)
        FuzzSupport::keep(QString::number(predicate));
    // A family predicate holds only for a code that the catalogue knows.
    if (isPowerSupply(code) || isBeamline(code) || isCurrentTransducer(code))
        FUZZ_CHECK(!family.isEmpty());
    return 0;
}

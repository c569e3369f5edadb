/*
 * Registers the compiled-in resources and reads style sheets from them.
 */
#include "uiresources.h"

#include <QFile>
#include <QtGlobal>

namespace {

const char selectedButtonStylePath[] = ":/files/resources/btnSelected.qss";

} // namespace

// Kept out of the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void registerUiResource()
{
    Q_INIT_RESOURCE(ui);
    Q_INIT_RESOURCE(about);
}

void initUiResources()
{
    // The static's initializer runs at the first call only.
    static const bool registered = (registerUiResource(), true);
    Q_UNUSED(registered)
}

QString readStyle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

QString selectedButtonStyle()
{
    return readStyle(QLatin1String(selectedButtonStylePath));
}

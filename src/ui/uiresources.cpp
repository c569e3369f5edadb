#include "uiresources.h"

#include <QtGlobal>

static void registerUiResource()
{
    Q_INIT_RESOURCE(ui);
    Q_INIT_RESOURCE(about);
}

void initUiResources()
{
    static const bool registered = (registerUiResource(), true);
    Q_UNUSED(registered)
}

#include "uiresources.h"

#include <QtGlobal>

static void registerUiResource()
{
    Q_INIT_RESOURCE(ui);
}

void initUiResources()
{
    static const bool registered = (registerUiResource(), true);
    Q_UNUSED(registered)
}

#pragma once

// Registers the widgets' resources (pictures, icons, style sheets, Help texts) once; the widgets
// library is static, so nothing registers them otherwise. Every widget that reads them calls it.
void initUiResources();

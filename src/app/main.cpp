#include "apptranslations.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // What Qt 6 always does: sizes in the forms and style sheets are device-independent pixels,
    // scaled by the screen's factor as it stands, so the window looks the same from either build.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    // The window draws with the raster engine only and holds no OpenGL widget: without this the
    // toolkit prepares every top-level window for OpenGL, which on X11 loads and starts the GL
    // driver before the window can be mapped (tens of milliseconds and of megabytes).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
    // The installed desktop entry, which names the window's icon on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quorvix.Lumetra"));
    AppTranslations::install();

    MainWindow window;
    window.show();
    return app.exec();
}

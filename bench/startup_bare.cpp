// The floor of bench_startup: the least a Qt Widgets window of this build costs to come up, one
// empty QWidget shown by a QApplication, with nothing of Lumetra in it.
//
//   startup_bare [--raster]
//
// --raster makes its top-level widget a pure raster surface (Qt::AA_ForceRasterWidgets), as
// Lumetra's window is: without it, the toolkit also sets up OpenGL for the window (on X11 the
// GLX integration and the driver), which a plain QWidget window does by default.

#include <QApplication>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--raster") == 0)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.show();
    return app.exec();
}

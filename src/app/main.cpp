#include "apptranslations.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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

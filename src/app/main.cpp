#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));

    MainWindow window;
    window.show();
    return app.exec();
}

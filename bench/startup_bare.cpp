// The floor of bench_startup: the least a Qt Widgets window of this build costs to come up, one
// empty QWidget shown by a QApplication, with nothing of Lumetra in it.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.show();
    return app.exec();
}

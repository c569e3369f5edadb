/*
 * Picks key presses on a QPushButton out of the events it is given; other events, widgets and keys
 * give false and can go on.
 */
#include "buttonkeys.h"

#include <QKeyEvent>
#include <QPushButton>

bool handlePushButtonKey(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        button->click();
        return true;
    }
    return key == Qt::Key_Space;
}

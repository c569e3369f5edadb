#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QEvent;
class QObject;
QT_END_NAMESPACE

// The key handling of push buttons in the window and its dialogs: Return or Enter clicks the
// focused button, Space is swallowed so that a stray key press does not act on it. True when
// the event was handled.
bool handlePushButtonKey(QObject *watched, QEvent *event);

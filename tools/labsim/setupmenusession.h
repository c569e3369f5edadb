#pragma once

#include "labrecords.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class BridgeModule;

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

// One connection to a bridge module's setup mode: the banner, then on Enter the settings and
// the main menu; choice 1 asks the baud rate and the channel's other questions one per line,
// choice 9 stores the new rate and ends the session, choice 8 ends it without storing.
class SetupMenuSession : public QObject
{
    Q_OBJECT

public:
    SetupMenuSession(QTcpSocket *socket,
                     const LabBridge &bridge,
                     BridgeModule &module,
                     QObject *parent = nullptr);

private:
    enum class Step { Banner, AwaitEnter, Menu, BaudQuestion, ChannelQuestion, Closing };

    void showPrompt();
    void onReadyRead();
    void handleLine(const QByteArray &line);
    void handleMenuChoice(const QByteArray &choice);
    void handleBaud(const QByteArray &answer);
    void nextChannelQuestion();
    QByteArray settings() const;
    QByteArray baudQuestion() const;
    void write(const QByteArray &bytes);

    QTcpSocket *m_socket;
    LabBridge m_bridge;
    LabModule m_config;
    QPointer<BridgeModule> m_module;
    Step m_step = Step::Banner;
    int m_baud;         // the rate as answered in this session, stored by choice 9
    int m_question = 0; // the next channel question after the baud rate
    QByteArray m_input;
    bool m_afterCr = false; // an LF right after a CR belongs to its line
};

#include "setupmenusession.h"

#include "bridgemodule.h"
#include "ipv4.h"
#include "labsimlog.h"
#include "modulewire.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// A peer that never ends its line does not grow the buffer without bound.
const int MaxLine = 4096;

} // namespace

SetupMenuSession::SetupMenuSession(QTcpSocket *socket,
                                   const LabBridge &bridge,
                                   BridgeModule &module,
                                   QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_bridge(bridge)
    , m_config(module.config())
    , m_module(&module)
    , m_baud(module.baud())
{
    m_socket->setParent(this);
    // Every write its own segment, so a banner in two bursts arrives in two.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &SetupMenuSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);

    write(ModuleWire::BannerHead + m_bridge.mac.toHex().toUpper() + ModuleWire::SetupLineEnd);
    // A module without its prompt never gets past the banner; a trickling one sends a byte now
    // and then for as long as the connection lasts, and never its prompt.
    if (m_config.setup == SetupFault::NoPrompt)
        return;
    if (m_config.setup == SetupFault::Trickle) {
        auto *trickle = new QTimer(this);
        connect(trickle, &QTimer::timeout, this, [this] { write(ModuleWire::TrickleByte); });
        trickle->start(m_config.setupTrickleMs);
        return;
    }
    if (m_config.bannerGapMs > 0)
        QTimer::singleShot(m_config.bannerGapMs, this, &SetupMenuSession::showPrompt);
    else
        showPrompt();
}

void SetupMenuSession::showPrompt()
{
    write(ModuleWire::BannerPrompt);
    m_step = Step::AwaitEnter;
}

void SetupMenuSession::onReadyRead()
{
    m_input += m_socket->readAll();
    // Lines end in CR, LF or CR LF: a terminal's Enter is one line however it is sent.
    int start = 0;
    for (int i = 0; i < m_input.size() && m_step != Step::Closing; ++i) {
        const char c = m_input.at(i);
        const bool lfOfCr = m_afterCr && c == '\n';
        m_afterCr = false;
        if (lfOfCr) {
            start = i + 1;
            continue;
        }
        if (c != '\r' && c != '\n')
            continue;
        const QByteArray line = m_input.mid(start, i - start);
        start = i + 1;
        m_afterCr = c == '\r';
        handleLine(line);
    }
    m_input.remove(0, qMin(start, m_input.size()));
    if (m_step == Step::Closing)
        m_input.clear();
    if (m_input.size() > MaxLine)
        m_input.clear();
}

void SetupMenuSession::handleLine(const QByteArray &line)
{
    if (m_module)
        m_module->record().recordSetupLine(line);
    switch (m_step) {
    case Step::Banner:
    case Step::Closing:
        // Nothing is taken before the prompt is out.
        return;
    case Step::AwaitEnter:
        write(settings() + ModuleWire::Menu);
        m_step = Step::Menu;
        return;
    case Step::Menu:
        handleMenuChoice(line.trimmed());
        return;
    case Step::BaudQuestion:
        handleBaud(line.trimmed());
        return;
    case Step::ChannelQuestion:
        // Enter keeps an answer, and so, here, does any text.
        nextChannelQuestion();
        return;
    }
}

void SetupMenuSession::handleMenuChoice(const QByteArray &choice)
{
    if (choice == ModuleWire::ChannelChoice) {
        write(baudQuestion());
        m_step = Step::BaudQuestion;
        return;
    }
    if (choice == ModuleWire::SaveChoice || choice == ModuleWire::ExitChoice) {
        const bool save = choice == ModuleWire::SaveChoice;
        if (save && m_module) {
            m_module->storeBaud(m_baud);
            m_module->record().countSetupStore();
        }
        write(save ? ModuleWire::StoredText : ModuleWire::ExitText);
        m_step = Step::Closing;
        m_socket->disconnectFromHost();
        return;
    }
    write(ModuleWire::Menu);
}

void SetupMenuSession::handleBaud(const QByteArray &answer)
{
    if (!answer.isEmpty()) {
        bool number = false;
        const int rate = answer.toInt(&number);
        const auto &rates = ModuleWire::BaudRates;
        if (!number || std::find(std::begin(rates), std::end(rates), rate) == std::end(rates)) {
            // Not a rate of the module: the question again.
            write(baudQuestion());
            return;
        }
        m_baud = rate;
    }
    m_question = 0;
    m_step = Step::ChannelQuestion;
    nextChannelQuestion();
}

void SetupMenuSession::nextChannelQuestion()
{
    if (m_question >= m_config.channelQuestions) {
        write(QByteArray(ModuleWire::SetupLineEnd) + ModuleWire::Menu);
        m_step = Step::Menu;
        return;
    }
    write(QByteArray(ModuleWire::SetupLineEnd) + ModuleWire::ChannelQuestions[m_question]);
    ++m_question;
}

QByteArray SetupMenuSession::settings() const
{
    return ModuleWire::SettingsHead + Ipv4::toString(m_bridge.ip).toLatin1() +
           ModuleWire::SettingsGateway + ModuleWire::SettingsChannelHead +
           QByteArray::number(m_module ? m_module->baud() : m_baud) +
           ModuleWire::SettingsChannelTail;
}

QByteArray SetupMenuSession::baudQuestion() const
{
    return ModuleWire::BaudQuestionHead + QByteArray::number(m_baud) + ModuleWire::QuestionTail;
}

void SetupMenuSession::write(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

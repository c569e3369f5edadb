#pragma once

#include <QObject>
#include <QString>

// One piece of the lab's behaviour (a port or listener of the instruments or bridge modules).
class LabService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString serviceName() const = 0;
    // Binds what the service needs; false with a one-line reason if it cannot.
    virtual bool start(QString *error) = 0;
};

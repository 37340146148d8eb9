#pragma once
// The library's exception class. The fixed texts come from the TUtils::ThrowException... family
// (Lib/Utils.h).

#include <QString>
#include <stdexcept>

class ELibException : public std::runtime_error {
public:
    explicit ELibException(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& Message() const { return m_msg; }
    // Class name and message, as an exception's full text form.
    QString ToString() const { return QStringLiteral("ELibException: ") + m_msg; }

private:
    QString m_msg;
};

#pragma once
// Fixed error texts of the common library.

#include <QString>
#include <stdexcept>

class ELibException : public std::runtime_error {
public:
    explicit ELibException(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& Message() const { return m_msg; }

private:
    QString m_msg;
};

// "Method is not implemented: <detail>".
[[noreturn]] inline void ThrowExceptionMethodIsNotImplmented(const QString& detail) {
    throw ELibException(QStringLiteral("Method is not implemented%1")
                            .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// The one failure type of the platform layers. Handlers that trap errors catch this.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_sqliteCode(sqliteCode) {}

    const QString& message() const { return m_message; }
    // SQLite's extended result code where the store failed, 0 otherwise.
    int sqliteCode() const { return m_sqliteCode; }

private:
    QString m_message;
    int m_sqliteCode;
};

}  // namespace platform

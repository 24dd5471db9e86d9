// The one error type of the data layer. A failure carries the text that a
// page shows and, for errors of a backend, a code such as "not-found" or
// "wrong-password" that the services test.
#pragma once

#include <QString>

#include <exception>

class Failure : public std::exception {
public:
    enum class Domain {
        Plain,     // a message raised by the program itself
        Database,  // the document database
        Auth,      // the accounts backend
        Storage,   // the object store or the image host
        Exception, // a French service error, shown as "Exception: " + message
        State,     // an operation that cannot run in the present state
                   // (nobody signed in, a service not set up), shown as
                   // "Bad state: " + message
        Format     // an answer that cannot be read, shown as
                   // "FormatException: " + message
    };

    explicit Failure(QString message) : m_message(std::move(message)) { m_utf8 = m_message.toUtf8(); }
    Failure(Domain domain, QString code, QString message)
        : m_domain(domain), m_code(std::move(code)), m_message(std::move(message))
    {
        m_utf8 = text().toUtf8();
    }

    static Failure database(const QString &code, const QString &message) { return {Domain::Database, code, message}; }
    static Failure auth(const QString &code, const QString &message) { return {Domain::Auth, code, message}; }
    static Failure storage(const QString &code, const QString &message) { return {Domain::Storage, code, message}; }
    static Failure exception(const QString &message) { return {Domain::Exception, QString(), message}; }
    static Failure state(const QString &message) { return {Domain::State, QString(), message}; }
    static Failure format(const QString &message) { return {Domain::Format, QString(), message}; }

    Domain domain() const { return m_domain; }
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    bool isAuthError() const { return m_domain == Domain::Auth; }
    bool isPermissionDenied() const { return m_code == QLatin1String("permission-denied"); }

    // The error's text form, what a page shows after its own phrase.
    QString text() const
    {
        switch (m_domain) {
        case Domain::Exception: return QStringLiteral("Exception: ") + m_message;
        case Domain::State: return QStringLiteral("Bad state: ") + m_message;
        case Domain::Format: return QStringLiteral("FormatException: ") + m_message;
        default: return m_message;
        }
    }

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    Domain m_domain = Domain::Plain;
    QString m_code;
    QString m_message;
    QByteArray m_utf8;
};

// The text of any error caught by a service: the failure's text, or the
// message of another exception.
QString errorText(const std::exception &e);

// The words a user reads when a write is refused for want of room.
namespace diskfull {
// "Le disque qui contient les données de l'application est plein": the
// opening of every refusal of a write into the data folder.
QString dataDiskIsFull();
// "Libérez de la place sur ce disque, puis réessayez."
QString freeSomeRoom();
// A write into the data folder refused: the two sentences.
QString dataText();
// The code of a Failure raised for want of room.
inline constexpr char kCode[] = "disk-full";
} // namespace diskfull

#pragma once

#include <QString>
#include <stdexcept>

namespace zamuro {

// The one error type that leaves the retrieval library.
class RetrievalError : public std::runtime_error {
public:
    enum class Kind {
        Network,    // libcurl could not complete the transfer
        Http,       // the server answered with a status of 400 or more
        Cancelled,  // the user stopped it
        Storage,    // the file could not be stored
    };

    RetrievalError(Kind kind, QString address, QString cause)
        : std::runtime_error((address + QStringLiteral(": ") + cause).toStdString()),
          kind_(kind),
          address_(std::move(address)),
          cause_(std::move(cause)) {}

    Kind kind() const { return kind_; }
    // The address or path the failure concerns.
    const QString& address() const { return address_; }
    // What went wrong, in plain words (libcurl's text, "HTTP 404", ...).
    const QString& cause() const { return cause_; }

private:
    Kind kind_;
    QString address_;
    QString cause_;
};

}  // namespace zamuro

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

    // Why, in the few words a person needs: the window says each of these
    // in its own language, with cause() as the detail.
    enum class Reason {
        Other,
        CannotConnect,   // refused or unreachable
        ConnectionLost,  // reset or closed before the answer was whole
        HostNotFound,
        TimedOut,    // connecting, or the whole transfer, took too long
        Stalled,     // no data for the stall time-out
        Tls,         // the certificate is not trusted, or TLS failed
        HttpStatus,  // a final answer that is not 2xx (httpStatus())
        TooLarge,    // a page or headers over their limit
        DiskFull,
        NoPermission,  // the folder or the file may not be written
        NameRefused,   // the local name cannot be a file name here
        Cancelled,
        // The rendered reading: Chromium's sandbox does not start as root,
        // or could not start for the reason given.
        SandboxAsRoot,
        Sandbox,
        // Streams: a protected (DRM) stream, a live one not asked to be
        // recorded, a playlist that cannot or must not be followed.
        Protected,
        LiveStream,
        BadPlaylist,
    };

    RetrievalError(Kind kind, QString address, QString cause)
        : RetrievalError(kind, DefaultReason(kind), std::move(address), std::move(cause)) {}

    RetrievalError(Kind kind, Reason reason, QString address, QString cause, long httpStatus = 0)
        : std::runtime_error((address + QStringLiteral(": ") + cause).toStdString()),
          kind_(kind),
          reason_(reason),
          httpStatus_(httpStatus),
          address_(std::move(address)),
          cause_(std::move(cause)) {}

    Kind kind() const { return kind_; }
    Reason reason() const { return reason_; }
    // The final HTTP status for Reason::HttpStatus, else 0.
    long httpStatus() const { return httpStatus_; }
    // The address or path the failure concerns.
    const QString& address() const { return address_; }
    // What went wrong, in plain words (libcurl's text, "HTTP 404", ...).
    const QString& cause() const { return cause_; }

private:
    static Reason DefaultReason(Kind kind) {
        switch (kind) {
            case Kind::Http:
                return Reason::HttpStatus;
            case Kind::Cancelled:
                return Reason::Cancelled;
            case Kind::Network:
            case Kind::Storage:
                break;
        }
        return Reason::Other;
    }

    Kind kind_;
    Reason reason_;
    long httpStatus_;
    QString address_;
    QString cause_;
};

}  // namespace zamuro

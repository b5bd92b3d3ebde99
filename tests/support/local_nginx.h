/*
 * The constructor writes the certificate, its key and a generated config into a temporary folder,
 * starts nginx in the foreground and polls both ports until they accept connections. If that
 * fails, it retries with new ports, up to five times. Url builds addresses for either server,
 * CaPem gives the certificate a client must trust, and Log parses the access log written in the
 * config's timing format. Stop ends nginx both after a failed attempt and on destruction. The
 * object owns the folder, the certificate and the process, and cannot be copied.
 */
#pragma once

// nginx on 127.0.0.1 for tests: started by the test itself on free ports,
// serving a folder the test fills, over TLS with a certificate made here,
// on one port with HTTP/2 and on another with HTTP/1.1 only. Its access log
// gives, per request, the connection, the protocol and when it began and
// ended. Needs the nginx program (Debian's nginx-light).
#include <netinet/in.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>
#include <vector>

#include "test_certificate.h"

namespace zamuro::testing {

class LocalNginx {
public:
    // One request as the access log shows it.
    struct Entry {
        // nginx's connection serial number; requests with the same value came over one connection.
        QString connection;
        QString protocol;
        // Derived in Log as end minus $request_time.
        double begin = 0;  // seconds
        // $msec at logging time: seconds since the epoch, with milliseconds as the fraction.
        double end = 0;
        QString uri;
    };

    // `extraLocations`: more location blocks for both servers.
    explicit LocalNginx(const QString& extraLocations = QString()) {
        if (!dir_.isValid()) {
            throw std::runtime_error("cannot make a folder for nginx");
        }
        const QString program =
            QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
        if (program.isEmpty()) {
            throw std::runtime_error("nginx is not installed (tools/setup.sh installs it)");
        }
        // site is the web root; temp holds every temp path named in the config, so nginx writes
        // nothing outside dir_.
        QDir(dir_.path()).mkpath(QStringLiteral("site"));
        QDir(dir_.path()).mkpath(QStringLiteral("temp"));
        // The certificate and key do not depend on the ports, so they are written once, before the
        // retry loop.
        Write(QStringLiteral("cert.pem"), certificate_.Pem());
        Write(QStringLiteral("key.pem"), KeyPem());
        // A free port can be taken by another program between the look and
        // nginx's bind: then try others.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Each probe frees its port again before nginx binds it, so another program can take
            // it in between.
            h2Port_ = FreePort();
            h1Port_ = FreePort();
            // Rewritten on each attempt because the ports change.
            Write(QStringLiteral("nginx.conf"), Config(extraLocations).toUtf8());
            process_.setProgram(program);
            // -p makes the folder nginx's prefix; -e sends even the earliest errors to the
            // folder's error.log, which the final exception quotes.
            process_.setArguments({QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"),
                                   dir_.filePath(QStringLiteral("nginx.conf")),
                                   QStringLiteral("-e"),
                                   dir_.filePath(QStringLiteral("error.log"))});
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process_.start();
            // waitForStarted only shows that the program launched; a connection on each port shows
            // that nginx has bound both.
            if (process_.waitForStarted(5000) && WaitForPort(h2Port_) && WaitForPort(h1Port_)) {
                return;
            }
            // Ends this attempt's nginx before new ports are tried.
            Stop();
        }
        throw std::runtime_error("nginx did not start: " +
                                 ReadAll(QStringLiteral("error.log")).toStdString());
    }

    ~LocalNginx() { Stop(); }
    LocalNginx(const LocalNginx&) = delete;
    LocalNginx& operator=(const LocalNginx&) = delete;

    // The folder nginx serves.
    QString site() const { return dir_.filePath(QStringLiteral("site")); }
    QString Url(bool http2, const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1").arg(http2 ? h2Port_ : h1Port_) + path;
    }
    QByteArray CaPem() const { return certificate_.Pem(); }

    // Rereads the whole log on each call. Lines that do not split into exactly five fields are
    // skipped, including the empty piece after the last newline and any request whose URI holds a
    // space.
    std::vector<Entry> Log() const {
        std::vector<Entry> entries;
        const QByteArray text = ReadAll(QStringLiteral("access.log"));
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 5) {
                continue;
            }
            Entry e;
            e.connection = QString::fromLatin1(f[0]);
            e.protocol = QString::fromLatin1(f[1]);
            e.end = f[2].toDouble();
            // For example, fields "100.500 0.250" give end 100.5 and begin 100.25.
            e.begin = e.end - f[3].toDouble();
            e.uri = QString::fromLatin1(f[4]);
            entries.push_back(e);
        }
        return entries;
    }

private:
    // Both server blocks are the same except for the " http2" listen flag, and both get
    // extraLocations. After %1 and %2 are filled, the last arg fills every %3 with the folder and
    // %4 with the locations.
    QString Config(const QString& extraLocations) const {
        const QString d = dir_.path();
        QString servers;
        for (const auto& [port, http2] : {std::pair{h2Port_, true}, std::pair{h1Port_, false}}) {
            servers += QStringLiteral(R"(
    server {
        listen 127.0.0.1:%1 ssl%2;
        ssl_certificate %3/cert.pem;
        ssl_certificate_key %3/key.pem;
        root %3/site;
        %4
    }
)")
                           .arg(port)
                           .arg(http2 ? QStringLiteral(" http2") : QString())
                           .arg(d, extraLocations);
        }
        // daemon off and master_process off keep nginx as the one process QProcess started, so
        // terminate reaches it. The timing format gives the five space-separated fields that Log
        // expects, and the high keepalive_requests lets a client keep one connection through a
        // long test.
        return QStringLiteral(R"(
daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 1024; }
http {
    log_format timing '$connection $server_protocol $msec $request_time $uri';
    access_log %1/access.log timing;
    client_body_temp_path %1/temp/body;
    proxy_temp_path %1/temp/proxy;
    fastcgi_temp_path %1/temp/fastcgi;
    uwsgi_temp_path %1/temp/uwsgi;
    scgi_temp_path %1/temp/scgi;
    default_type application/octet-stream;
    keepalive_requests 10000;
%2
}
)")
            .arg(d, servers);
    }

    // Written without a cipher or passphrase, so nginx can load the key unattended; QByteArray
    // copies the bytes before the BIO is freed.
    QByteArray KeyPem() const {
        const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PrivateKey(out.get(), certificate_.key(), nullptr, nullptr, 0, nullptr,
                                 nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(out.get(), &data);
        return QByteArray(data, qsizetype(size));
    }

    // WriteOnly truncates an existing file; a failed open or a short write throws.
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write a file for nginx");
        }
    }

    // Gives empty bytes when the file is missing, for example access.log before any request.
    QByteArray ReadAll(const QString& name) const {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Binding port 0 makes the kernel pick a free loopback port, and getsockname reads it back.
    // The result is 0 if either call fails.
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        ::close(fd);
        return port;
    }

    // Up to 100 tries, 50 ms apart. It gives up early if nginx has exited, for example after
    // failing to bind.
    bool WaitForPort(int port) {
        for (int i = 0; i < 100; ++i) {
            if (process_.state() != QProcess::Running) {
                return false;
            }
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(quint16(port));
            const bool up =
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
            if (up) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    // Does nothing when nginx is not running. Otherwise it sends SIGTERM and waits up to five
    // seconds, then kills and waits again.
    void Stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    // Removed with its contents when destroyed, after the destructor has already stopped nginx.
    QTemporaryDir dir_;
    TestCertificate certificate_;
    QProcess process_;
    int h2Port_ = 0;
    int h1Port_ = 0;
};

}  // namespace zamuro::testing

#pragma once

// A real HTTP server on 127.0.0.1 for tests, on a port the system picks. It
// runs in its own thread from construction to destruction. Routes serve fixed
// bodies, error statuses, redirects, bodies that stop half-way (the
// connection dropped) and bodies that stall until the server is released.
#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zamuro::testing {

class LocalServer {
public:
    // What the server saw of one request.
    struct Seen {
        std::string path;    // decoded
        std::string target;  // as sent on the wire
        httplib::Headers headers;
    };

    LocalServer() {
        server_.set_keep_alive_max_count(1000);
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_timeout(1);
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            seen_.push_back(Seen{req.path, req.target, req.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            throw std::runtime_error("cannot bind a port on 127.0.0.1");
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing before the accept loop runs, so wait for it.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LocalServer() {
        Release();
        server_.stop();
        thread_.join();
    }

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    httplib::Server& server() { return server_; }

    // "http://127.0.0.1:PORT" followed by the path ("/dir/page.html").
    QString Url(const QString& path = QString()) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_) + path;
    }

    // Any handler, for what the helpers below do not cover.
    void Route(const std::string& path, httplib::Server::Handler handler) {
        server_.Get(Pattern(path), std::move(handler));
    }

    void Serve(const std::string& path, const QByteArray& body,
               const std::string& contentType = "application/octet-stream") {
        Route(path, [body, contentType](const httplib::Request&, httplib::Response& res) {
            res.set_content(body.toStdString(), contentType.c_str());
        });
    }

    void ServeStatus(const std::string& path, int status, const QByteArray& body = "error page") {
        Route(path, [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body.toStdString(), "text/html");
        });
    }

    void Redirect(const std::string& path, const std::string& location, int status = 302) {
        Route(path, [location, status](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(location, status);
        });
    }

    // Announces `declaredLength` bytes, sends `prefix` and closes the connection.
    void DropAfter(const std::string& path, const QByteArray& prefix, size_t declaredLength) {
        Route(path, [prefix, declaredLength](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(declaredLength, "application/octet-stream",
                                     [prefix](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(prefix.constData(), size_t(prefix.size()));
                                             return true;
                                         }
                                         return false;
                                     });
        });
    }

    // Announces `declaredLength` bytes, sends `prefix` and then sends nothing
    // more until Release() (or destruction), when it closes the connection.
    void Stall(const std::string& path, const QByteArray& prefix, size_t declaredLength) {
        Route(path,
              [this, prefix, declaredLength](const httplib::Request&, httplib::Response& res) {
                  res.set_content_provider(
                      declaredLength, "application/octet-stream",
                      [this, prefix](size_t offset, size_t, httplib::DataSink& sink) {
                          if (offset == 0 && !prefix.isEmpty()) {
                              sink.write(prefix.constData(), size_t(prefix.size()));
                              return true;
                          }
                          WaitForRelease();
                          return false;
                      });
              });
    }

    // A body without end, sent in chunks of `chunk` bytes as fast as the
    // client reads, until the client goes away or Release().
    void Endless(const std::string& path, size_t chunk = 64 * 1024,
                 const std::string& contentType = "text/html") {
        Route(path, [this, chunk, contentType](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(contentType, [this, filler = std::string(chunk, 'x')](
                                                              size_t, httplib::DataSink& sink) {
                return !IsReleased() && sink.write(filler.data(), filler.size());
            });
        });
    }

    // Announces `declaredLength` bytes and sends `chunk` bytes every `pause`,
    // until the client goes away or Release().
    void Trickle(const std::string& path, size_t declaredLength, size_t chunk,
                 std::chrono::milliseconds pause) {
        Route(path, [this, declaredLength, chunk, pause](const httplib::Request&,
                                                         httplib::Response& res) {
            res.set_content_provider(
                declaredLength, "application/octet-stream",
                [this, chunk, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(pause);
                    const std::string bytes(std::min(chunk, length), char('a' + offset % 26));
                    return !IsReleased() && sink.write(bytes.data(), bytes.size());
                });
        });
    }

    // Reads the request and answers nothing until Release() (or destruction).
    void Hang(const std::string& path) {
        Route(path, [this](const httplib::Request&, httplib::Response& res) {
            WaitForRelease();
            res.status = 503;
        });
    }

    // Wakes every stalled response (they then close their connections).
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
    }

    // Requests seen so far, in arrival order.
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // How many requests asked for this (decoded) path.
    int Hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        int hits = 0;
        for (const Seen& s : seen_) {
            hits += s.path == path ? 1 : 0;
        }
        return hits;
    }

private:
    static std::string Pattern(const std::string& path) {
        std::string pattern;
        for (const char c : path) {
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
                pattern += '\\';
            }
            pattern += c;
        }
        return pattern;
    }

    bool IsReleased() const {
        std::lock_guard lock(mutex_);
        return released_;
    }

    void WaitForRelease() {
        std::unique_lock lock(mutex_);
        // The limit only guards against a test that forgets to finish.
        releasedChanged_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::vector<Seen> seen_;
};

}  // namespace zamuro::testing

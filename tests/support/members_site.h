/*
 * Adds to an existing LocalServer a form whose POST, given fixed credentials, sets a cookie, plus
 * a gallery page and two pictures that check that cookie. Every members' route goes through
 * SignedIn, which writes the 403 answer itself. The handlers capture this, so the MembersSite must
 * outlive every request to them.
 */
#pragma once

// A site with a members' area on a LocalServer: a sign-in form whose answer
// sets a session cookie, and a gallery page and pictures that answer 403
// without it.
#include <QByteArray>
#include <QString>
#include <string>

#include "local_server.h"

namespace zamuro::testing {

class MembersSite {
public:
    // The session cookie's name; its value is `session`, given by the test.
    static constexpr char kCookie[] = "session";

    // `more` is added to the gallery's body.
    MembersSite(LocalServer& server, QByteArray session, QByteArray picture, QByteArray more = {})
        : server_(server),
          session_(std::move(session)),
          picture_(std::move(picture)),
          more_(std::move(more)) {
        // The field names user and password are the form parameters the POST handler reads.
        server_.Serve("/signin",
                      "<html><body><form method=\"post\" action=\"/signin\">"
                      "<input name=\"user\" id=\"user\"><input name=\"password\" id=\"password\" "
                      "type=\"password\"><button id=\"go\" type=\"submit\">Sign in</button>"
                      "</form></body></html>",
                      "text/html");
        // Registered on server() directly because Route only adds GET handlers.
        server_.server().Post(
            "/signin", [this](const httplib::Request& req, httplib::Response& res) {
                // Either a wrong user or a wrong password gives 403 with no body and no cookie.
                if (req.get_param_value("user") != "member" ||
                    req.get_param_value("password") != "open sesame") {
                    res.status = 403;
                    return;
                }
                // Path=/ makes clients send the cookie with the /members/ requests.
                res.set_header("Set-Cookie", std::string(kCookie) + '=' + session_.toStdString() +
                                                 "; Path=/; HttpOnly");
                res.set_content("<html><body>Welcome</body></html>", "text/html");
            });
        server_.Route("/members/gallery.html",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          if (!SignedIn(req, res)) {
                              return;
                          }
                          // The relative sources resolve to /members/a.png and /members/b.png,
                          // both routed below.
                          res.set_content("<html><body><img src=\"a.png\"><img src=\"b.png\">" +
                                              more_.toStdString() + "</body></html>",
                                          "text/html");
                      });
        for (const char* path : {"/members/a.png", "/members/b.png"}) {
            server_.Route(path, [this](const httplib::Request& req, httplib::Response& res) {
                if (SignedIn(req, res)) {
                    res.set_content(picture_.toStdString(), "image/png");
                }
            });
        }
    }

    QString Gallery() const { return server_.Url(QStringLiteral("/members/gallery.html")); }

private:
    // The match must start the header or follow a space, and must end the header or precede ';'.
    // With session "xyz": "a=1; session=xyz" passes, while "mysession=xyz" and "session=xyz1"
    // fail.
    bool SignedIn(const httplib::Request& req, httplib::Response& res) const {
        const std::string cookies = req.get_header_value("Cookie");
        const std::string wanted = std::string(kCookie) + '=' + session_.toStdString();
        // The cookie alone, or among others ("a=1; session=...").
        const size_t at = cookies.find(wanted);
        const bool found =
            at != std::string::npos && (at == 0 || cookies[at - 1] == ' ') &&
            (at + wanted.size() == cookies.size() || cookies[at + wanted.size()] == ';');
        if (!found) {
            res.status = 403;
            res.set_content("members only", "text/plain");
        }
        return found;
    }

    // Only referenced; the server must outlive this object.
    LocalServer& server_;
    QByteArray session_;
    QByteArray picture_;
    QByteArray more_;
};

}  // namespace zamuro::testing

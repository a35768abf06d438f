// A real FTP server (pyftpdlib) with one user and one folder, for reading, writing and appending.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kvtest {

class FtpServer {
public:
    /// Starts it and waits until it listens. Throws std::runtime_error with the reason if it can't.
    FtpServer();
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    /// The user's folder, the root of what the server shows.
    const std::string& root() const;
    std::string host() const;  // "127.0.0.1:PORT"
    /// "ftp://user:secret@127.0.0.1:PORT" and the path.
    std::string url(std::string_view path) const;
    /// The same without the user, whom the server then refuses.
    std::string urlWithoutUser(std::string_view path) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvtest

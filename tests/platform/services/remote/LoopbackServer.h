/*
 * Puts a real TCP listener under the tests, so a client's HTTP code runs against actual sockets.
 * The constructor binds and listens on the calling thread and starts the worker only afterwards,
 * so the port is settled before anyone can ask for an address. The worker takes one connection at
 * a time, and shares with the test thread two atomics, the stop flag and the request count. The
 * static helpers build complete responses to hand to the constructor.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace vorlix::testing {

// A one-thread HTTP server on 127.0.0.1 (a free port), answering every request with a fixed
// reply, or holding every connection open without a word (a server that never answers). It
// stops, and closes what it holds, when destroyed.
class LoopbackServer {
public:
    // `reply` is the whole response; empty: never answer.
    explicit LoopbackServer(std::string reply) : mReply(std::move(reply)) {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free one; getsockname below reads back which.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // The chain stops at the first call that fails. mPort then stays 0 and no thread is
        // started, which is what ready() reports.
        if (mListener < 0 ||
            ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(mListener, 8) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // The order matters: flag, join, then close, so the worker never polls a descriptor that
        // is already closed.
        mStop = true;
        if (mThread.joinable()) {
            mThread.join();
        }
        if (mListener >= 0) {
            ::close(mListener);
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    static std::string Ok(const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    static std::string Status(int code, const std::string& reason) {
        return "HTTP/1.1 " + std::to_string(code) + " " + reason +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    static std::string Redirect(const std::string& location) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    bool ready() const { return mPort != 0; }
    std::string Address(const std::string& path = "/config.json") const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    int requests() const { return mRequests.load(); }

private:
    void Serve() {
        int held = -1;  // the silent mode's open connection
        while (!mStop) {
            pollfd wait{mListener, POLLIN, 0};
            // The 20 ms limit brings the loop back to mStop; a plain blocking accept would leave
            // the destructor stuck in its join.
            if (::poll(&wait, 1, 20) <= 0) {
                continue;
            }
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            // Counted on accepting, before anything is read, so a test can watch requests() to
            // learn that a client is connected.
            ++mRequests;
            char request[4096];
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 1000) > 0) {
                // The request is not looked at; reading it only lets the client finish sending.
                [[maybe_unused]] const ssize_t got = ::read(client, request, sizeof request);
            }
            if (mReply.empty()) {
                if (held >= 0) {
                    ::close(held);
                }
                held = client;
                continue;
            }
            std::size_t sent = 0;
            while (sent < mReply.size()) {
                // send may take only part of the reply, so the next turn goes on from `sent`.
                // MSG_NOSIGNAL makes a client that has hung up an error here instead of a SIGPIPE
                // that ends the test process.
                const ssize_t n =
                    ::send(client, mReply.data() + sent, mReply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
        if (held >= 0) {
            ::close(held);
        }
    }

    std::string mReply;
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRequests{0};
    std::thread mThread;
};

}  // namespace vorlix::testing

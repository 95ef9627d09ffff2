#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

namespace vorlix::server {

class Api;
class Metrics;
class Session;

// HTTP/1.1 with keep-alive on Boost.Beast. A few threads run the sockets (asynchronous, so
// idle connections cost a buffer each); handlers, which wait on the database, run on a worker
// pool so that a slow query never holds up reading or writing other connections.
class HttpServer {
public:
    static constexpr std::size_t MAX_BODY = 256 * 1024;

    HttpServer(Api& api, Metrics& metrics, int ioThreads, int workers);
    ~HttpServer();

    // Binds and starts listening; returns the port (useful with port 0).
    std::uint16_t Listen(const std::string& host, std::uint16_t port);
    // Runs until Stop; blocks the caller.
    void Run();
    // Stops accepting, lets requests in flight finish (closing their connections after the
    // answer) and closes idle connections; gives up after `grace`.
    void Stop(std::chrono::milliseconds grace);

    boost::asio::io_context& context() { return mIo; }

private:
    friend class Session;
    void Accept();
    void Track(const std::shared_ptr<Session>& session);
    void Untrack(Session* session);

    Api& mApi;
    Metrics& mMetrics;
    int mIoThreads;
    boost::asio::io_context mIo;
    boost::asio::thread_pool mWorkers;
    boost::asio::ip::tcp::acceptor mAcceptor;
    std::atomic<bool> mStopping{false};
    std::mutex mSessionsMutex;
    std::set<Session*> mSessions;
    std::vector<std::weak_ptr<Session>> mWeak;
};

}  // namespace vorlix::server

/*
 * Serves HTTP over Boost.Beast with two sets of threads: I/O threads that run the socket handlers
 * and a worker pool that runs Api::Handle, so a handler that waits for the database does not stall
 * other connections. Each Session loops through Read, OnRead, a job on the workers and Write, then
 * reads again or closes. Its pending operations hold the shared_ptr that keeps it alive, so a
 * session that starts none is destroyed and removes itself from the server. Listen comes before
 * Run, and Stop ends Run from another thread.
 */
#include "server/HttpServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/version.hpp>

#include <map>
#include <optional>

#include "server/Api.h"
#include "server/Log.h"
#include "server/Metrics.h"

namespace vorlix::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// A connection that sends nothing for this long is closed, so dead peers do not pile up.
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(60);
constexpr auto WRITE_TIMEOUT = std::chrono::seconds(30);
}  // namespace

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer& server, tcp::socket socket)
        : mServer(server), mStream(std::move(socket)) {
        beast::error_code ec;
        const auto endpoint = mStream.socket().remote_endpoint(ec);
        // If the peer has already gone, the address stays empty and the first read reports the
        // failure.
        if (!ec) {
            mPeer = endpoint.address().to_string();
        }
        mStream.socket().set_option(tcp::no_delay(true), ec);
    }

    ~Session() {
        mServer.mMetrics.ConnectionClosed();
        mServer.Untrack(this);
    }

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object. The dispatch moves the first read onto the connection's strand.
    void Start() {
        mServer.mMetrics.ConnectionOpened();
        asio::dispatch(mStream.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    // On shutdown: an idle connection closes now, a busy one after its answer.
    void CloseIfIdle() {
        asio::post(mStream.get_executor(), [self = shared_from_this()] {
            if (!self->mBusy) {
                beast::error_code ec;
                self->mStream.socket().shutdown(tcp::socket::shutdown_both, ec);
                self->mStream.socket().close(ec);
            }
        });
    }

private:
    // Checks for shutdown before each request, so a kept-alive connection ends here instead of
    // waiting for another one.
    void Read() {
        if (mServer.mStopping) {
            Close();
            return;
        }
        // A parser handles one message, so each request gets a new one. mBuffer is kept, as it may
        // already hold the start of the next request.
        mParser.emplace();
        mParser->body_limit(HttpServer::MAX_BODY);
        mParser->header_limit(16 * 1024);
        // The timer covers the whole request, so one that is still arriving after 60 seconds is
        // cut off as well.
        mStream.expires_after(IDLE_TIMEOUT);
        http::async_read(mStream, mBuffer, *mParser,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->OnRead(ec);
                         });
    }

    void OnRead(beast::error_code ec) {
        // In these cases the peer is gone, the time ran out or the socket was closed on this side,
        // so there is nobody to answer.
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == beast::error::timeout || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::bad_descriptor) {
            Close();
            return;
        }
        if (ec) {
            const bool tooLarge = ec == http::error::body_limit;
            HttpResponse response;
            response.status = tooLarge ? 413 : 400;
            response.body = tooLarge ? R"({"error":"body_too_large","message":"bodies are at most 256 KiB"})"
                                     : R"({"error":"bad_request","message":"the request is not valid HTTP"})";
            // After a parse error the start of the next request is unknown, so the connection
            // closes after this answer. 11 is Beast's way of writing HTTP/1.1.
            Write(std::move(response), false, 11);
            return;
        }
        auto request = mParser->release();
        HttpRequest in;
        in.method = std::string(request.method_string());
        in.target = std::string(request.target());
        in.body = std::move(request.body());
        // A missing field becomes an empty string, which Events, for one, takes to mean that no
        // token was sent.
        const auto header = [&](auto field) {
            const auto found = request.find(field);
            return found == request.end() ? std::string() : std::string(found->value());
        };
        in.authorization = header(http::field::authorization);
        in.origin = header(http::field::origin);
        in.ifNoneMatch = header(http::field::if_none_match);
        in.forwardedFor = header("X-Forwarded-For");
        in.peer = mPeer;
        const bool keepAlive = request.keep_alive();
        const unsigned version = request.version();
        // Set before the job is queued, so a shutdown in the meantime lets this request finish.
        mBusy = true;
        asio::post(mServer.mWorkers, [self = shared_from_this(), in = std::move(in), keepAlive,
                                      version]() mutable {
            HttpResponse response = self->mServer.mApi.Handle(in);
            // Back to the connection's strand, since the stream must not be touched from a worker
            // thread.
            asio::post(self->mStream.get_executor(),
                       [self, response = std::move(response), keepAlive, version]() mutable {
                           self->Write(std::move(response), keepAlive, version);
                       });
        });
    }

    void Write(HttpResponse response, bool keepAlive, unsigned version) {
        // Repeated here for the error answers, which do not pass through the workers.
        mBusy = true;
        // async_write keeps only a reference to the message, so the handler's copy of the
        // shared_ptr holds it until the write is done.
        auto message = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(response.status), version);
        message->set(http::field::server, "vorlix-server");
        if (!response.contentType.empty()) {
            message->set(http::field::content_type, response.contentType);
        }
        for (const auto& [name, value] : response.headers) {
            // insert keeps earlier fields of the same name, where set would replace them.
            message->insert(name, value);
        }
        message->body() = std::move(response.body);
        message->keep_alive(keepAlive && !mServer.mStopping);
        // Derives the length header from the body, so it has to come after the body is set.
        message->prepare_payload();
        // Starts a fresh timer, so the time the worker took does not count against the write.
        mStream.expires_after(WRITE_TIMEOUT);
        http::async_write(mStream, *message,
                          [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
                              self->mBusy = false;
                              if (ec || !message->keep_alive()) {
                                  self->Close();
                                  return;
                              }
                              self->Read();
                          });
    }

    // Errors are ignored because the socket may be closed already. No new operation is started, so
    // the session goes away with its last handler.
    void Close() {
        beast::error_code ec;
        mStream.socket().shutdown(tcp::socket::shutdown_send, ec);
        mStream.socket().close(ec);
    }

    HttpServer& mServer;
    beast::tcp_stream mStream;
    beast::flat_buffer mBuffer{8192};
    std::optional<http::request_parser<http::string_body>> mParser;
    std::string mPeer;
    // True while a request is being handled or its answer written. Touched only on the
    // connection's strand, so it needs no lock.
    bool mBusy = false;
};

HttpServer::HttpServer(Api& api, Metrics& metrics, int ioThreads, int workers)
    : mApi(api),
      mMetrics(metrics),
      mIoThreads(ioThreads),
      mIo(ioThreads),
      mWorkers(static_cast<std::size_t>(workers)),
      mAcceptor(asio::make_strand(mIo)) {}

HttpServer::~HttpServer() {
    // Jobs still running use the server and its Api, so they must end before the members are
    // destroyed.
    mWorkers.join();
}

// The host must be a numeric address, as make_address does not look up names. Port 0 lets the
// system choose, and the port actually bound is returned. Connections are handled only once Run is
// called.
std::uint16_t HttpServer::Listen(const std::string& host, std::uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address(host), port);
    mAcceptor.open(endpoint.protocol());
    mAcceptor.set_option(asio::socket_base::reuse_address(true));
    mAcceptor.bind(endpoint);
    mAcceptor.listen(asio::socket_base::max_listen_connections);
    Accept();
    return mAcceptor.local_endpoint().port();
}

void HttpServer::Accept() {
    // Each accepted socket gets a strand of its own, so the handlers of one connection never
    // overlap while different connections run in parallel.
    mAcceptor.async_accept(asio::make_strand(mIo), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !mAcceptor.is_open()) {
                return;
            }
            // Out of descriptors and the like: wait a moment rather than spin.
            Log::Warn("accept failed", {{"error", ec.message()}});
        } else if (!mStopping) {
            auto session = std::make_shared<Session>(*this, std::move(socket));
            Track(session);
            session->Start();
        }
        if (!mStopping) {
            Accept();
        }
    });
}

// mSessions holds the sessions not yet destroyed, and mWeak is what lets Stop reach them without
// keeping them alive.
void HttpServer::Track(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mSessionsMutex);
    mSessions.insert(session.get());
    mWeak.push_back(session);
    // Expired entries are swept only now and then: with 10 sessions open, the sweep comes when the
    // list passes 104.
    if (mWeak.size() > 4 * mSessions.size() + 64) {
        std::erase_if(mWeak, [](const auto& weak) { return weak.expired(); });
    }
}

void HttpServer::Untrack(Session* session) {
    std::lock_guard lock(mSessionsMutex);
    mSessions.erase(session);
}

void HttpServer::Run() {
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is one of the I/O threads: with 4 configured, 3 are
    // started.
    for (int i = 1; i < mIoThreads; ++i) {
        threads.emplace_back([this] { mIo.run(); });
    }
    mIo.run();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// Blocks until the sessions are gone or the grace time is over. It sleeps between rounds, so on an
// I/O thread it would hold up the handlers it waits for.
void HttpServer::Stop(std::chrono::milliseconds grace) {
    mStopping = true;
    asio::post(mAcceptor.get_executor(), [this] {
        beast::error_code ec;
        mAcceptor.close(ec);
    });
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        // Declared outside the lock's scope on purpose: dropping the last reference runs ~Session,
        // whose Untrack takes the same mutex and would deadlock under it.
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(mSessionsMutex);
            for (const auto& weak : mWeak) {
                if (auto session = weak.lock()) {
                    open.push_back(std::move(session));
                }
            }
            if (mSessions.empty()) {
                break;
            }
        }
        for (const auto& session : open) {
            session->CloseIfIdle();
        }
        // Dropped before the sleep, or these references would themselves keep closed sessions
        // alive.
        open.clear();
        if (std::chrono::steady_clock::now() >= deadline) {
            Log::Warn("shutdown grace ran out with connections open");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Makes each run() return, even with handlers pending, so that Run can join its threads.
    mIo.stop();
}

}  // namespace vorlix::server

/*
 * Sends one HTTP request at a time over a connection that is opened on first use and kept for the
 * next. The string overload of Send does the network work and repeats a request once after a
 * connection error; the JSON overload only prepares body and headers for it.
 */
#include "tests/server/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vorlix::server::test {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

struct HttpClient::Impl {
    std::string host;
    std::uint16_t port;
    // Declared before the stream, so it is destroyed after the stream that uses it.
    boost::asio::io_context io;
    // Empty means that the next Send has to connect.
    std::optional<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
};

HttpClient::HttpClient(std::string host, std::uint16_t port) : mImpl(std::make_unique<Impl>()) {
    mImpl->host = std::move(host);
    mImpl->port = port;
}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to destroy it.
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

Reply HttpClient::Send(const std::string& method, const std::string& target, const std::string& body,
                       const std::vector<std::pair<std::string, std::string>>& headers) {
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, mImpl->host);
    for (const auto& [name, value] : headers) {
        request.set(name, value);
    }
    // A POST or PUT is marked as JSON even when its body is empty.
    if (!body.empty() || method == "POST" || method == "PUT") {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
    }
    // Sets Content-Length from the body, so it must follow the body assignment.
    request.prepare_payload();
    request.keep_alive(true);
    for (int attempt = 0;; ++attempt) {
        try {
            if (!mImpl->stream) {
                mImpl->stream.emplace(mImpl->io);
                // make_address accepts only a literal IP address, not a host name.
                mImpl->stream->connect(tcp::endpoint(boost::asio::ip::make_address(mImpl->host), mImpl->port));
                mImpl->buffer.clear();
                ++mConnects;
            }
            http::write(*mImpl->stream, request);
            http::response_parser<http::string_body> parser;
            parser.body_limit(16 * 1024 * 1024);
            http::read(*mImpl->stream, mImpl->buffer, parser);
            auto response = parser.release();
            Reply reply;
            reply.status = static_cast<int>(response.result_int());
            reply.body = std::move(response.body());
            for (const auto& field : response) {
                reply.headers[std::string(field.name_string())] = std::string(field.value());
            }
            // The server announced that it will close, so the next request starts on a new
            // connection.
            if (!response.keep_alive()) {
                mImpl->stream.reset();
            }
            return reply;
        } catch (const boost::system::system_error&) {
            // A kept-alive connection the server closed meanwhile: once more on a new one.
            mImpl->stream.reset();
            // The second failure reaches the caller. A repeated request may already have been
            // carried out by the server the first time.
            if (attempt >= 1) {
                throw;
            }
        }
    }
}

Reply HttpClient::Send(const std::string& method, const std::string& target, const nlohmann::json& body,
                       const std::string& token) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!token.empty()) {
        headers.emplace_back("Authorization", "Bearer " + token);
    }
    // A null body is sent as no body, not as the text "null".
    return Send(method, target, body.is_null() ? std::string() : body.dump(), headers);
}

}  // namespace vorlix::server::test

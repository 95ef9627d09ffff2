#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlix::server::test {

struct Reply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;

    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "" : found->second;
    }
};

// A blocking HTTP/1.1 client on one keep-alive connection, reconnecting when the server
// closed it. One per thread.
class HttpClient {
public:
    HttpClient(std::string host, std::uint16_t port);
    ~HttpClient();
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;

    Reply Send(const std::string& method, const std::string& target, const std::string& body = "",
               const std::vector<std::pair<std::string, std::string>>& headers = {});
    // With "Authorization: Bearer TOKEN".
    Reply Send(const std::string& method, const std::string& target, const nlohmann::json& body,
               const std::string& token);
    // Connections made so far (1 while keep-alive holds).
    int connects() const { return mConnects; }

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    int mConnects = 0;
};

}  // namespace vorlix::server::test

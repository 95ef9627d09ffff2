#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix::server {

enum class TokenKind { Access, Refresh };

struct TokenClaims {
    std::int64_t account = 0;
    std::int64_t device = 0;
    TokenKind kind = TokenKind::Access;
    // Unix seconds.
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
};

enum class TokenCheck { Valid, Malformed, BadSignature, Expired, WrongKind };

// Signed session tokens: base64url(JSON claims) "." base64url(HMAC-SHA256(secret, first part)).
// Nothing is stored per token; a replica that holds the secret can check any token.
class Tokens {
public:
    static constexpr std::int64_t ACCESS_SECONDS = 24 * 3600;
    static constexpr std::int64_t REFRESH_SECONDS = 30 * 24 * 3600;
    // A shorter secret is refused at start.
    static constexpr std::size_t MIN_SECRET_BYTES = 32;

    explicit Tokens(std::string secret) : mSecret(std::move(secret)) {}

    std::string Issue(const TokenClaims& claims) const;
    TokenCheck Check(std::string_view token, TokenKind kind, std::int64_t now,
                     TokenClaims& claims) const;

private:
    std::string mSecret;
};

}  // namespace vorlix::server

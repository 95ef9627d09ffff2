/*
 * Issues and checks self-contained session tokens. Issue signs the encoded payload text rather
 * than the JSON, so Check can verify the signature on the received bytes before it decodes or
 * parses them. The dot separates the two parts and is not in the base64url alphabet.
 */
#include "server/Tokens.h"

#include <nlohmann/json.hpp>

#include "server/Crypto.h"

namespace vorlix::server {

std::string Tokens::Issue(const TokenClaims& claims) const {
    const nlohmann::json body{{"a", claims.account},
                              {"d", claims.device},
                              {"k", claims.kind == TokenKind::Access ? "a" : "r"},
                              {"i", claims.issuedAt},
                              {"e", claims.expiresAt}};
    const std::string payload = Crypto::Base64UrlEncode(body.dump());
    return payload + "." + Crypto::Base64UrlEncode(Crypto::HmacSha256(mSecret, payload));
}

// `claims` is meaningful when the result is Valid, WrongKind or Expired; a Malformed result may
// leave it partly filled, because the fields are assigned one by one.
TokenCheck Tokens::Check(std::string_view token, TokenKind kind, std::int64_t now,
                         TokenClaims& claims) const {
    // Bounds the work spent on decoding and hashing oversized input.
    if (token.size() > 1024) {
        return TokenCheck::Malformed;
    }
    const std::size_t dot = token.find('.');
    if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos) {
        return TokenCheck::Malformed;
    }
    const std::string_view payload = token.substr(0, dot);
    const std::optional<std::string> signature = Crypto::Base64UrlDecode(token.substr(dot + 1));
    if (!signature) {
        return TokenCheck::Malformed;
    }
    // The signature first: claims of a token we did not sign are not even read.
    if (!Crypto::Equal(*signature, Crypto::HmacSha256(mSecret, payload))) {
        return TokenCheck::BadSignature;
    }
    const std::optional<std::string> text = Crypto::Base64UrlDecode(payload);
    if (!text) {
        return TokenCheck::Malformed;
    }
    try {
        const nlohmann::json body = nlohmann::json::parse(*text);
        claims.account = body.at("a").get<std::int64_t>();
        claims.device = body.at("d").get<std::int64_t>();
        // Any string but "a" reads as a refresh token, matching the two letters Issue writes.
        claims.kind = body.at("k").get<std::string>() == "a" ? TokenKind::Access : TokenKind::Refresh;
        claims.issuedAt = body.at("i").get<std::int64_t>();
        claims.expiresAt = body.at("e").get<std::int64_t>();
    } catch (const nlohmann::json::exception&) {
        return TokenCheck::Malformed;
    }
    // Tested before expiry, so an expired refresh token offered as an access token gives
    // WrongKind.
    if (claims.kind != kind) {
        return TokenCheck::WrongKind;
    }
    // The expiry second itself is already too late: with expiresAt 5000, 4999 passes and 5000 does
    // not.
    if (now >= claims.expiresAt) {
        return TokenCheck::Expired;
    }
    return TokenCheck::Valid;
}

}  // namespace vorlix::server

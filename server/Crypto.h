#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlix::server {

// The few primitives the server needs, over OpenSSL's libcrypto.
class Crypto {
public:
    Crypto() = delete;

    // Raw 32-byte digests.
    static std::string Sha256(std::string_view data);
    static std::string HmacSha256(std::string_view key, std::string_view data);
    // Compares in time independent of where the inputs differ.
    static bool Equal(std::string_view a, std::string_view b);
    // Bytes from the operating system's generator; throws if it fails.
    static std::string RandomBytes(std::size_t count);

    static std::string Base64UrlEncode(std::string_view data);
    static std::optional<std::string> Base64UrlDecode(std::string_view text);
    // Standard alphabet with padding (saved-game data).
    static std::string Base64Encode(std::string_view data);
    static std::optional<std::string> Base64Decode(std::string_view text);
    static std::string Hex(std::string_view data);
};

}  // namespace vorlix::server

/*
 * Wraps libcrypto's hashing, comparison and random generator behind std::string, which here
 * carries raw bytes rather than text. Both Base64 forms run through one Encode and one Decode and
 * differ only in the alphabet and the pad flag. Decoding is strict: malformed input gives nullopt,
 * and a text that decodes would encode back to exactly itself. No state is kept between calls.
 */
#include "server/Crypto.h"

#include <array>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace vorlix::server {

std::string Crypto::Sha256(std::string_view data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string Crypto::HmacSha256(std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // libcrypto writes the real length, 32 for SHA-256, into length; the buffer is sized for the
    // largest digest it knows.
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data(), &length);
    return {reinterpret_cast<const char*>(digest.data()), length};
}

bool Crypto::Equal(std::string_view a, std::string_view b) {
    // The lengths are compared first and that does return early, so a difference in length shows
    // in the timing. CRYPTO_memcmp needs both inputs to hold a.size() bytes.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Crypto::RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // The result must be checked: on failure the string could still hold its initial zeros, which
    // would pass for random bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return bytes;
}

namespace {
constexpr std::string_view URL_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view STD_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of 6 bits each. The casts to unsigned char keep bytes from
// 0x80 up from being sign-extended over their neighbours.
std::string Encode(std::string_view data, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                           static_cast<unsigned char>(data[i + 1]) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // One leftover byte gives 2 characters and two give 3, with the missing low bits zero. The
        // single byte 0x41 yields the indexes 16 and 16, so "QQ", and "==" follows when padding is
        // on.
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2) {
            v |= static_cast<unsigned char>(data[i + 1]) << 8;
        }
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        if (rest == 2) {
            out += alphabet[v >> 6 & 63];
        }
        if (pad) {
            out.append(rest == 1 ? 2 : 1, '=');
        }
    }
    return out;
}

std::optional<std::string> Decode(std::string_view text, std::string_view alphabet, bool pad) {
    if (pad) {
        if (text.size() % 4 != 0) {
            return std::nullopt;
        }
        std::size_t padding = 0;
        // At most two signs are removed; a third stays in the text and fails the alphabet lookup
        // below.
        while (padding < 2 && !text.empty() && text.back() == '=') {
            text.remove_suffix(1);
            ++padding;
        }
    }
    // One character over a multiple of four carries only 6 bits, too few for a byte.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t index = alphabet.find(c);
        if (index == std::string_view::npos) {
            return std::nullopt;
        }
        // Older bits run off the top of buffer, which does no harm since at most the lowest 12 are
        // still to be read.
        buffer = buffer << 6 | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    // Leftover bits must be zero, so each text has one decoding and one encoding.
    if ((buffer & ((1u << bits) - 1)) != 0) {
        return std::nullopt;
    }
    return out;
}
}  // namespace

std::string Crypto::Base64UrlEncode(std::string_view data) {
    return Encode(data, URL_ALPHABET, false);
}
std::optional<std::string> Crypto::Base64UrlDecode(std::string_view text) {
    return Decode(text, URL_ALPHABET, false);
}
std::string Crypto::Base64Encode(std::string_view data) {
    return Encode(data, STD_ALPHABET, true);
}
std::optional<std::string> Crypto::Base64Decode(std::string_view text) {
    return Decode(text, STD_ALPHABET, true);
}

std::string Crypto::Hex(std::string_view data) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (const char c : data) {
        out += DIGITS[static_cast<unsigned char>(c) >> 4];
        out += DIGITS[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

}  // namespace vorlix::server

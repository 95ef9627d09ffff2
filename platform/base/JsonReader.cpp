/*
 * Parses JSON text in two passes over the same bytes. The first feeds DepthCheck, whose callbacks
 * return false to stop the walk and leave the reason in `error`. Only text that gets through is
 * parsed again into a document, so one that breaks a limit is never built.
 */
#include "platform/base/JsonReader.h"

#include <cstddef>
#include <cstdint>

namespace vorlix {
namespace {

using nlohmann::json;

// Walks the document without building it, to find its depth, its strings and its first
// error before any value exists.
class DepthCheck final : public nlohmann::json_sax<json> {
public:
    explicit DepthCheck(const JsonReader::Limits& limits) : mLimits(limits) {}

    std::string error;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(std::int64_t) override { return true; }
    bool number_unsigned(std::uint64_t) override { return true; }
    bool number_float(double, const std::string&) override { return true; }
    bool string(std::string& text) override { return Fits(text); }
    bool binary(json::binary_t&) override { return true; }
    bool key(std::string& text) override { return Fits(text); }
    bool start_object(std::size_t) override { return Enter(); }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& exception) override {
        // Without the library's "[json.exception.parse_error.101] " tag.
        error = exception.what();
        // The tag is cut only from a message that starts with '[', since "] " could also occur in
        // quoted input. The 2 skips the bracket and the space after it.
        if (const std::size_t tag = error.find("] ");
            error.rfind('[', 0) == 0 && tag != std::string::npos) {
            error.erase(0, tag + 2);
        }
        return false;
    }

private:
    bool Enter() {
        // Objects and arrays count alike and scalars don't: with maxDepth 2, [[1]] passes and
        // [[[1]]] stops at its third bracket.
        if (++mDepth > mLimits.maxDepth) {
            error = "nested deeper than " + std::to_string(mLimits.maxDepth) + " levels";
            return false;
        }
        return true;
    }
    bool Fits(const std::string& text) {
        if (text.size() > mLimits.maxString) {
            error = "a string is longer than " + std::to_string(mLimits.maxString) + " bytes";
            return false;
        }
        return true;
    }
    bool Leave() {
        --mDepth;
        return true;
    }

    // A reference, so the limits must outlive the check. The temporary Limits{} of the shorter
    // Parse lasts until its return expression is done.
    const JsonReader::Limits& mLimits;
    int mDepth = 0;
};

}  // namespace

std::optional<json> JsonReader::Parse(std::string_view text, std::string& error,
                                      const Limits& limits) {
    DepthCheck check(limits);
    if (!json::sax_parse(text, &check)) {
        error = check.error.empty() ? "not JSON" : check.error;
        return std::nullopt;
    }
    // With false, a failure comes back as a discarded value instead of an exception.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    // A string reused between calls must not keep an earlier failure's reason.
    error.clear();
    return document;
}

std::optional<json> JsonReader::Parse(std::string_view text, std::string& error) {
    return Parse(text, error, Limits{});
}

}  // namespace vorlix

// A message file ("KEY~message" lines) in any of the game's languages: every key it keeps is
// a normalised key and every message a line of text; the table written back as a file of its
// own reads to the same table; each message is what GetMessage gives for its key; and each
// message, as the manager hands it out, goes through case mapping and layout analysis whole.
#include <algorithm>
#include <string>

#include "consent/IdiomData.h"
#include "consent/SupportedLanguages.h"
#include "fuzz/TextChecks.h"

using vorlix::IdiomData;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorlix::fuzz::AsText(data, size);
    const std::string_view language =
        vorlix::SUPPORTED_LANGUAGE_NAMES[size % vorlix::SUPPORTED_LANGUAGE_NAMES.size()];
    const IdiomData idiom{std::string(language), std::string(input)};

    std::string written;
    for (const auto& [key, message] : idiom.messageCodesToMessages()) {
        VORLIX_FUZZ_CHECK(!key.empty() && IdiomData::StandarizeString(key) == key &&
                              key.find_first_of("~\n") == std::string::npos,
                          "key \"" + key + "\"");
        VORLIX_FUZZ_CHECK(!message.empty() && message.front() != '~' &&
                              message.find('\n') == std::string::npos,
                          key + ": \"" + message + "\"");
        VORLIX_FUZZ_CHECK(idiom.GetMessage(key) == message, key);
        written += key + "~" + message + "\n";

        std::string shown = message;
        std::erase_if(shown, [](char c) { return c == '\r'; });
        vorlix::fuzz::CheckDrawable(shown, language);
    }
    const IdiomData again{std::string(language), written};
    VORLIX_FUZZ_CHECK(again.messageCodesToMessages() == idiom.messageCodesToMessages(), written);
    return 0;
}

// A label table ("id,text" lines): no id keeps a comma, a quote or a line feed and no text a
// quote or a line feed; the table written back (with carriage-return line ends, the form that
// can hold a text ending in one) reads to the same table; and as the English table every text
// is what a label is given for its id, and goes through the label's case mapping and layout
// analysis whole.
#include <string>

#include "consent/GDPR.h"
#include "fuzz/TextChecks.h"

using vorlix::GDPR;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GDPR::Table table;
    GDPR::ParseFile(vorlix::fuzz::AsText(data, size), table, "fuzz");

    std::string written;
    for (const auto& [id, text] : table) {
        VORLIX_FUZZ_CHECK(id.find_first_of(",\"\n") == std::string::npos, "id \"" + id + "\"");
        VORLIX_FUZZ_CHECK(text.find_first_of("\"\n") == std::string::npos,
                          id + ": \"" + text + "\"");
        written += id + "," + text + "\r\n";
    }
    GDPR::Table again;
    GDPR::ParseFile(written, again, "fuzz");
    VORLIX_FUZZ_CHECK(again == table, written);

    GDPR::translations = {{GDPR::ENGLISH_TABLE, table}};
    for (const auto& [id, text] : table) {
        VORLIX_FUZZ_CHECK(GDPR::Localize("label", id) == text, id);
        vorlix::fuzz::CheckDrawable(text, GDPR::ENGLISH_TABLE);
    }
    GDPR::translations.clear();
    return 0;
}

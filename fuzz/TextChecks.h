#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/text/TextAnalysis.h"
#include "platform/text/TextCase.h"

// What the text stack does with a translated text before it is drawn: case mapping in the
// text's language, then the split into script runs and the line-break opportunities of one
// paragraph. Whatever a table accepts must come through both whole.
namespace vorlix::fuzz {

inline void CheckDrawable(std::string_view text, std::string_view language) {
    static_cast<void>(TextCase::Lower(text, language));
    const std::string upper = TextCase::Upper(text, language);
    for (const std::string_view paragraph : {text, std::string_view(upper)}) {
        std::vector<TextItem> items;
        TextAnalysis::Itemize(paragraph, items);
        std::uint32_t covered = 0;
        for (const TextItem& item : items) {
            VORLIX_FUZZ_CHECK(item.begin == covered && item.end > item.begin,
                              "script runs leave a gap or overlap in \"" + std::string(paragraph) +
                                  "\"");
            covered = item.end;
        }
        VORLIX_FUZZ_CHECK(covered == paragraph.size(),
                          "script runs do not cover \"" + std::string(paragraph) + "\"");
        std::vector<std::uint32_t> breaks;
        TextAnalysis::LineBreaks(paragraph, breaks);
        for (std::size_t i = 1; i < breaks.size(); ++i) {
            VORLIX_FUZZ_CHECK(breaks[i] > breaks[i - 1], "line breaks out of order");
        }
        VORLIX_FUZZ_CHECK(paragraph.empty() || (!breaks.empty() && breaks.back() == paragraph.size()),
                          "line breaks do not end at the end of \"" + std::string(paragraph) +
                              "\"");
    }
}

}  // namespace vorlix::fuzz

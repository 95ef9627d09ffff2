#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/text/TextAnalysis.h"

namespace vorlix {

// The part of TextAnalysis::Itemize that every Unicode backend shares: characters of no
// script take the script of their nearest neighbour at their level (before, else after), a
// face that lacks one hands it to the other neighbour's, then to Latin, then to any face, and
// neighbours of one script and level join into one item.
//
// `Script` is the backend's script code; `isNoScript(s)` is true for common and inherited
// characters, `isInherited(s)` for the inherited ones (marks, which stay with their base
// whatever the faces draw), and `tagOf(s, item)` writes the item's tag for a script.
template <typename Script, typename IsNoScript, typename IsInherited, typename TagOf>
void JoinItems(const std::vector<std::uint32_t>& codePoints,
               const std::vector<std::uint32_t>& byteOffsets,
               const std::vector<std::uint8_t>& levels, const std::vector<Script>& scripts,
               IsNoScript isNoScript, IsInherited isInherited, TagOf tagOf,
               ScriptCoverage coverage, void* context, std::vector<TextItem>& out) {
    const std::size_t count = codePoints.size();
    if (count == 0) {
        return;
    }
    thread_local std::vector<Script> before;
    thread_local std::vector<Script> after;
    before.assign(scripts.begin(), scripts.end());
    after.assign(scripts.begin(), scripts.end());
    for (std::size_t i = 1; i < count; ++i) {
        if (isNoScript(before[i]) && levels[i] == levels[i - 1]) {
            before[i] = before[i - 1];
        }
    }
    for (std::size_t i = count - 1; i-- > 0;) {
        if (isNoScript(after[i]) && levels[i] == levels[i + 1]) {
            after[i] = after[i + 1];
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        TextItem item;
        item.level = levels[i];
        const Script first = isNoScript(before[i]) ? after[i] : before[i];
        tagOf(first, item);
        // A neighbour's face may lack the character (Thai faces have no digits, Latin ones
        // no full-width commas): the other neighbour's, then Latin, then any face that has it.
        if (isNoScript(scripts[i]) && !isInherited(scripts[i]) && coverage != nullptr &&
            !coverage(context, item.scriptTag(), item.rightToLeft(), codePoints[i])) {
            const Script second = first == before[i] ? after[i] : before[i];
            TextItem other = item;
            tagOf(second, other);
            TextItem latin = item;
            std::memcpy(latin.script, "Latn", 4);
            if (!isNoScript(second) &&
                coverage(context, other.scriptTag(), other.rightToLeft(), codePoints[i])) {
                item = other;
            } else if (coverage(context, latin.scriptTag(), latin.rightToLeft(), codePoints[i])) {
                item = latin;
            } else {
                std::memcpy(item.script, "Zyyy", 4);
            }
        }
        item.begin = byteOffsets[i];
        item.end = byteOffsets[i + 1];
        if (!out.empty() && out.back().level == item.level &&
            out.back().scriptTag() == item.scriptTag()) {
            out.back().end = item.end;
        } else {
            out.push_back(item);
        }
    }
}

}  // namespace vorlix

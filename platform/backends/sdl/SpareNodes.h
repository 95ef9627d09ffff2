#pragma once

#include <iterator>
#include <utility>
#include <vector>

namespace vorlix {

// Entries of a node-based map (std::map, std::unordered_map) made in the nodes that entries
// taken out earlier left, so that a cache that comes and goes at its working size allocates
// nothing. What a reused node held is left for the caller to overwrite.
template <typename Map>
using SpareNodes = std::vector<typename Map::node_type>;

// The entry under `key`: the one there, else one in a spare node (else a new one).
template <typename Map>
typename Map::mapped_type& EntryIn(Map& map, SpareNodes<Map>& spare,
                                   const typename Map::key_type& key) {
    if (auto it = map.find(key); it != map.end()) {
        return it->second;
    }
    if (spare.empty()) {
        return map[key];
    }
    typename Map::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = key;
    return map.insert(std::move(node)).position->second;
}

// Takes the entry out and keeps its node while `spare` has room; the next entry's iterator.
template <typename Map>
typename Map::iterator ForgetInto(Map& map, typename Map::iterator it, SpareNodes<Map>& spare) {
    const auto next = std::next(it);
    typename Map::node_type node = map.extract(it);
    if (spare.size() < spare.capacity()) {
        spare.push_back(std::move(node));
    }
    return next;
}

}  // namespace vorlix

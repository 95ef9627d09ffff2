#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vorlix {

// The level tool for designers and scripts (vorlix-levels):
//
//   [--seeds FILE|none] show N | play N DIR... | solve N | verify A B | stats A B | bake A B
//
// `args` excludes the program name. Results go to `out` in fixed formats; a usage error goes
// to `err` as one line and returns 2. verify returns 1 when a level failed, solve when the
// level is unsolvable. The seed table defaults to the repository's assets/baked_seeds.json.
int RunLevelsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorlix

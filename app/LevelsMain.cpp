#include <iostream>
#include <string>
#include <vector>

#include "levels/LevelsTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vorlix::RunLevelsTool(args, std::cout, std::cerr);
}

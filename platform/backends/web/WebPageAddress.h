#pragma once

#include <string>

namespace vorlix {

// The options in the page's address (?name=value), the page's counterpart of a command line.
namespace WebPageAddress {

// The value of `name`, empty when absent; the option is taken out of the address (the history
// entry is replaced), so that a reload or a bookmark does not use it again.
std::string TakeOption(const char* name);

// Asks the player `question` (in the player's language: whether this device is to join the
// account that made a "Link a device" code) and answers whether the player agreed. Asked
// before the game starts: a link someone else sent would otherwise move this device's
// progress to their account unasked.
bool ConfirmJoin(const std::string& question);

}  // namespace WebPageAddress

}  // namespace vorlix

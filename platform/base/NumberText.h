#pragma once

#include <string>
#include <string_view>

namespace vorlix {

// Numbers to and from text the same way on every standard library and in every locale
// ("3.5", never "3,5"), for values that travel as text through the services.
class NumberText {
public:
    // The whole of `text` as a finite decimal number (leading and trailing spaces allowed);
    // false for anything else, "nan", "inf" and hexadecimal included.
    static bool ParseDouble(std::string_view text, double& value);
    // The shortest text that reads back as `value`: 3.5 → "3.5", 12.0 → "12".
    static std::string Format(double value);
};

}  // namespace vorlix

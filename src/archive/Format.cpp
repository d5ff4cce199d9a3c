#include "archive/Archive.h"

#include <cmath>
#include <stdexcept>

namespace tesserine::archive {

std::string AddCommas(double value) {
    long long n = std::llround(value);
    if (n == 0) {
        return {};
    }
    bool negative = n < 0;
    unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) {
        out += '-';
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

template <typename Char>
static std::basic_string<Char> GrabFilenameOf(std::basic_string_view<Char> path) {
    if (path.empty()) {
        throw std::invalid_argument("GrabFilename of an empty path");
    }
    auto slash = path.find_last_of(Char('\\'));
    return std::basic_string<Char>(slash == path.npos ? path : path.substr(slash + 1));
}

std::string GrabFilename(std::string_view path) {
    return GrabFilenameOf(path);
}

std::wstring GrabFilename(std::wstring_view path) {
    return GrabFilenameOf(path);
}

std::string FormatElapsed(double seconds) {
    // nearbyint rounds half to even in the default rounding mode.
    long long hundredths = std::llround(std::nearbyint(seconds * 100.0));
    bool negative = hundredths < 0;
    unsigned long long h = negative ? 0ULL - static_cast<unsigned long long>(hundredths)
                                    : static_cast<unsigned long long>(hundredths);
    std::string out = negative ? "-" : "";
    out += std::to_string(h / 100);
    unsigned frac = static_cast<unsigned>(h % 100);
    if (frac != 0) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10 != 0) {
            out += static_cast<char>('0' + frac % 10);
        }
    }
    return out;
}

std::string ExtractClosingText(std::size_t count, std::int64_t total, double seconds) {
    return std::to_string(count) + " files (" + AddCommas(static_cast<double>(total)) +
           " bytes) extracted in " + FormatElapsed(seconds) + "s";
}

} // namespace tesserine::archive

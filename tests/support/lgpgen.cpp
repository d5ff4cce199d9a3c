// lgpgen OUT COUNT TOTAL_BYTES [SEED]: writes a realistic synthetic archive for tests,
// benchmarks and samples.
#include "LgpWriter.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

namespace {

// The whole text must be digits: from_chars stops at the first other character, so "12k" fails the
// comparison with the end, and a number beyond 64 bits reports an error.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t count = 0, total = 0, seed = 1;
    // The argument count is tested first, so no missing argument is read.
    if (argc < 4 || argc > 5 || !ParseNumber(argv[2], count) || !ParseNumber(argv[3], total) ||
        (argc == 5 && !ParseNumber(argv[4], seed)) || count > INT32_MAX) {
        std::fprintf(stderr, "usage: lgpgen OUT COUNT TOTAL_BYTES [SEED]\n");
        return 2;
    }
    try {
        // Zero entries with a nonzero total pass the checks above but throw here, which ends in
        // exit code 1 rather than 2.
        auto archive = tesserine::testkit::WriteSyntheticArchive(argv[1], count, total, seed);
        std::printf("%s: %llu entries, %llu data bytes, %lld bytes in all\n", argv[1],
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(total),
                    static_cast<long long>(archive.fileSize));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lgpgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

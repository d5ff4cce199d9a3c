// copyfile_bench SOURCE TARGET: copies SOURCE over TARGET with CopyFileW, the system's own
// whole-file copy, to be timed under Wine beside an edit of the same archive.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: copyfile_bench SOURCE TARGET\n");
        return 2;
    }
    if (!::CopyFileW(argv[1], argv[2], FALSE)) {
        std::fprintf(stderr, "copyfile_bench: CopyFileW failed (%lu)\n", ::GetLastError());
        return 1;
    }
    return 0;
}

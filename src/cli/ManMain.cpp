// Writes the manual page of tesserine-cli to the file named by its one argument; run by the
// build, so that the page always says what the program's help says.
#include "cli/Command.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tesserine-cli-man OUTPUT\n";
        return 2;
    }
    tesserine::cli::ArgumentTexts none({});
    tesserine::cli::CommandLine line(none);
    std::ofstream out(argv[1], std::ios::binary);
    out << tesserine::cli::ManPage(line);
    out.close();
    if (!out) {
        std::cerr << "tesserine-cli-man: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

// The help texts of tesserine-cli: options and commands with their descriptions wrapped to
// fit 80 columns, and none of the parser's own notes (which options exclude which).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tesserine::cli {

// `text` in lines of at most `width` characters, broken at spaces; every line after the
// first starts with `indent` spaces more.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent = 0);

class HelpFormat : public CLI::Formatter {
public:
    static constexpr std::size_t kWidth = 80;

    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_option(const CLI::Option* opt, bool positional) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_description(const CLI::App* app) const override;

private:
    // "  NAME" padded to the column, then the description wrapped beside it.
    std::string Entry(const std::string& name, const std::string& description) const;
};

} // namespace tesserine::cli

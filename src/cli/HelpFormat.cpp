/*
 * Renders CLI11 help as a column of names with wrapped descriptions beside it. The overrides for
 * options and subcommands gather a name and a description and pass them to Entry, which lays them
 * out with Wrapped; the app's own description goes to Wrapped directly at full width.
 */
#include "cli/HelpFormat.h"

namespace tesserine::cli {

std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent) {
    std::string out, line;
    auto flush = [&] {
        if (!out.empty()) {
            out += "\n" + std::string(indent, ' ');
        }
        out += line;
        line.clear();
    };
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) {
            to = text.size();
        }
        const std::string word = text.substr(from, to - from);
        // The 1 is the joining space: at width 5, "aa bb" (2 + 1 + 2) stays on one line and "cc"
        // starts the next. A word longer than width is not cut and gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            flush();
        }
        line += (line.empty() ? "" : " ") + word;
        from = to + 1;
    }
    if (!line.empty() || out.empty()) {
        flush();
    }
    return out;
}

std::string HelpFormat::make_option_opts(const CLI::Option* opt) const {
    std::string out;
    if (opt->get_type_size() != 0 && !opt->get_type_name().empty()) {
        out += " " + opt->get_type_name();
    }
    if (opt->get_expected_max() >= CLI::detail::expected_max_vector_size) {
        out += " ...";
    }
    return out;
}

std::string HelpFormat::make_option(const CLI::Option* opt, bool positional) const {
    return Entry(make_option_name(opt, positional) + make_option_opts(opt), make_option_desc(opt));
}

std::string HelpFormat::make_subcommand(const CLI::App* sub) const {
    return Entry(sub->get_display_name(), sub->get_description());
}

std::string HelpFormat::make_description(const CLI::App* app) const {
    const std::string& description = app->get_description();
    return description.empty() ? std::string() : Wrapped(description, kWidth) + "\n";
}

std::string HelpFormat::Entry(const std::string& name, const std::string& description) const {
    const std::size_t column = get_column_width();
    std::string out = "  " + name;
    if (!description.empty()) {
        // With column 30, a name of 28 characters fills the column with its two leading spaces, so
        // the description starts on the next line.
        if (out.size() >= column) {
            out += "\n" + std::string(column, ' ');
        } else {
            out.resize(column, ' ');
        }
        // The subtraction is unsigned, so the column width has to stay below kWidth.
        out += Wrapped(description, kWidth - column, column);
    }
    return out + "\n";
}

} // namespace tesserine::cli

#include "cli/Command.h"

#include <cctype>
#include <sstream>

namespace tesserine::cli {
namespace {

// Text for roff: a backslash as \e, a hyphen as \- (so that options can be searched and
// copied), and a leading dot or quote made harmless.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

void Options(std::ostringstream& out, const CLI::App& command) {
    for (const CLI::Option* opt : command.get_options()) {
        std::string name = opt->get_positional() ? opt->get_name() : opt->get_name(false, true);
        if (opt->nonpositional() && opt->get_type_size() > 0 && !opt->get_type_name().empty()) {
            name += " " + opt->get_type_name();
        }
        out << ".TP\n.B " << Roff(name) << "\n" << Roff(opt->get_description()) << "\n";
    }
}

} // namespace

std::string ManPage(const CommandLine& line) {
    const CLI::App& app = line.app;
    const std::string program = app.get_name();
    std::ostringstream out;
    out << ".TH " << Roff("TESSERINE-CLI") << " 1 \"\" \"" << Roff(VersionLine())
        << "\" \"User Commands\"\n";
    // NAME is "program \- what it does", lower case and without a full stop.
    std::string summary = app.get_description();
    if (!summary.empty()) {
        summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
        if (summary.back() == '.') {
            summary.pop_back();
        }
    }
    out << ".SH NAME\n" << Roff(program) << " \\- " << Roff(summary) << "\n";
    out << ".SH SYNOPSIS\n";
    for (const auto& [command, action] : line.actions) {
        out << ".B " << Roff(line.Synopsis(command)) << "\n.br\n";
    }
    out << ".B " << Roff(program + " --version") << "\n";
    out << ".SH DESCRIPTION\n" << Roff(app.get_description()) << "\n";
    out << ".SH COMMANDS\n";
    for (const auto& [command, action] : line.actions) {
        out << ".SS " << Roff(command->get_name()) << "\n";
        out << Roff(command->get_description()) << "\n.PP\n";
        out << ".B " << Roff(line.Synopsis(command)) << "\n";
        Options(out, *command);
    }
    out << ".SH OPTIONS\n";
    Options(out, app);
    out << ".SH \"EXIT STATUS\"\n" << Roff(app.get_footer()) << "\n";
    return out.str();
}

} // namespace tesserine::cli

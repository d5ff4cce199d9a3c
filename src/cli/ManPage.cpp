/*
 * Builds a whole roff manual page as one string. The command synopses, descriptions and options
 * come from the CLI11 definitions in CommandLine, so they follow the program's help; entry names,
 * JSON fields and examples are fixed text already in roff. Plain text has to go through Roff once
 * and the fixed sections not at all, since a second pass would show their markup as text. Options
 * writes the option lists, both for each command and for the app itself.
 */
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
        // Each character is read once and its replacement is not looked at again, so the backslash
        // put before a hyphen stays as it is: "--tsv" becomes "\-\-tsv".
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // At the start of a line a dot or an apostrophe makes roff read a request, and text such as
    // ".lgp files" would vanish; \& is a character of no width that prevents this. Only the first
    // character is looked at, so text passed in must not have a later line that begins this way.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// Writes one .TP entry for each option, in the order get_options gives: the names in bold, the
// description indented below. Positional operands are in the same list.
void Options(std::ostringstream& out, const CLI::App& command) {
    for (const CLI::Option* opt : command.get_options()) {
        // get_name(false, true) joins all the names of an option, short and long; an operand has
        // just its one name.
        std::string name = opt->get_positional() ? opt->get_name() : opt->get_name(false, true);
        // A flag has type size 0 and takes no value, so only options with a value show what to
        // give.
        if (opt->nonpositional() && opt->get_type_size() > 0 && !opt->get_type_name().empty()) {
            name += " " + opt->get_type_name();
        }
        // .TP takes exactly the next line as its tag, so the bold name must stay on one line, with
        // the description after it.
        out << ".TP\n.B " << Roff(name) << "\n" << Roff(opt->get_description()) << "\n";
    }
}

// Sections of prose, already in roff.
constexpr const char* kNames =
    ".SH \"ENTRY NAMES\"\n"
    "Entry names are code page 1252 on every system. Entries that the archive keeps in\n"
    "folders (its paths section, as in the game's magic.lgp) are shown as\n"
    ".IR folder / name\n"
    "and extracted into those folders below the chosen one. A\n"
    ".I NAME\n"
    "given to\n"
    ".B extract\n"
    "and the\n"
    ".I PATTERN\n"
    "of\n"
    ".B find\n"
    "match an entry with or without its folder:\n"
    ".B wind_1.p\n"
    "matches every entry of that name,\n"
    ".B aero/wind_1.p\n"
    "only the one in aero. Letters compare as Windows compares them, on every system and\n"
    "outside ASCII too (\\fBcaf\\('e.tex\\fR matches \\fBCAF\\('E.TEX\\fR). In a pattern\n"
    ".B *\n"
    "stands for any run of characters,\n"
    ".B /\n"
    "included, and\n"
    ".B ?\n"
    "for one; quote it for the shell (\\fB'*.tex'\\fR, \\fB'aero/*'\\fR).\n"
    "An entry whose Name is exactly the text goes before the pattern, as a Name may hold\n"
    ".B *\n"
    "or\n"
    ".BR ? .\n"
    ".B extract \\-\\-names\\-from\n"
    ".I FILE\n"
    "reads more of them, one a line (UTF-8, LF or CRLF;\n"
    ".B \\-\n"
    "for standard input). A\n"
    ".I NAME\n"
    "that matches nothing is named on standard error and makes the exit status 1; the\n"
    "entries the others match are still extracted, and when none matches, nothing is\n"
    "written.\n"
    ".PP\n"
    "Entries of one extraction that would land on the same file (the same name twice, or\n"
    "names that differ only in letter case where the folder ignores case, as on Windows)\n"
    "are all kept: the earliest in the archive's table keeps its name, each later one is\n"
    "written as\n"
    ".BR \"name\\ (2).ext\" ,\n"
    ".BR \"name\\ (3).ext\"\n"
    "and so on, and the program says so on standard error. A name that would leave the\n"
    "folder, or that Windows refuses there (such as\n"
    ".BR NUL ,\n"
    ".B com1.txt\n"
    "or a name with\n"
    ".BR ? ),\n"
    "is never written.\n";

// Written by hand, not built from the code: for list and info the fields have to match the keys in
// ListJsonCommand and JsonOf, so a key added there needs its line here. .BR sets its arguments by
// turns in bold and roman without a space, which puts the comma right after the field name; quotes
// keep a name with a space in one argument.
constexpr const char* kJson =
    ".SH \"JSON OUTPUT\"\n"
    "Names and paths are UTF-8; numbers are plain numbers.\n"
    ".TP\n"
    ".B list \\-\\-json\n"
    "An object with\n"
    ".B archive\n"
    "and\n"
    ".BR entries :\n"
    "one object per entry, sorted by name, with\n"
    ".BR name ,\n"
    ".B folder\n"
    "(empty without one),\n"
    ".BR size ,\n"
    ".BR start ,\n"
    ".B end\n"
    "and\n"
    ".B index\n"
    "(its 0-based place in the table).\n"
    ".TP\n"
    ".B find \\-\\-json\n"
    "An array of the matches in archive then table order, each an object with\n"
    ".B archive\n"
    "(its path) beside the fields of an entry of\n"
    ".BR \"list \\-\\-json\" .\n"
    ".TP\n"
    ".B verify \\-\\-json\n"
    ".BR archive ,\n"
    ".BR errors ,\n"
    ".BR warnings ,\n"
    ".BR notes ,\n"
    ".B summary\n"
    "(the closing line) and\n"
    ".BR findings :\n"
    "each with\n"
    ".B severity\n"
    "(error, warning or note),\n"
    ".B index\n"
    "and\n"
    ".B entry\n"
    "(null for the archive as a whole),\n"
    ".BR text ,\n"
    ".B count\n"
    "(how many problems the finding stands for, 1 for most) and\n"
    ".B cause\n"
    "(null, or overlap, truncated or not-lgp for a finding that names the cause of others).\n"
    ".TP\n"
    ".B info \\-\\-json\n"
    ".B archive\n"
    "and\n"
    ".BR entries :\n"
    "each with\n"
    ".BR name ,\n"
    ".BR folder ,\n"
    ".BR index ,\n"
    ".BR size ,\n"
    ".B kind\n"
    "and\n"
    ".BR description ;\n"
    "a texture also with\n"
    ".BR width ,\n"
    ".BR height ,\n"
    ".BR bits ,\n"
    ".BR palettes ,\n"
    ".BR colourKey ,\n"
    ".B version\n"
    "and\n"
    ".B problem\n"
    "(null when it decodes), a text with\n"
    ".BR lines .\n"
    ".TP\n"
    ".B diff \\-\\-json\n"
    ".BR old ,\n"
    ".BR new ,\n"
    ".BR equal ,\n"
    "the counts\n"
    ".BR added ,\n"
    ".BR removed ,\n"
    ".B changed\n"
    "and\n"
    ".BR unchanged ,\n"
    "and\n"
    ".BR changes :\n"
    "each with\n"
    ".B change\n"
    "(added, removed or changed),\n"
    ".BR old_name ,\n"
    ".BR old_index ,\n"
    ".B old_size\n"
    "and\n"
    ".BR new_name ,\n"
    ".BR new_index ,\n"
    ".B new_size\n"
    "where that side has the entry, and for a changed one\n"
    ".BR case_changed ,\n"
    ".B content_changed\n"
    "and\n"
    ".BR unreadable .\n"
    "Of two folders:\n"
    ".BR old ,\n"
    ".BR new ,\n"
    ".BR equal ,\n"
    ".BR archives_compared ,\n"
    ".BR only_in_old ,\n"
    ".BR only_in_new ,\n"
    ".BR failed ,\n"
    "the entry counts of all, and\n"
    ".BR archives :\n"
    "each with\n"
    ".B archive\n"
    "(its path inside the folders) and either\n"
    ".B only_in\n"
    "(old or new),\n"
    ".B error\n"
    "or the fields of one pair.\n";

// Each .nf needs its .fi and each .RS its .RE, or the text after an example stays unfilled or
// indented. The commands are literal text, so a renamed flag has to be changed here as well; list
// --names, for one, is declared in DefineList.
constexpr const char* kExamples =
    ".SH EXAMPLES\n"
    "Every entry of an archive into a folder, then only two of them, keeping files that\n"
    "are there already:\n"
    ".PP\n"
    ".nf\n"
    ".RS\n"
    "tesserine\\-cli extract ~/Games/FF7/data/field/char.lgp ~/ff7/char\n"
    "tesserine\\-cli extract \\-n char.lgp ~/ff7/char aaaa.hrc aaab.rsd\n"
    ".RE\n"
    ".fi\n"
    ".PP\n"
    "What can be saved of a damaged archive, and what is wrong with it:\n"
    ".PP\n"
    ".nf\n"
    ".RS\n"
    "tesserine\\-cli extract \\-\\-keep\\-going broken.lgp ~/ff7/broken\n"
    "tesserine\\-cli verify broken.lgp\n"
    ".RE\n"
    ".fi\n"
    ".PP\n"
    "The textures of an archive, and which archives of the game hold an entry:\n"
    ".PP\n"
    ".nf\n"
    ".RS\n"
    "tesserine\\-cli extract magic.lgp ~/ff7/magic '*.tex'\n"
    "tesserine\\-cli find 'aero*' ~/Games/FF7/data\n"
    ".RE\n"
    ".fi\n"
    ".PP\n"
    "What a mod changed:\n"
    ".PP\n"
    ".nf\n"
    ".RS\n"
    "tesserine\\-cli diff char.lgp mod/char.lgp\n"
    ".RE\n"
    ".fi\n"
    ".PP\n"
    "What it changed as loose files where FFNx's direct mode reads them\n"
    "(direct/char/NAME, an entry of a folder as direct/char/FOLDER/NAME), and the same for\n"
    "every archive of two data trees:\n"
    ".PP\n"
    ".nf\n"
    ".RS\n"
    "tesserine\\-cli diff \\-\\-extract\\-changed direct char.lgp mod/char.lgp\n"
    "tesserine\\-cli diff \\-\\-extract\\-changed direct data mod/data\n"
    ".RE\n"
    ".fi\n"
    ".PP\n"
    "Unpack, change files, and pack again in the original's table order:\n"
    ".PP\n"
    ".nf\n"
    ".RS\n"
    "tesserine\\-cli extract char.lgp work\n"
    "tesserine\\-cli list \\-\\-names char.lgp > order.txt\n"
    "tesserine\\-cli pack \\-\\-order order.txt work new/char.lgp\n"
    ".RE\n"
    ".fi\n"
    ".PP\n"
    "Files removed from the folder are left out of the order with a warning.\n";

} // namespace

std::string ManPage(const CommandLine& line) {
    const CLI::App& app = line.app;
    const std::string program = app.get_name();
    std::ostringstream out;
    // .TH comes before the other macros, as man needs it to set up the page. The quotes keep an
    // argument with spaces in one piece, so the date and version texts must hold no double quote,
    // which Roff leaves alone.
    out << ".TH " << Roff("TESSERINE-CLI") << " 1 \"" << Roff(kReleaseDate) << "\" \""
        << Roff(program + " " + kVersionText) << "\" \"User Commands\"\n";
    // NAME is "program \- what it does", lower case and without a full stop.
    std::string summary = app.get_description();
    // An empty description skips this, as it has no first or last character. "List files." would
    // become "list files"; the cast is needed because tolower is undefined for negative char
    // values.
    if (!summary.empty()) {
        summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
        if (summary.back() == '.') {
            summary.pop_back();
        }
    }
    // The separator \- is written directly: through Roff its backslash would come out as \e, and
    // tools that index manual pages look for this form.
    out << ".SH NAME\n" << Roff(program) << " \\- " << Roff(summary) << "\n";
    out << ".SH SYNOPSIS\n";
    for (const auto& [command, action] : line.actions) {
        // Without .br, roff would fill the synopses into one paragraph.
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
    // Only kEndOfOptions is plain text here; the rest of the sentence already has its hyphen in
    // roff form.
    out << ".PP\n" << Roff(kEndOfOptions) << " Entry names that begin with \\- follow it.\n";
    out << kNames << kJson;
    out << ".SH \"EXIT STATUS\"\n" << Roff(kExitStatus) << "\n";
    out << kExamples;
    return out.str();
}

} // namespace tesserine::cli

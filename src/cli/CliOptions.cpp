/*
 * Turns the argument list into a CliOptions in one pass, then checks that the chosen modes and the
 * folder count go together. Arguments that are not options collect in Folders in the order given,
 * and a repeated --color takes the last value. An argument that cannot be used ends the parse at
 * once with Error set, so callers look at Error before anything else.
 */
#include "CliOptions.h"

namespace qolt {

CliOptions ParseCliOptions(const std::vector<std::string>& args) {
    CliOptions options;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A lone "-" counts as a folder name, and after "--" so does "--fix".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            // An empty name would become "/" and so the whole file system.
            if (arg.empty()) {
                options.Error = "empty folder name";
                return options;
            }
            options.Folders.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--version") {
            options.Version = true;
        } else if (arg == "--each") {
            options.Each = true;
        } else if (arg == "--fix") {
            options.Fix = true;
        } else if (arg == "--color" || arg == "--color=always") {
            options.Colour = ColourMode::Always;
        } else if (arg == "--color=auto") {
            options.Colour = ColourMode::Auto;
        } else if (arg == "--color=never") {
            options.Colour = ColourMode::Never;
        } else if (arg.rfind("--color=", 0) == 0) {
            // The prefix "--color=" is 8 characters long, so "--color=blue" is reported as 'blue'.
            options.Error = "--color takes auto, always or never, not '" + arg.substr(8) + "'";
            return options;
        } else {
            options.Error = "unknown option '" + arg + "'";
            return options;
        }
    }
    // The first failing test gives the message: --fix with two folders reports the folder count
    // even when --each is there too.
    if (!options.Help && !options.Version && options.Folders.empty())
        options.Error = "no folder given";
    else if (options.Fix && !options.Help && !options.Version && options.Folders.size() != 1)
        options.Error = "--fix takes exactly one folder";
    else if (options.Each && options.Fix)
        options.Error = "--each and --fix cannot be used together";
    else if (options.Each && !options.Help && !options.Version && options.Folders.size() != 1)
        options.Error = "--each takes exactly one folder";
    return options;
}

}  // namespace qolt

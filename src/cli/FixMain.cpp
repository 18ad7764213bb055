// photopack-cli-fix: photopack-cli --fix, which photopack-cli hands over to with
// its own arguments, so that only this program loads the image library.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/FixCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const qolt::CliOptions options = qolt::ParseCliOptions(args);
    if (!options.Error.empty() || !options.Fix || options.Help || options.Version) {
        std::fputs("photopack-cli-fix: run as photopack-cli --fix FOLDER\n", stderr);
        return 64;
    }
    return qolt::RunFixCommand(options.Folders.front());
}

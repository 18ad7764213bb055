#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packer/ProcessCommand.h"

namespace qolt {

// A switches text that remembers where its arguments are, so that a password
// holding spaces still reaches the tool as one argument.
class ToolSwitches {
  public:
    ToolSwitches& Arg(std::string value);
    // A switch and its secret (see ProcessCommand::SecretArg).
    ToolSwitches& SecretArg(std::string flag, std::string secret);
    ToolSwitches& Layout(std::string_view text);
    ToolSwitches& Append(const ToolSwitches& more);

    // The text as a command line shows it.
    std::string Text() const;
    void AppendTo(ProcessCommand& command) const;

  private:
    enum class Kind { Layout, Arg, SecretArg };
    struct Piece {
        Kind What;
        std::string Text;
        std::string Secret;  // SecretArg only
    };
    std::vector<Piece> Pieces;
};

}  // namespace qolt

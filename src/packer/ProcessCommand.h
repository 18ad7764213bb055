#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qolt {

// A program and its arguments as a list, plus the layout text that the rendered
// command line shows between them. The child receives exactly Argv(); Render()
// is the form for people and logs and never reaches the child, so a name holding
// a double quote can never turn into extra switches.
class ProcessCommand {
  public:
    // Pieces without a program: a part of a command line, such as a tool's
    // switches, that a whole command takes in with Append.
    ProcessCommand() = default;
    explicit ProcessCommand(std::string program);  // argv[0]; rendered inside double quotes
    ~ProcessCommand();                             // wipes the secrets
    ProcessCommand(const ProcessCommand&) = default;
    ProcessCommand& operator=(const ProcessCommand&) = default;

    // One argument, rendered as is.
    ProcessCommand& Arg(std::string value);
    // One argument, rendered with a double quote in front unless it already starts
    // with one, and one behind unless it (after that) already ends with one.
    ProcessCommand& QuotedArg(std::string value);
    // A switch that carries a secret, such as "-hp" and the password. Rendered as
    // flag + secret (a log masks the secret); Argv() holds the bare flag, and the
    // secret reaches the child as a line of its standard input (SecretInput()).
    ProcessCommand& SecretArg(std::string flag, std::string secret);
    // Text that only the rendering shows, typically the spaces between pieces.
    ProcessCommand& Layout(std::string_view text);
    // The pieces of a part (a command without a program; std::logic_error for
    // a whole one), after these.
    ProcessCommand& Append(const ProcessCommand& part);

    const std::string& Program() const { return ProgramPath; }
    std::vector<std::string> Argv() const;  // program first (a part has none); secrets left out
    // The old form, flag and secret in one argument, for a tool that cannot read
    // its secret from standard input. Every local user can read it in /proc.
    std::vector<std::string> ArgvWithSecrets() const;
    bool HasSecrets() const;
    // Each secret followed by "\n", in order.
    std::string SecretInput() const;
    // The program in double quotes (none for a part), then every piece.
    std::string Render() const;

  private:
    enum class Kind { Layout, Arg, QuotedArg, SecretArg };
    struct Piece {
        Kind What;
        std::string Text;
        std::string Secret;  // SecretArg only
    };

    std::vector<std::string> Arguments(bool withSecrets) const;

    bool HasProgram = false;
    std::string ProgramPath;
    std::vector<Piece> Pieces;
};

}  // namespace qolt

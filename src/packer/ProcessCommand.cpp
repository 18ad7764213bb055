/*
 * Collects a command as an ordered list of pieces and reads that list out as arguments for the
 * child, as text for people, or as secrets for standard input. The builder methods add at the end
 * and return the object, so calls chain. The readers are const and walk the pieces anew, so order
 * of adding decides order in every form.
 */
#include "ProcessCommand.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/CrashDumps.h"

namespace qolt {

namespace {

std::string Quoted(std::string text) {
    // The front quote goes in first, so back() has a character to read even when the text was
    // empty.
    if (text.empty() || text.front() != '"') text.insert(text.begin(), '"');
    if (text.back() != '"') text.push_back('"');
    return text;
}

}  // namespace

ProcessCommand::ProcessCommand(std::string program)
    : HasProgram(true), ProgramPath(std::move(program)) {}

ProcessCommand::~ProcessCommand() {
    // Pieces copied by Append hold their own secret, wiped when the command holding them ends.
    for (Piece& piece : Pieces) WipeBytes(piece.Secret.data(), piece.Secret.size());
}

ProcessCommand& ProcessCommand::Arg(std::string value) {
    Pieces.push_back({Kind::Arg, std::move(value), {}});
    return *this;
}

ProcessCommand& ProcessCommand::QuotedArg(std::string value) {
    Pieces.push_back({Kind::QuotedArg, std::move(value), {}});
    return *this;
}

ProcessCommand& ProcessCommand::SecretArg(std::string flag, std::string secret) {
    Pieces.push_back({Kind::SecretArg, std::move(flag), std::move(secret)});
    return *this;
}

ProcessCommand& ProcessCommand::Layout(std::string_view text) {
    Pieces.push_back({Kind::Layout, std::string(text), {}});
    return *this;
}

ProcessCommand& ProcessCommand::Append(const ProcessCommand& part) {
    // Only pieces are copied below, so the part's program would be lost silently; the throw comes
    // before anything changes.
    if (part.HasProgram) throw std::logic_error("ProcessCommand: a whole command appended");
    Pieces.insert(Pieces.end(), part.Pieces.begin(), part.Pieces.end());
    return *this;
}

std::vector<std::string> ProcessCommand::Arguments(bool withSecrets) const {
    std::vector<std::string> argv;
    if (HasProgram) argv.push_back(ProgramPath);
    for (const Piece& piece : Pieces) {
        if (piece.What == Kind::Layout) continue;
        // With flag -hp and secret abc this gives -hpabc or the bare -hp; a QuotedArg goes in
        // without added quotes.
        argv.push_back(withSecrets && piece.What == Kind::SecretArg ? piece.Text + piece.Secret
                                                                    : piece.Text);
    }
    return argv;
}

std::vector<std::string> ProcessCommand::Argv() const {
    return Arguments(false);
}

std::vector<std::string> ProcessCommand::ArgvWithSecrets() const {
    return Arguments(true);
}

bool ProcessCommand::HasSecrets() const {
    return std::any_of(Pieces.begin(), Pieces.end(),
                       [](const Piece& piece) { return piece.What == Kind::SecretArg; });
}

std::string ProcessCommand::SecretInput() const {
    std::string input;
    for (const Piece& piece : Pieces) {
        // The line end delimits secrets, so one containing a line break would read as two.
        if (piece.What == Kind::SecretArg) input.append(piece.Secret).push_back('\n');
    }
    return input;
}

std::string ProcessCommand::Render() const {
    std::string line = HasProgram ? "\"" + ProgramPath + "\"" : std::string();
    for (const Piece& piece : Pieces) {
        switch (piece.What) {
            case Kind::QuotedArg:
                line += Quoted(piece.Text);
                break;
            case Kind::SecretArg:
                // The secret appears in clear here, so RunTool masks the line before logging it.
                line += piece.Text + piece.Secret;
                break;
            case Kind::Layout:
            case Kind::Arg:
                line += piece.Text;
                break;
        }
    }
    return line;
}

}  // namespace qolt

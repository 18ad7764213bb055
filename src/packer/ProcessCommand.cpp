#include "ProcessCommand.h"

#include <utility>

namespace qolt {

namespace {

std::string Quoted(std::string text) {
    if (text.empty() || text.front() != '"') text.insert(text.begin(), '"');
    if (text.back() != '"') text.push_back('"');
    return text;
}

}  // namespace

ProcessCommand::ProcessCommand(std::string program) : ProgramPath(std::move(program)) {}

ProcessCommand& ProcessCommand::Arg(std::string value) {
    Pieces.push_back({Kind::Arg, std::move(value)});
    return *this;
}

ProcessCommand& ProcessCommand::QuotedArg(std::string value) {
    Pieces.push_back({Kind::QuotedArg, std::move(value)});
    return *this;
}

ProcessCommand& ProcessCommand::Layout(std::string_view text) {
    Pieces.push_back({Kind::Layout, std::string(text)});
    return *this;
}

std::vector<std::string> ProcessCommand::Argv() const {
    std::vector<std::string> argv{ProgramPath};
    for (const Piece& piece : Pieces) {
        if (piece.What != Kind::Layout) argv.push_back(piece.Text);
    }
    return argv;
}

std::string ProcessCommand::Render() const {
    std::string line = "\"" + ProgramPath + "\"";
    for (const Piece& piece : Pieces) {
        line += piece.What == Kind::QuotedArg ? Quoted(piece.Text) : piece.Text;
    }
    return line;
}

}  // namespace qolt

/*
 * Collects typed pieces of a command line in order and replays them in two ways: AppendTo hands
 * each one to a ProcessCommand by its kind, while Text joins them into one string. The adding
 * methods return the object itself, so calls can be chained.
 */
#include "ToolSwitches.h"

#include <utility>

namespace qolt {

ToolSwitches& ToolSwitches::Arg(std::string value) {
    Pieces.push_back({Kind::Arg, std::move(value), {}});
    return *this;
}

ToolSwitches& ToolSwitches::SecretArg(std::string flag, std::string secret) {
    Pieces.push_back({Kind::SecretArg, std::move(flag), std::move(secret)});
    return *this;
}

ToolSwitches& ToolSwitches::Layout(std::string_view text) {
    Pieces.push_back({Kind::Layout, std::string(text), {}});
    return *this;
}

ToolSwitches& ToolSwitches::Append(const ToolSwitches& more) {
    Pieces.insert(Pieces.end(), more.Pieces.begin(), more.Pieces.end());
    return *this;
}

std::string ToolSwitches::Text() const {
    std::string text;
    // Secret is empty except for SecretArg, where it follows its flag with nothing between and is
    // not masked: "-p" and "a b" give "-pa b".
    for (const Piece& piece : Pieces) text += piece.Text + piece.Secret;
    return text;
}

void ToolSwitches::AppendTo(ProcessCommand& command) const {
    for (const Piece& piece : Pieces) {
        switch (piece.What) {
            case Kind::Arg:
                command.Arg(piece.Text);
                break;
            case Kind::SecretArg:
                command.SecretArg(piece.Text, piece.Secret);
                break;
            case Kind::Layout:
                command.Layout(piece.Text);
                break;
        }
    }
}

}  // namespace qolt

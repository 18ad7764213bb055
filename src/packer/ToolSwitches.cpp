#include "ToolSwitches.h"

#include <utility>

namespace qolt {

ToolSwitches& ToolSwitches::Arg(std::string value) {
    Pieces.push_back({true, std::move(value)});
    return *this;
}

ToolSwitches& ToolSwitches::Layout(std::string_view text) {
    Pieces.push_back({false, std::string(text)});
    return *this;
}

ToolSwitches& ToolSwitches::Append(const ToolSwitches& more) {
    Pieces.insert(Pieces.end(), more.Pieces.begin(), more.Pieces.end());
    return *this;
}

std::string ToolSwitches::Text() const {
    std::string text;
    for (const Piece& piece : Pieces) text += piece.Text;
    return text;
}

void ToolSwitches::AppendTo(ProcessCommand& command) const {
    for (const Piece& piece : Pieces) {
        if (piece.IsArg)
            command.Arg(piece.Text);
        else
            command.Layout(piece.Text);
    }
}

}  // namespace qolt

#include "PackerFixtures.h"

#include <stdexcept>

#include "log/qoltLogger.h"

namespace qolt::test {

namespace {

const std::string Rule = std::string(61, '=') + "\r\n";

}  // namespace

ToolBench::ToolBench() {
    std::filesystem::create_directories(Utf8Path(ToolDir()));
}

std::optional<std::vector<std::string>> ToolBench::Calls(const std::string& tool) const {
    const std::filesystem::path record = Utf8Path(Root() + tool + ".calls");
    if (!std::filesystem::exists(record)) return std::nullopt;
    const std::string bytes = ReadFile(record);
    std::vector<std::string> args;
    size_t from = 0;
    // Each argument ends with a zero byte, so the bytes a, 0, 0 give "a" and an empty argument.
    for (size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', from)) {
        args.push_back(bytes.substr(from, end - from));
        from = end + 1;
    }
    return args;
}

std::optional<std::string> ToolBench::Input(const std::string& tool) const {
    const std::filesystem::path record = Utf8Path(Root() + tool + ".stdin");
    if (!std::filesystem::exists(record)) return std::nullopt;
    return ReadFile(record);
}

RunLogCapture::RunLogCapture(const std::filesystem::path& file) : File(file) {
    LogEnvironment env;
    // The stamps LogLine repeats: process 420 is 0x01A4 and thread 300 is 0x012C.
    env.Now = [] { return LogTime{2024, 6, 15, 13, 45, 1, 123}; };
    env.ProcessId = [] { return 420u; };
    env.ThreadId = [] { return 300u; };
    env.TimeSeparator = [] { return ':'; };
    RunLog().SetEnvironment(env);
    const std::u8string name = File.u8string();
    RunLog().Config().LogFileName = std::string(name.begin(), name.end());
    if (!RunLog().Open()) throw std::runtime_error("cannot open the run log " + File.string());
}

RunLogCapture::~RunLogCapture() {
    RunLog().Close();
    RunLog().SetEnvironment({});
}

std::string RunLogCapture::Lines() const {
    const std::string text = ReadFile(File);
    const size_t first = text.find(Rule);
    // The header block ends with its second rule line; without a first one, npos is passed on to
    // the throw.
    const size_t second = first == std::string::npos ? first : text.find(Rule, first + 1);
    if (second == std::string::npos) throw std::runtime_error("run log without its header");
    return text.substr(second + Rule.size());
}

std::string LogLine(const std::string& message, const std::string& level) {
    return "[24/06/15-13:45:01 123][" + level + "][Px01A4][Tx012C] " + message + "\r\n";
}

}  // namespace qolt::test

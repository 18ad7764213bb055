// Inputs the fuzzers found, replayed against the extractor's reader: each must
// end in a refusal, never in a crash or undefined behaviour (the sanitizer
// build turns the latter into a failure).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ArchiveInput.h"
#include "Rar5Reader.h"
#include "TempDir.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// The parameter is the path of one stored input. Each input is walked by ReadAll and then opened
// again by a fresh reader, once with an empty password and once with a set one.
class FuzzRegression : public ::testing::TestWithParam<std::string> {};

// Drives the reader as far as the input lets it and reports nothing; a crash or a sanitizer
// message is the failure it looks for.
void ReadAll(const std::string& bytes, const std::string& password) {
    MemoryInput input(bytes.data(), bytes.size());
    Rar5Reader reader(input);
    if (reader.Open(password) != ReadResult::Ok) return;
    ReaderEntry entry;
    // The bound ends the walk even if the input never leads to End or Fatal. Other results go on
    // to the next entry.
    for (int i = 0; i < 1000; ++i) {
        const ReadResult r = reader.Next(entry);
        if (r == ReadResult::End || r == ReadResult::Fatal) return;
        if (r == ReadResult::Ok && reader.ReadData(nullptr) == ReadResult::Fatal) return;
    }
}

TEST_P(FuzzRegression, IsRefusedWithoutHarm) {
    const std::string bytes = test::ReadFile(GetParam());
    for (const char* password : {"", "fuzzseed0123456789abcd"}) {
        ReadAll(bytes, password);
        MemoryInput input(bytes.data(), bytes.size());
        Rar5Reader reader(input);
        // ReadAll hides its result, so the refusal is checked here, on a reader with no earlier
        // calls behind it.
        EXPECT_NE(reader.Open(password), ReadResult::Ok) << GetParam();
    }
}

std::vector<std::string> Inputs() {
    std::vector<std::string> out;
    for (const char* target : {"fuzz_rar5_reader", "fuzz_rar5_reader_password"}) {
        const fs::path dir = fs::path(QOLT_SOURCE_DIR) / "fuzz" / "regressions" / target;
        // A target without stored inputs has no folder and adds no cases.
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().string());
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzRegression, ::testing::ValuesIn(Inputs()), [](const auto& info) {
    // The folder is part of the name so that equal file names under both targets stay distinct.
    std::string name = fs::path(info.param).parent_path().filename().string() + "_" +
                       fs::path(info.param).filename().string();
    // googletest allows only letters, digits and underscores here. The cast matters because
    // isalnum is undefined for negative values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
}  // namespace qolt

// A stand-in for bin\rar.exe and bin\unrar.exe in the Windows tests. It does what
// the file "<its own path without .exe>.standin" tells it, one "key hex-value"
// line each: records its arguments (each followed by a zero byte) and its whole
// standard input, prints, waits for a file, notes an earlier archive, writes the
// archive named by its sixth argument, runs until killed, exits with a code.
// It reads a file through when told to, as the archiver reads a photo, and as
// our unrar prints the verified list of a good test when the environment asks.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

// The first call measures and the second fills the string. The length is passed explicitly, so no
// terminator is counted; empty text returns early because the API rejects a zero length.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// Empty text gives an empty path, which CreateFileW refuses. That is how a setting that is absent
// makes its WriteAll do nothing.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Stops at a zero-byte read, the end of a file, or at a failed read, which is how a pipe reports
// that its last writer has closed.
void ReadAll(HANDLE from, std::string& bytes) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
}

// Replaces an existing file. Empty bytes skip the write but still leave an empty file, so a
// recorded empty input differs from no record.
bool WriteAll(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        bytes.empty() ||
        (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size());
    CloseHandle(file);
    return ok;
}

void Print(const std::string& text) {
    if (text.empty()) return;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// Takes two digits per byte, so "4f4b" becomes "OK". An odd last digit is dropped, and a pair that
// does not start with a hex digit makes stoi throw.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The line "exit 30" stores "0" under "exit", because 0x30 is the character 0. A line without a
// space is ignored, a key with nothing after the space gets an empty value, and a repeated key
// keeps its last value. A file that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadSettings(const std::wstring& path) {
    std::map<std::string, std::string> settings;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return settings;
    std::string text;
    ReadAll(file, text);
    CloseHandle(file);
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            settings[line.substr(0, space)] = FromHex(line.substr(space + 1));
        from = end + 1;
    }
    return settings;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : bytes) {
        crc ^= c;
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch. This is the common reflected CRC-32: "123456789"
        // gives cbf43926.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned bytes keep the table index between 0 and 15 for values above 127 too.
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The files of the folder beside the archive (its path without ".uif").
void PrintVerified(const std::wstring& archive) {
    // Also covers the empty path that arises when no archive was among the arguments.
    if (archive.size() < 4) return;
    const std::wstring folder = archive.substr(0, archive.size() - 4) + L"\\";
    std::string lines;
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // This skips subfolders, and with them the "." and ".." entries that the pattern
            // matches.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            HANDLE file =
                CreateFileW((folder + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            std::string bytes;
            ReadAll(file, bytes);
            CloseHandle(file);
            char crc[16];
            wsprintfA(crc, "%08x", Crc32(bytes));
            // A file a.txt holding "123456789" gives "F 9 cbf43926 612e747874". The lines are
            // collected first because the count is printed ahead of them.
            lines += "F " + std::to_string(bytes.size()) + " " + crc + " " +
                     Hex(Utf8(found.cFileName)) + "\n";
            ++count;
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    Print("\nVerified entries: " + std::to_string(count) + "\n" + lines);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t self[32768];
    const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
    std::wstring settingsPath(self, n);
    // So rar.exe reads rar.standin from its own folder, and two copies under different names can
    // be set up separately.
    if (settingsPath.size() > 4) settingsPath.resize(settingsPath.size() - 4);  // ".exe"
    std::map<std::string, std::string> settings = ReadSettings(settingsPath + L".standin");
    if (settings.empty()) return 120;

    // Written before standard input is read, so a test can learn the process number while this
    // program still waits. Looking up an absent key with brackets inserts it empty; keys that act
    // by mere presence are therefore tested with count.
    WriteAll(Wide(settings["pid"]), std::to_string(GetCurrentProcessId()));
    std::string calls;
    // The character '\0' is appended as a byte; the string "\0" would add nothing.
    for (int i = 1; i < argc; ++i) calls += Utf8(argv[i]) + '\0';
    WriteAll(Wide(settings["calls"]), calls);
    std::string input;
    // Blocks until the caller closes its end, so nothing is printed before the whole input has
    // arrived.
    ReadAll(GetStdHandle(STD_INPUT_HANDLE), input);
    WriteAll(Wide(settings["stdin"]), input);

    Print(settings["output"]);
    if (!settings["wait"].empty()) {
        // Polls without a time limit; the test must create the file or kill the process.
        const std::wstring wait = Wide(settings["wait"]);
        while (!Exists(wait)) Sleep(10);
    }
    Print(settings["after"]);
    if (!settings["reads"].empty()) {
        HANDLE file = CreateFileW(Wide(settings["reads"]).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 121;
        std::string bytes;
        ReadAll(file, bytes);
        CloseHandle(file);
    }
    const std::wstring archive = argc > 6 ? std::wstring(argv[6]) : std::wstring();
    // Must come before the archive is written, or the file would be found even when no earlier one
    // existed.
    if (settings.count("seen") && !archive.empty() && Exists(archive))
        WriteAll(archive + L".seen", "existed\n");
    if (settings.count("archive") && !archive.empty()) WriteAll(archive, settings["archive"]);
    // By now the archive is written, so a test can kill the process with its output in place.
    if (settings.count("forever"))
        for (;;) Sleep(50);
    wchar_t asked[8];
    const DWORD askedLength = GetEnvironmentVariableW(L"QOLT_UNRAR_VERIFIED_LIST", asked, 8);
    // The returned length leaves out the terminator, so only the exact value "1" passes; an unset
    // variable gives 0.
    if (settings.count("verified") && argc > 1 && std::wstring(argv[1]) == L"t" &&
        askedLength == 1 && asked[0] == L'1') {
        std::wstring tested;
        for (int i = 2; i < argc; ++i) {
            const std::wstring arg = argv[i];
            // With several matching arguments the last one is used.
            if (arg.size() > 4 && arg.substr(arg.size() - 4) == L".uif") tested = arg;
        }
        PrintVerified(tested);
    }
    // The settings must hold an "exit" number, since stoi throws on empty text.
    return std::stoi(settings["exit"]);
}

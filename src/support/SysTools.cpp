#include "support/SysTools.h"

#include "support/PathText.h"
#include "support/TextCase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <locale>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#endif

#if defined(__unix__) || defined(__APPLE__)
#include <dirent.h>
#include <sys/stat.h>
#define POLYFORGE_POSIX_DIRECTORIES 1
#endif

namespace polyforge {
namespace {

// Local date and time in the user's regional short date and long time formats, without
// touching the process-wide locale.
std::string NowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::exception&) {
        out.imbue(std::locale::classic());
    }
    out << std::put_time(&local, "%x %X");
    return out.str();
}

// "/x", "\x" or "C:\x": a path the game's text gives on its own, not below a folder.
bool IsAbsoluteText(std::string_view Text) {
    if (!Text.empty() && (Text[0] == '/' || Text[0] == '\\'))
        return true;
    return Text.size() >= 2 && Text[1] == ':' && IsAsciiLetter(Text[0]);
}

} // namespace

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name);
        }
        name.resize(name.size() * 2);
    }
#else
    std::error_code ec;
    for (const char* link : {"/proc/self/exe", "/proc/curproc/file", "/proc/curproc/exe"}) {
        auto target = std::filesystem::read_symlink(link, ec);
        if (!ec && !target.empty())
            return target;
    }
    // No procfs: the best guess is a program file in the current folder.
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : cwd / "polyforge";
#endif
}

namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

// The chosen log file; empty until SetLogFile, which means the default beside the program.
std::filesystem::path& ChosenLogFile() {
    static std::filesystem::path file;
    return file;
}

std::filesystem::path DefaultLogFile() {
    auto file = ExecutablePath();
    if (!file.empty())
        file.replace_extension(".log");
    return file;
}

// The log in use; the caller holds the log's lock.
std::filesystem::path CurrentLogFile() {
    return ChosenLogFile().empty() ? DefaultLogFile() : ChosenLogFile();
}

} // namespace

void SetLogFile(const std::filesystem::path& File) {
    const std::lock_guard<std::mutex> lock(LogMutex());
    ChosenLogFile() = File;
}

std::filesystem::path LogFile() {
    const std::lock_guard<std::mutex> lock(LogMutex());
    return CurrentLogFile();
}

void WriteLog(const std::string& Text) {
    static std::filesystem::path startedFile; // the log this run has started anew
    try {
        const std::lock_guard<std::mutex> lock(LogMutex());
        const auto logFile = CurrentLogFile();
        if (logFile.empty())
            return;
        if (logFile != startedFile) {
            std::error_code ec;
            std::filesystem::remove(logFile, ec);
            // A per-user folder may not exist before the first log.
            std::filesystem::create_directories(logFile.parent_path(), ec);
            startedFile = logFile;
        }
        std::ofstream out(logFile, std::ios::binary | std::ios::app);
        if (!out)
            return;
        out << '[' << NowText() << "] " << Text << "\r\n";
    } catch (...) {
        // Logging never fails its caller.
    }
}

std::optional<std::filesystem::path>
FindEntryIgnoringCase(const std::filesystem::path& Directory, const std::string& Name,
                      const std::function<bool(const std::filesystem::path&)>& Accept) {
    std::error_code ec;
#ifdef _WIN32
    // Names here match without regard to case already, so a look-up would answer with the
    // spelling asked for; the listing tells the one on disk.
    std::optional<std::filesystem::path> found;
    std::filesystem::directory_iterator it(Directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!SameText(entry, Name) || (Accept && !Accept(it->path())))
            continue;
        if (entry == Name)
            return it->path();
        if (!found)
            found = it->path();
    }
    return found;
#else
    const auto exact = Directory / PathFromUtf8(Name);
    if (std::filesystem::exists(exact, ec) && (!Accept || Accept(exact)))
        return exact;
    std::filesystem::directory_iterator it(Directory, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (SameText(it->path().filename().string(), Name) && (!Accept || Accept(it->path())))
            return it->path();
    return std::nullopt;
#endif
}

bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B) {
    if (A == B)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(A, B, error) && !error;
}

std::filesystem::path ResolveGamePath(const std::filesystem::path& Base, std::string_view Text) {
    std::filesystem::path result = Base;
    size_t start = 0;
    if (IsAbsoluteText(Text)) {
        if (Text[0] == '/' || Text[0] == '\\') {
            result = "/";
            start = 1;
        } else {
            result = PathFromUtf8(std::string(Text.substr(0, 2)) + "/");
            start = 2;
        }
    }
    while (start <= Text.size()) {
        size_t end = Text.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = Text.size();
        const std::string component(Text.substr(start, end - start));
        if (component.empty() || component == ".") {
            // nothing to add
        } else if (component == "..") {
            result /= "..";
        } else {
            // Spelled as on disk; as given when no entry matches.
            result =
                FindEntryIgnoringCase(result, component).value_or(result / PathFromUtf8(component));
        }
        start = end + 1;
    }
    return result;
}

std::filesystem::path PackageClassesFolder(const std::filesystem::path& Game,
                                           const std::string& PackageName) {
    return ResolveGamePath(ResolveGamePath(Game, PackageName), "Classes");
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
    // Iterative wildcard match with one backtrack point: linear in practice, never recursive.
    std::size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && (Mask[m] == '?' || LowerAscii(Mask[m]) == LowerAscii(Name[n]))) {
            ++n;
            ++m;
        } else if (m < Mask.size() && Mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == '*')
        ++m;
    return m == Mask.size();
}

namespace {

// Calls Found with the name of every regular file in Folder (links followed); false when the
// folder cannot be listed.
template <class TFound> bool ListRegularFiles(const std::filesystem::path& Folder, TFound Found) {
#ifdef POLYFORGE_POSIX_DIRECTORIES
    // readdir gives each entry's type without a stat call, and no path object per entry.
    DIR* dir = opendir(Folder.c_str());
    if (!dir)
        return false;
    struct TCloser {
        DIR* D;
        ~TCloser() { closedir(D); }
    } closer{dir};
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status;
            regular =
                fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (regular)
            Found(std::string(name));
    }
    return true;
#else
    std::error_code ec;
    std::filesystem::directory_iterator it(Folder, ec), end;
    if (ec)
        return false;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            Found(it->path().filename().string());
    }
    return true;
#endif
}

} // namespace

void FindFiles(const std::filesystem::path& Directory, const std::string& Mask, TFileNames& Files) {
    try {
        std::error_code ec;
        const auto folder = std::filesystem::absolute(Directory, ec);
        if (ec)
            return;
        std::vector<std::pair<std::string, std::string>> found; // (upper-case name, name)
        ListRegularFiles(folder, [&](std::string Name) {
            if (MatchesMask(Name, Mask))
                found.emplace_back(UpperCase(Name), std::move(Name));
        });
        // Windows lists a folder in name order without regard to case, comparing upper-case
        // forms (which puts "_" after the letters); ties by exact name keep the result
        // independent of the file system.
        std::sort(found.begin(), found.end());
        Files.reserve(Files.size() + found.size());
        for (const auto& entry : found)
            Files.push_back(folder / PathFromUtf8(entry.second));
    } catch (...) {
        // An unreadable folder yields what was found until then.
    }
}

namespace {

struct TPathStyle {
    char Separator;
    bool IgnoreCase;
};

bool HasDrive(const std::string& P) {
    return P.size() >= 2 && P[1] == ':' && IsAsciiLetter(P[0]);
}

#ifdef _WIN32
bool IsSeparator(char C) {
    return C == '/' || C == '\\';
}
#endif

TPathStyle StyleOf(const std::string& Path, const std::string& Base) {
#ifdef _WIN32
    (void)Path;
    (void)Base;
    return {'\\', true};
#else
    const bool windows = HasDrive(Path) || HasDrive(Base) || Path.find('\\') != std::string::npos ||
                         Base.find('\\') != std::string::npos;
    if (windows)
        return {'\\', true};
    return {'/', false};
#endif
}

// Absolute form of a path of this platform; Windows-style paths are taken as they stand.
std::string MakeAbsolute(const std::string& P, const TPathStyle& Style) {
#ifdef _WIN32
    // Every path is of this platform; Qt and users write "/" as well as "\\".
    (void)Style;
    std::string text = P;
    if (!HasDrive(P) && !(P.size() >= 2 && IsSeparator(P[0]) && IsSeparator(P[1]))) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(PathFromUtf8(P), ec);
        if (!ec) {
            text = absolute.lexically_normal().string();
            if (!P.empty() && IsSeparator(P.back()) && (text.empty() || !IsSeparator(text.back())))
                text += '\\';
        }
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
#else
    if (Style.Separator == '\\')
        return P;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(PathFromUtf8(P), ec);
    if (ec)
        return P;
    auto text = absolute.lexically_normal().string();
    // lexically_normal keeps a trailing separator as an empty last element; keep it as typed.
    if (!P.empty() && P.back() == '/' && (text.empty() || text.back() != '/'))
        text += '/';
    return text;
#endif
}

} // namespace

std::string RelativePath(const std::string& Path, const std::string& BaseDirectory) {
    const auto style = StyleOf(Path, BaseDirectory);
    std::string path = MakeAbsolute(Path, style);
    std::string base = MakeAbsolute(BaseDirectory, style);
    const char sep = style.Separator;

    int shared = 0;
    std::size_t p = 0, b = 0; // start of the remaining text of path and base
    for (;;) {
        const auto pEnd = path.find(sep, p);
        const auto bEnd = base.find(sep, b);
        if (pEnd == std::string::npos || bEnd == std::string::npos)
            break;
        const auto pPart = path.substr(p, pEnd + 1 - p);
        const auto bPart = base.substr(b, bEnd + 1 - b);
        if (style.IgnoreCase ? !SameText(pPart, bPart) : pPart != bPart)
            break;
        p = pEnd + 1;
        b = bEnd + 1;
        ++shared;
    }
    const std::string rest = path.substr(p);
    if (shared == 0)
        return path;
    if (shared == 1)
        return std::string(1, sep) + rest;
    std::string up;
    const auto levels = std::count(base.begin() + static_cast<std::ptrdiff_t>(b), base.end(), sep);
    for (std::ptrdiff_t i = 0; i < levels; ++i)
        up += std::string("..") + sep;
    return up + rest;
}

std::FILE* CreateNewFile(const std::filesystem::path& FileName) {
#ifdef _WIN32
    // msvcrt's fopen knows no "x". Shared for deleting, so that a file still open can be
    // removed after Ctrl+C.
    const HANDLE handle =
        CreateFileW(FileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS      ? EEXIST
                : error == ERROR_ACCESS_DENIED                                   ? EACCES
                : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                                                                                 : EIO;
        return nullptr;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file)
        _close(descriptor);
    return file;
#else
    // "x": create only when the name is new, so two callers never share a file.
    return std::fopen(FileName.c_str(), "wbx");
#endif
}

std::string GetTempDirectory() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    auto text = dir.string();
    if (text.empty())
        return {};
    if (text.back() != std::filesystem::path::preferred_separator)
        text += std::filesystem::path::preferred_separator;
    return text.size() > 261 ? std::string() : text;
}

std::string GetTempFile(const std::string& Prefix) {
    const auto dir = GetTempDirectory();
    if (dir.empty())
        return {};
    static std::mutex counterMutex;
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned number;
        {
            const std::lock_guard<std::mutex> lock(counterMutex);
            number = static_cast<unsigned>(random()) & 0xFFFFu;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        const auto name = dir + Prefix.substr(0, 3) + hex + ".tmp";
        if (name.size() > 261)
            return {};
        if (std::FILE* f = CreateNewFile(PathFromUtf8(name))) {
            std::fclose(f);
            return name;
        }
    }
    return {};
}

} // namespace polyforge

#pragma once
// The settings the wizard remembers between runs (language, export options, the game
// folder), kept behind a small store interface so that tests run them on a store of their own.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace polyforge {

// One group of named values (a registry key, a section of the user's settings file).
class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;
    // Absent when the value does not exist or is stored with another type.
    virtual std::optional<std::string> ReadString(const std::string& Name) const = 0;
    virtual std::optional<std::int64_t> ReadInteger(const std::string& Name) const = 0;
    // False when the store cannot be written (no rights); callers pass that over silently.
    virtual bool WriteString(const std::string& Name, const std::string& Value) = 0;
    virtual bool WriteInteger(const std::string& Name, std::int64_t Value) = 0;
};

// A store in memory, for tests and for runs that must not touch the user's settings.
class TMemorySettingsStore : public TSettingsStore {
public:
    using TValue = std::variant<std::string, std::int64_t>;

    std::optional<std::string> ReadString(const std::string& Name) const override;
    std::optional<std::int64_t> ReadInteger(const std::string& Name) const override;
    bool WriteString(const std::string& Name, const std::string& Value) override;
    bool WriteInteger(const std::string& Name, std::int64_t Value) override;

    std::map<std::string, TValue> Values;
    bool ReadOnly = false; // writes fail, as on a key without write rights
};

// Names of the values in the user's settings.
inline constexpr const char* KSettingLanguage = "Language";
inline constexpr const char* KSettingExportCollision = "ExportCollision";
inline constexpr const char* KSettingExportType = "ExportType";
inline constexpr const char* KSettingExportPackage = "ExportPackage";
inline constexpr const char* KSettingCompilerPath = "CompilerPath";

// The remembered export options.
struct TOptions {
    bool Collision = true;
    std::string Kind = "Decoration"; // "Model" or "Decoration", kept as stored
    std::string DefaultPackage;      // the last package used; empty before the first
    // The game's compiler where it is not at its usual place, as the user chose it.
    std::string CompilerPath;
};

// Hands a stored "Language" to SetLanguage; without one the system language decides.
void ReadLanguageSetting(const TSettingsStore& User);

// The defaults, overwritten by the values stored.
TOptions ReadOptions(const TSettingsStore& User);

// Updates Options from page two's state and stores them. A package text the compiler would
// not take keeps the package proposed so far.
void SaveOptions(TOptions& Options, TSettingsStore& User, bool Collision, bool ModelExport,
                 const std::string& PackageText);

// A package just written into becomes the one proposed next, in this run and the next ones.
void RememberPackage(TOptions& Options, TSettingsStore& User, const std::string& Package);

// A compiler the user chose, used from now on and stored.
void RememberCompiler(TOptions& Options, TSettingsStore& User, const std::string& Compiler);

// Where the game folder is kept: the game installer's own key names it "Folder"; where
// there is no such key, our settings keep it under "GameFolder".
struct TGameFolderSetting {
    TSettingsStore& Store;
    std::string Name;
};

// The game folder found without asking the user, or empty: Given when it is a game folder,
// else the program's folder or its parent, else the stored folder when it is one.
std::filesystem::path FindUnrealDirectoryCandidate(const std::filesystem::path& Given,
                                                   const std::filesystem::path& ProgramFile,
                                                   const TGameFolderSetting& Stored);

// Remembers a folder the user picked, without a trailing separator; failures are silent.
void StoreUnrealDirectory(const TGameFolderSetting& Stored, const std::filesystem::path& Folder);

// Folder with exactly one trailing separator, as the window keeps the game folder.
std::string WithTrailingSeparator(const std::filesystem::path& Folder);

} // namespace polyforge

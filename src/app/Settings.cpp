#include "app/Settings.h"

#include "app/GameFolder.h"
#include "app/Names.h"
#include "support/Localization.h"
#include "support/PathText.h"
#include "support/TextCase.h"

#include <system_error>

namespace polyforge {

namespace fs = std::filesystem;

std::optional<std::string> TMemorySettingsStore::ReadString(const std::string& Name) const {
    const auto it = Values.find(Name);
    if (it == Values.end() || !std::holds_alternative<std::string>(it->second))
        return std::nullopt;
    return std::get<std::string>(it->second);
}

std::optional<std::int64_t> TMemorySettingsStore::ReadInteger(const std::string& Name) const {
    const auto it = Values.find(Name);
    if (it == Values.end() || !std::holds_alternative<std::int64_t>(it->second))
        return std::nullopt;
    return std::get<std::int64_t>(it->second);
}

bool TMemorySettingsStore::WriteString(const std::string& Name, const std::string& Value) {
    if (ReadOnly)
        return false;
    Values[Name] = Value;
    return true;
}

bool TMemorySettingsStore::WriteInteger(const std::string& Name, std::int64_t Value) {
    if (ReadOnly)
        return false;
    Values[Name] = Value;
    return true;
}

void ReadLanguageSetting(const TSettingsStore& User) {
    if (const auto language = User.ReadString(KSettingLanguage))
        SetLanguage(*language);
}

TOptions ReadOptions(const TSettingsStore& User) {
    TOptions options;
    if (const auto collision = User.ReadInteger(KSettingExportCollision))
        options.Collision = *collision != 0;
    if (auto kind = User.ReadString(KSettingExportType))
        options.Kind = std::move(*kind);
    if (auto package = User.ReadString(KSettingExportPackage))
        options.DefaultPackage = std::move(*package);
    if (auto compiler = User.ReadString(KSettingCompilerPath))
        options.CompilerPath = std::move(*compiler);
    return options;
}

void SaveOptions(TOptions& Options, TSettingsStore& User, bool Collision, bool ModelExport,
                 const std::string& PackageText) {
    Options.Collision = Collision;
    if (CheckName(PackageText, "package name").Ok())
        Options.DefaultPackage = PackageText;
    Options.Kind = ModelExport ? "Model" : "Decoration";
    // A store without write rights takes nothing; there is no one to tell.
    if (User.WriteInteger(KSettingExportCollision, Options.Collision ? 1 : 0)) {
        User.WriteString(KSettingExportType, Options.Kind);
        User.WriteString(KSettingExportPackage, Options.DefaultPackage);
    }
}

void RememberPackage(TOptions& Options, TSettingsStore& User, const std::string& Package) {
    if (!CheckName(Package, "package name").Ok())
        return;
    Options.DefaultPackage = Package;
    User.WriteString(KSettingExportPackage, Package);
}

void RememberCompiler(TOptions& Options, TSettingsStore& User, const std::string& Compiler) {
    Options.CompilerPath = Compiler;
    User.WriteString(KSettingCompilerPath, Compiler);
}

fs::path FindUnrealDirectoryCandidate(const fs::path& Given, const fs::path& ProgramFile,
                                      const TGameFolderSetting& Stored) {
    std::error_code error;
    if (!Given.empty() && IsUnrealDirectory(Given))
        return fs::absolute(Given, error).lexically_normal();
    const fs::path folder = ProgramFile.parent_path();
    if (!folder.empty()) {
        if (IsUnrealDirectory(folder))
            return folder;
        if (folder.has_parent_path() && folder.parent_path() != folder &&
            IsUnrealDirectory(folder.parent_path()))
            return folder.parent_path();
    }
    if (const auto text = Stored.Store.ReadString(Stored.Name))
        if (!text->empty() && IsUnrealDirectory(PathFromUtf8(*text)))
            return PathFromUtf8(*text);
    return {};
}

void StoreUnrealDirectory(const TGameFolderSetting& Stored, const fs::path& Folder) {
    std::string text = Folder.string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    Stored.Store.WriteString(Stored.Name, text);
}

std::string WithTrailingSeparator(const fs::path& Folder) {
    std::string text = Folder.string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    if (text.empty() || (text.back() != '/' && text.back() != '\\'))
        text += static_cast<char>(fs::path::preferred_separator);
    return text;
}

} // namespace polyforge

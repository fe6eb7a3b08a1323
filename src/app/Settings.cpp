#include "app/Settings.h"
#include "support/PathText.h"

#include "app/GameFolder.h"
#include "app/Names.h"
#include "support/Localization.h"
#include "support/TextCase.h"

#include <system_error>

namespace polyforge {

namespace fs = std::filesystem;

std::optional<std::string> TMemorySettingsStore::ReadString(const std::string& Name) const {
    const auto It = Values.find(Name);
    if (It == Values.end() || !std::holds_alternative<std::string>(It->second))
        return std::nullopt;
    return std::get<std::string>(It->second);
}

std::optional<std::int64_t> TMemorySettingsStore::ReadInteger(const std::string& Name) const {
    const auto It = Values.find(Name);
    if (It == Values.end() || !std::holds_alternative<std::int64_t>(It->second))
        return std::nullopt;
    return std::get<std::int64_t>(It->second);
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
    if (const auto Language = User.ReadString(KSettingLanguage))
        SetLanguage(*Language);
}

TOptions ReadOptions(const TSettingsStore& User) {
    TOptions Options;
    if (const auto Collision = User.ReadInteger(KSettingExportCollision))
        Options.Collision = *Collision != 0;
    if (auto Kind = User.ReadString(KSettingExportType))
        Options.Kind = std::move(*Kind);
    if (auto Package = User.ReadString(KSettingExportPackage))
        Options.DefaultPackage = std::move(*Package);
    if (auto Compiler = User.ReadString(KSettingCompilerPath))
        Options.CompilerPath = std::move(*Compiler);
    return Options;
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
    std::error_code Error;
    if (!Given.empty() && IsUnrealDirectory(Given))
        return fs::absolute(Given, Error).lexically_normal();
    const fs::path Folder = ProgramFile.parent_path();
    if (!Folder.empty()) {
        if (IsUnrealDirectory(Folder))
            return Folder;
        if (Folder.has_parent_path() && Folder.parent_path() != Folder &&
            IsUnrealDirectory(Folder.parent_path()))
            return Folder.parent_path();
    }
    if (const auto Text = Stored.Store.ReadString(Stored.Name))
        if (!Text->empty() && IsUnrealDirectory(PathFromUtf8(*Text)))
            return PathFromUtf8(*Text);
    return {};
}

void StoreUnrealDirectory(const TGameFolderSetting& Stored, const fs::path& Folder) {
    std::string Text = Folder.string();
    while (Text.size() > 1 && (Text.back() == '/' || Text.back() == '\\'))
        Text.pop_back();
    Stored.Store.WriteString(Stored.Name, Text);
}

std::string WithTrailingSeparator(const fs::path& Folder) {
    std::string Text = Folder.string();
    while (Text.size() > 1 && (Text.back() == '/' || Text.back() == '\\'))
        Text.pop_back();
    if (Text.empty() || (Text.back() != '/' && Text.back() != '\\'))
        Text += static_cast<char>(fs::path::preferred_separator);
    return Text;
}

} // namespace polyforge

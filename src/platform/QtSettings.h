#pragma once
// The settings stores of this platform, over QSettings: the user's settings of organisation
// "Ember", application "Polyforge", and where the game folder is kept.

#include "app/Settings.h"

#include <memory>

class QSettings;

namespace polyforge {

class TQtSettingsStore : public TSettingsStore {
public:
    explicit TQtSettingsStore(std::unique_ptr<QSettings> Settings);
    ~TQtSettingsStore() override;

    std::optional<std::string> ReadString(const std::string& Name) const override;
    std::optional<std::int64_t> ReadInteger(const std::string& Name) const override;
    bool WriteString(const std::string& Name, const std::string& Value) override;
    bool WriteInteger(const std::string& Name, std::int64_t Value) override;

private:
    std::unique_ptr<QSettings> FSettings;
};

// The user's settings.
std::unique_ptr<TSettingsStore> OpenUserSettings();

// The store that keeps the game folder and the name of its value: on Windows the game
// installer's machine-wide key with "Folder", elsewhere the user's settings with "GameFolder".
std::unique_ptr<TSettingsStore> OpenGameFolderSettings();
const char* GameFolderValueName();

} // namespace polyforge

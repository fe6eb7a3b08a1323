#include "platform/QtSettings.h"

#include "platform/QtText.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace polyforge {

TQtSettingsStore::TQtSettingsStore(std::unique_ptr<QSettings> Settings)
    : FSettings(std::move(Settings)) {}

TQtSettingsStore::~TQtSettingsStore() = default;

std::optional<std::string> TQtSettingsStore::ReadString(const std::string& Name) const {
    const QVariant value = FSettings->value(FromUtf8(Name));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return ToUtf8(value.toString());
}

std::optional<std::int64_t> TQtSettingsStore::ReadInteger(const std::string& Name) const {
    const QVariant value = FSettings->value(FromUtf8(Name));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::QString: {
        // Text files keep every value as text; only a whole number counts as one.
        bool ok = false;
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool TQtSettingsStore::WriteString(const std::string& Name, const std::string& Value) {
    if (!FSettings->isWritable())
        return false;
    FSettings->setValue(FromUtf8(Name), FromUtf8(Value));
    FSettings->sync();
    return FSettings->status() == QSettings::NoError;
}

bool TQtSettingsStore::WriteInteger(const std::string& Name, std::int64_t Value) {
    if (!FSettings->isWritable())
        return false;
    FSettings->setValue(FromUtf8(Name), static_cast<qlonglong>(Value));
    FSettings->sync();
    return FSettings->status() == QSettings::NoError;
}

std::unique_ptr<TSettingsStore> OpenUserSettings() {
    return std::make_unique<TQtSettingsStore>(std::make_unique<QSettings>("Ember", "Polyforge"));
}

std::unique_ptr<TSettingsStore> OpenGameFolderSettings() {
#if defined(_WIN32)
    return std::make_unique<TQtSettingsStore>(std::make_unique<QSettings>(
        "HKEY_LOCAL_MACHINE\\Software\\Unreal Technology\\Installed Apps\\UnrealTournament",
        QSettings::NativeFormat));
#else
    return OpenUserSettings();
#endif
}

const char* GameFolderValueName() {
#if defined(_WIN32)
    return "Folder";
#else
    return "GameFolder";
#endif
}

} // namespace polyforge

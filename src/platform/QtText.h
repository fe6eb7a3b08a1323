#pragma once
// Where our strings meet Qt's. Game text (texture, package and class names read from packages)
// is Latin-1 bytes; the user's text, messages and settings are UTF-8; paths cross as UTF-8 so
// that on Windows they never pass through the ANSI code page.

#include <filesystem>
#include <QByteArray>
#include <QString>
#include <string>

namespace polyforge {

inline QString FromGameText(const std::string& Text) {
    return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Characters beyond Latin-1 become '?', as the game cannot hold them either.
inline std::string ToGameText(const QString& Text) {
    const QByteArray bytes = Text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString FromUtf8(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline std::string ToUtf8(const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString FromPath(const std::filesystem::path& Path) {
    const std::u8string text = Path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

inline std::filesystem::path ToPath(const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())));
}

} // namespace polyforge

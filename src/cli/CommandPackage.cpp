// polyforge-cli package: inspects an Unreal package file (tables, properties, textures).

#include <QImage>
#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/PackageText.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "support/Errors.h"

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: polyforge-cli package COMMAND FILE [OBJECT] [options]\n"
    "\n"
    "Inspects an Unreal package (.u, .utx, .unr). Results are tab-separated lines.\n"
    "\n"
    "Commands:\n"
    "  info FILE                      header figures\n"
    "  names FILE                     INDEX, NAME, FLAGS of every name\n"
    "  exports FILE                   INDEX, CLASS, FULLNAME, SERIALSIZE, SERIALOFFSET\n"
    "  imports FILE                   INDEX, CLASS, GROUPPATH, OBJECTNAME\n"
    "  props FILE OBJECT              the properties of the export named OBJECT (full name);\n"
    "                                 byte values by name and other structs decoded where\n"
    "                                 the type definitions are found (in FILE, or in the\n"
    "                                 packages they come from, NAME.u beside FILE)\n"
    "  texture FILE OBJECT -o OUT.png [--mip N]\n"
    "                                 writes mip N (default 0) of a texture as a PNG image\n"
    "  check FILE                     reads and interprets every export: ok or the first error\n"
    "\n"
    "  -o, --output FILE              the image file of 'texture'\n"
    "  --mip N                        the mip of 'texture'\n"
    "  -h, --help                     show this text\n";

// Thrown for a failure the command reports as it stands (exit status 1).
class ECommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Line(std::initializer_list<std::string> Fields) {
    std::string line;
    bool first = true;
    for (const auto& f : Fields) {
        if (!first)
            line += '\t';
        line += f;
        first = false;
    }
    return line + '\n';
}

std::string Hex(const std::vector<uint8_t>& Bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : Bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// A byte as its number, anything else as its bytes.
std::string StoredValue(const TUTProperty& Property) {
    if (Property.PropertyType == ptByte && !Property.Value.empty())
        return std::to_string(Property.Value[0]);
    return "<" + Hex(Property.Value) + ">";
}

// One line of message: the table reader's wrapped errors hold a line break.
std::string OneLine(std::string Text) {
    std::string out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            continue;
        out += (Text[i] == '\n' || Text[i] == '\r') ? ' ' : Text[i];
    }
    return out;
}

std::string Info(const TUTPackage& P) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%08X", UTPackageTag);
    return Line({"tag", tag}) + Line({"version", std::to_string(P.FileVersion())}) +
           Line({"licensee", std::to_string(P.LicenseeVersion())}) +
           Line({"flags", std::to_string(P.PackageFlags())}) +
           Line({"names", std::to_string(P.Names().size())}) +
           Line({"exports", std::to_string(P.ExportCount())}) +
           Line({"imports", std::to_string(P.ImportCount())}) +
           Line({"heritage", std::to_string(P.Heritage().size())}) +
           Line({"generations", std::to_string(P.Generations().size())});
}

std::string Names(const TUTPackage& P) {
    std::string out;
    for (std::size_t i = 0; i < P.Names().size(); ++i)
        out += Line({std::to_string(i), P.Names()[i].Name, std::to_string(P.Names()[i].Flags)});
    return out;
}

std::string Exports(TUTPackage& P) {
    std::string out;
    for (int32_t i = 0; i < P.ExportCount(); ++i) {
        auto& row = *P.GetExport(i);
        out += Line({std::to_string(i), row.GetClassName(), P.GetObjectPath(-1, i + 1),
                     std::to_string(row.SerialSize), std::to_string(row.SerialOffset)});
    }
    return out;
}

std::string Imports(const TUTPackage& P) {
    std::string out;
    for (int32_t i = 0; i < P.ImportCount(); ++i) {
        const auto& row = *P.GetImport(i);
        out += Line({std::to_string(i), row.GetClassName(), row.GetGroupPath(),
                     row.GetObjectName()});
    }
    return out;
}

TUTObject& FindExport(TUTPackage& P, const std::string& FullName) {
    for (int32_t i = 0; i < P.ExportCount(); ++i) {
        std::string name;
        try {
            name = P.GetObjectPath(-1, i + 1);
        } catch (const std::exception&) {
            continue; // a damaged outer chain cannot be the one asked for by name
        }
        if (SameText(name, FullName))
            return P.GetExport(i)->UTObject();
    }
    throw ECommandFailed("no export named " + FullName + " in " + P.FileName().string());
}

std::string PropertyLine(const TUTProperty& Property) {
    if (Property.PropertyType == ptUnreadable)
        return "; " + Property.TypeName + "\n";
    std::string name = Property.Name;
    if (Property.ArrayIndex >= 0)
        name += "(" + std::to_string(Property.ArrayIndex) + ")";
    // Byte names and structs may come from the type definitions of other files; when those
    // cannot be read, the stored value is shown as it stands.
    const bool byDefinition = Property.PropertyType == ptStruct || Property.PropertyType == ptByte;
    std::string text;
    try {
        const auto value = Property.GetValue(-1);
        text = Property.PropertyType == ptStruct && value.PropertyType == ptUnreadable
                   ? "<" + Hex(Property.Value) + ">"
                   : value.Text;
    } catch (const EUTPackage&) {
        if (!byDefinition)
            throw;
        text = StoredValue(Property);
    } catch (const EInOutError&) {
        if (!byDefinition)
            throw;
        text = StoredValue(Property);
    }
    return name + "=" + text + "\n";
}

std::string Props(TUTPackage& P, const std::string& Object) {
    TUTObject& object = FindExport(P, Object);
    TUTObjectRead read(object);
    std::string out;
    for (const auto& property : object.Properties()) {
        if (property->PropertyType == ptNone)
            continue;
        out += PropertyLine(*property);
    }
    return out;
}

void WriteTexture(TUTPackage& P, const std::string& Object, const fs::path& Output, int Mip) {
    TUTObject& object = FindExport(P, Object);
    auto* texture = dynamic_cast<TUTObjectClassTexture*>(&object);
    if (!texture)
        throw ECommandFailed(Object + " is a " + object.GetClassName() + ", not a texture");
    TUTObjectRead read(object);
    const TBitmap* bitmap = texture->GetMip(Mip);
    if (!bitmap)
        throw ECommandFailed(Object + " has " + std::to_string(texture->MipCount()) +
                             " mips; there is no mip " + std::to_string(Mip));
    if (bitmap->BitsPerPixel() == 8 && !bitmap->HasPalette())
        std::fprintf(stderr, "polyforge-cli package: %s has no palette of its own; written in "
                             "grey levels\n",
                     Object.c_str());
    QImage image(bitmap->Width(), bitmap->Height(), QImage::Format_RGB888);
    if (image.isNull() && !bitmap->Empty())
        throw ECommandFailed("cannot make an image of " + std::to_string(bitmap->Width()) +
                             " x " + std::to_string(bitmap->Height()) + " pixels");
    for (int32_t y = 0; y < bitmap->Height(); ++y) {
        const uint8_t* source = bitmap->ScanLine(y);
        uchar* target = image.scanLine(y);
        if (bitmap->BitsPerPixel() == 24) {
            std::copy(source, source + bitmap->RowBytes(), target);
            continue;
        }
        for (int32_t x = 0; x < bitmap->Width(); ++x) {
            const TRGB& c = bitmap->Palette()[source[x]];
            target[3 * x] = c.R;
            target[3 * x + 1] = c.G;
            target[3 * x + 2] = c.B;
        }
    }
    fs::path temporary = Output;
    temporary += ".tmp";
    if (!image.save(QString::fromStdString(temporary.string()), "PNG")) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw EInOutError("Cannot write file \"" + temporary.string() + "\"");
    }
    std::error_code ec;
    fs::rename(temporary, Output, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw EInOutError("Cannot rename \"" + temporary.string() + "\" to \"" +
                          Output.string() + "\": " + ec.message());
    }
}

// Status 0 with "ok\tN", else 1 with "error\tMESSAGE" for the first failure.
int Check(const fs::path& File) {
    try {
        TUTPackage package(File);
        // Held over the loop, so that each object's read brings the ones after it.
        package.OpenStream();
        struct TCloser {
            TUTPackage& Package;
            ~TCloser() { Package.CloseStream(); }
        } closer{package};
        for (int32_t i = 0; i < package.ExportCount(); ++i) {
            TUTObjectRead read(package.GetExport(i)->UTObject());
            for (const auto& property : read.Object().Properties())
                (void)property->GetValue(-1);
        }
        std::printf("ok\t%d\n", package.ExportCount());
        return 0;
    } catch (const std::exception& e) {
        std::printf("error\t%s\n", OneLine(e.what()).c_str());
        return 1;
    }
}

bool ParseMip(const std::string& Text, int& Mip) {
    if (Text.empty() || Text.size() > 3)
        return false;
    Mip = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        Mip = Mip * 10 + (c - '0');
    }
    return true;
}

} // namespace

int RunPackage(const TArguments& Args) {
    TArguments args;
    for (const auto& a : Args)
        args.push_back(a == "-o" ? std::string("--output") : a);
    TOptionParser parser;
    parser.AddValue("output");
    parser.AddValue("mip");
    std::string error;
    if (!parser.Parse(args, error))
        return UsageError("package", error, kUsage);
    if (parser.Has("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const auto& positional = parser.Positional();
    if (positional.empty())
        return UsageError("package", "no command given", kUsage);
    const std::string& command = positional[0];
    const bool withObject = command == "props" || command == "texture";
    const bool known = withObject || command == "info" || command == "names" ||
                       command == "exports" || command == "imports" || command == "check";
    if (!known)
        return UsageError("package", "unknown command '" + command + "'", kUsage);
    const std::size_t wanted = withObject ? 3 : 2;
    if (positional.size() != wanted)
        return UsageError("package",
                          positional.size() < wanted
                              ? (positional.size() == 1 ? "no package file given"
                                                        : "no object given")
                              : "too many arguments",
                          kUsage);
    if (command != "texture" && (parser.Has("output") || parser.Has("mip")))
        return UsageError("package", "-o and --mip belong to 'texture'", kUsage);
    int mip = 0;
    if (command == "texture") {
        const auto output = parser.Value("output");
        if (!output || output->empty())
            return UsageError("package", "texture needs -o OUT.png", kUsage);
        if (const auto m = parser.Value("mip"); m && !ParseMip(*m, mip))
            return UsageError("package", "--mip needs a mip number, not '" + *m + "'", kUsage);
    }

    RegisterKnownClasses();
    const fs::path file = positional[1];
    if (command == "check")
        return Check(file);
    try {
        TUTPackage package(file);
        std::string out;
        if (command == "info")
            out = Info(package);
        else if (command == "names")
            out = Names(package);
        else if (command == "exports")
            out = Exports(package);
        else if (command == "imports")
            out = Imports(package);
        else if (command == "props")
            out = Props(package, positional[2]);
        else
            WriteTexture(package, positional[2], *parser.Value("output"), mip);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "polyforge-cli package: %s\n", OneLine(e.what()).c_str());
        return 1;
    }
}

} // namespace polyforge::cli

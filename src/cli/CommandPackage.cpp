// polyforge-cli package: inspects an Unreal package file (tables, properties, textures).

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/PngFile.h"
#include "support/PathText.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/TabSeparated.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/PackageText.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/StringFields.h"

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: polyforge-cli package info|names|exports|imports|check FILE...\n"
    "       polyforge-cli package props FILE OBJECT\n"
    "       polyforge-cli package texture FILE OBJECT -o OUT.png [--mip N]\n"
    "       polyforge-cli package textures FILE... -o DIR [--mip N | --all-mips] [--comp]\n"
    "                                  [--game DIR] [--jobs N]\n"
    "       polyforge-cli package -h|--help | -V|--version\n"
    "\n"
    "Inspects Unreal packages (.u, .utx, .unr). Results are tab-separated lines; given\n"
    "several files, info, names, exports, imports and check begin each line with the file.\n"
    "Tabs, line breaks, backslashes and other control bytes inside a field are written as\n"
    "\\t, \\n, \\r, \\\\ and \\xNN.\n"
    "\n"
    "Commands:\n"
    "  info FILE...                   header figures\n"
    "  names FILE...                  INDEX, NAME, FLAGS of every name\n"
    "  exports FILE...                INDEX, CLASS, FULLNAME, SERIALSIZE, SERIALOFFSET\n"
    "  imports FILE...                INDEX, CLASS, GROUPPATH, OBJECTNAME\n"
    "  props FILE OBJECT              the properties of the export named OBJECT (full name);\n"
    "                                 byte values by name and other structs decoded where\n"
    "                                 the type definitions are found (in FILE, or in the\n"
    "                                 packages they come from, NAME.u beside FILE)\n"
    "  texture FILE OBJECT -o OUT.png [--mip N]\n"
    "                                 writes mip N (default 0) of a texture as a PNG image\n"
    "  textures FILE... -o DIR [--mip N | --all-mips] [--comp] [--game DIR] [--jobs N]\n"
    "                                 writes every texture as a PNG image below DIR\n"
    "                                 (see 'package textures --help')\n"
    "  check FILE...                  reads and interprets every export: ok or the first error\n"
    "\n"
    "  -o, --output OUT.png           the image file of 'texture' (its name ends in .png)\n"
    "  --mip N                        the mip of 'texture'\n"
    "  -h, --help                     show this text\n"
    "  -V, --version                  show the version\n";

// Thrown for a failure the command reports as it stands (exit status 1).
class ECommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

std::string Info(const TUTPackage& P) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%08X", UTPackageTag);
    return TabLine({"tag", tag}) + TabLine({"version", std::to_string(P.FileVersion())}) +
           TabLine({"licensee", std::to_string(P.LicenseeVersion())}) +
           TabLine({"flags", std::to_string(P.PackageFlags())}) +
           TabLine({"names", std::to_string(P.Names().size())}) +
           TabLine({"exports", std::to_string(P.ExportCount())}) +
           TabLine({"imports", std::to_string(P.ImportCount())}) +
           TabLine({"heritage", std::to_string(P.Heritage().size())}) +
           TabLine({"generations", std::to_string(P.Generations().size())});
}

std::string Names(const TUTPackage& P) {
    std::string out;
    for (std::size_t i = 0; i < P.Names().size(); ++i)
        out += TabLine({std::to_string(i), P.Names()[i].Name, std::to_string(P.Names()[i].Flags)});
    return out;
}

std::string Exports(TUTPackage& P) {
    std::string out;
    for (int32_t i = 0; i < P.ExportCount(); ++i) {
        auto& row = *P.GetExport(i);
        out += TabLine({std::to_string(i), row.GetClassName(), P.GetObjectPath(-1, i + 1),
                        std::to_string(row.SerialSize), std::to_string(row.SerialOffset)});
    }
    return out;
}

std::string Imports(const TUTPackage& P) {
    std::string out;
    for (int32_t i = 0; i < P.ImportCount(); ++i) {
        const auto& row = *P.GetImport(i);
        out += TabLine(
            {std::to_string(i), row.GetClassName(), row.GetGroupPath(), row.GetObjectName()});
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
        return "; " + EscapeField(Property.TypeName) + "\n";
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
    // A string value may hold line breaks; escaped, each property keeps its one line.
    return EscapeField(name) + "=" + EscapeField(text) + "\n";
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
        PrintMessage("package", Object + " has no palette of its own; written in grey levels");
    if (bitmap->Empty())
        throw ECommandFailed("mip " + std::to_string(Mip) + " of " + Object + " has no pixels");
    SavePngFile(*bitmap, Output);
}

// "ok\tN", or "error\tMESSAGE" for the first failure; Ok tells which.
std::string Check(const fs::path& File, bool& Ok) {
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
        Ok = true;
        return TabLine({"ok", std::to_string(package.ExportCount())});
    } catch (const std::exception& e) {
        Ok = false;
        return TabLine({"error", OneLine(e.what())});
    }
}

// Every line of Lines with the file as its first column.
std::string WithFile(const std::string& File, const std::string& Lines) {
    std::string out;
    for (std::size_t start = 0; start < Lines.size();) {
        std::size_t end = Lines.find('\n', start);
        end = end == std::string::npos ? Lines.size() : end + 1;
        out += EscapeField(File) + '\t' + Lines.substr(start, end - start);
        start = end;
    }
    return out;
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
    if (!Args.empty() && Args[0] == "textures")
        return RunPackageTextures(TArguments(Args.begin() + 1, Args.end()));
    TOptionParser parser;
    parser.AddValue("output");
    parser.AddShort('o', "output");
    parser.AddValue("mip");
    std::string error;
    if (!parser.Parse(Args, error))
        return UsageError("package", error, kUsage);
    if (const int status = HelpOrVersion(parser, kUsage); status >= 0)
        return status;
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
    if (positional.size() < wanted || (withObject && positional.size() > wanted))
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
        if (!IsPngName(*output))
            return UsageError("package",
                              "-o takes a file name ending in .png, not '" + *output + "'", kUsage);
        if (const auto m = parser.Value("mip"); m && !ParseMip(*m, mip))
            return UsageError("package", "--mip needs a mip number, not '" + *m + "'", kUsage);
    }

    RegisterKnownClasses();
    if (withObject) {
        try {
            TUTPackage package(PathFromUtf8(positional[1]));
            std::string out;
            if (command == "props")
                out = Props(package, positional[2]);
            else
                WriteTexture(package, positional[2], PathFromUtf8(*parser.Value("output")), mip);
            std::fwrite(out.data(), 1, out.size(), stdout);
            return 0;
        } catch (const std::exception& e) {
            PrintMessage("package", OneLine(e.what()));
            return 1;
        }
    }
    const bool several = positional.size() > 2;
    int status = 0;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::string& file = positional[i];
        std::string out;
        if (command == "check") {
            bool ok = false;
            out = Check(PathFromUtf8(file), ok);
            if (!ok)
                status = 1;
        } else {
            try {
                TUTPackage package(PathFromUtf8(file));
                if (command == "info")
                    out = Info(package);
                else if (command == "names")
                    out = Names(package);
                else if (command == "exports")
                    out = Exports(package);
                else
                    out = Imports(package);
            } catch (const std::exception& e) {
                PrintMessage("package", OneLine(e.what()));
                status = 1;
                continue;
            }
        }
        if (several)
            out = WithFile(file, out);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return status;
}

} // namespace polyforge::cli

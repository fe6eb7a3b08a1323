// polyforge-cli package: inspects an Unreal package file (tables, properties, textures).

#include "app/PngFile.h"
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
#include "support/PathText.h"
#include "support/StringFields.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* KUsage =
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
    std::snprintf(tag, sizeof tag, "0x%08X", KUtPackageTag);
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

// Writes each row as it is made through Emit; a row whose names cannot be made is reported
// (Error) and left out. False when one was.
bool Exports(TUTPackage& P, const std::function<void(const std::string&)>& Emit,
             const std::function<void(const std::string&)>& Error) {
    bool ok = true;
    for (int32_t i = 0; i < P.ExportCount(); ++i) {
        auto& row = *P.GetExport(i);
        try {
            Emit(TabLine({std::to_string(i), row.GetClassName(), P.GetObjectPath(-1, i + 1),
                          std::to_string(row.SerialSize), std::to_string(row.SerialOffset)}));
        } catch (const EUTPackage& e) {
            Error("export " + std::to_string(i) + ": " + OneLine(e.what()));
            ok = false;
        }
    }
    return ok;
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

// Writes each property's line as soon as it is made.
void Props(TUTPackage& P, const std::string& Object) {
    TUTObject& object = FindExport(P, Object);
    TUTObjectRead read(object);
    for (const auto& property : object.Properties()) {
        if (property->PropertyType == ptNone)
            continue;
        const std::string line = PropertyLine(*property);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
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

namespace {

// What a package command line asks for, once its options are checked.
struct TPackageCommand {
    std::string Command;
    std::vector<std::string> Positional; // the command, then its files (and object)
    std::string Output;
    int Mip = 0;
    bool WithObject() const { return Command == "props" || Command == "texture"; }
};

// Fills Out from Args; returns the exit status when there is nothing more to do (a usage
// error, --help, --version), else -1.
int ParsePackageCommand(const TArguments& Args, TPackageCommand& Out) {
    TOptionParser parser;
    parser.AddValue("output");
    parser.AddShort('o', "output");
    parser.AddValue("mip");
    std::string error;
    if (!parser.Parse(Args, error))
        return UsageError("package", error);
    if (const int status = HelpOrVersion(parser, KUsage); status >= 0)
        return status;
    Out.Positional = parser.Positional();
    const auto& positional = Out.Positional;
    if (positional.empty())
        return UsageError("package", "no command given");
    Out.Command = positional[0];
    const bool withObject = Out.WithObject();
    const bool known = withObject || Out.Command == "info" || Out.Command == "names" ||
                       Out.Command == "exports" || Out.Command == "imports" ||
                       Out.Command == "check";
    if (!known)
        return UsageError("package", "unknown command '" + Out.Command + "'");
    const std::size_t wanted = withObject ? 3 : 2;
    if (positional.size() < wanted || (withObject && positional.size() > wanted))
        return UsageError(
            "package", positional.size() < wanted
                           ? (positional.size() == 1 ? "no package file given" : "no object given")
                           : "too many arguments");
    if (Out.Command != "texture" && (parser.Has("output") || parser.Has("mip")))
        return UsageError("package", "-o and --mip belong to 'texture'");
    if (Out.Command == "texture") {
        const auto output = parser.Value("output");
        if (!output || output->empty())
            return UsageError("package", "texture needs -o OUT.png");
        if (!IsPngName(*output))
            return UsageError("package",
                              "-o takes a file name ending in .png, not '" + *output + "'");
        if (const auto m = parser.Value("mip"); m && !ParseMip(*m, Out.Mip))
            return UsageError("package", "--mip needs a mip number, not '" + *m + "'");
        Out.Output = *output;
    }
    return -1;
}

// props and texture: one package, one object.
int RunObjectCommand(const TPackageCommand& Command) {
    try {
        TUTPackage package(PathFromUtf8(Command.Positional[1]));
        if (Command.Command == "props")
            Props(package, Command.Positional[2]);
        else
            WriteTexture(package, Command.Positional[2], PathFromUtf8(Command.Output), Command.Mip);
        return 0;
    } catch (const std::exception& e) {
        PrintMessage("package", OneLine(e.what()));
        return 1;
    }
}

// One file of a table command; with several files every line starts with the file.
int RunTableCommand(const std::string& Command, const std::string& File, bool Several) {
    const auto emit = [&](const std::string& Lines) {
        const std::string out = Several ? WithFile(File, Lines) : Lines;
        std::fwrite(out.data(), 1, out.size(), stdout);
    };
    int status = 0;
    std::string out;
    if (Command == "check") {
        bool ok = false;
        out = Check(PathFromUtf8(File), ok);
        if (!ok)
            status = 1;
    } else {
        try {
            TUTPackage package(PathFromUtf8(File));
            if (Command == "info")
                out = Info(package);
            else if (Command == "names")
                out = Names(package);
            else if (Command == "exports") {
                const auto report = [&](const std::string& Text) {
                    PrintMessage("package", EscapeField(File) + ": " + Text);
                };
                if (!Exports(package, emit, report))
                    status = 1;
            } else
                out = Imports(package);
        } catch (const std::exception& e) {
            PrintMessage("package", OneLine(e.what()));
            return 1;
        }
    }
    emit(out);
    return status;
}

} // namespace

int RunPackage(const TArguments& Args) {
    if (!Args.empty() && Args[0] == "textures")
        return RunPackageTextures(TArguments(Args.begin() + 1, Args.end()));
    TPackageCommand command;
    if (const int status = ParsePackageCommand(Args, command); status >= 0)
        return status;
    if (command.WithObject())
        return RunObjectCommand(command);
    const bool several = command.Positional.size() > 2;
    int status = 0;
    for (std::size_t i = 1; i < command.Positional.size(); ++i)
        if (RunTableCommand(command.Command, command.Positional[i], several) != 0)
            status = 1;
    return status;
}

} // namespace polyforge::cli

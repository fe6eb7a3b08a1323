#include "packages/TypeDefinitions.h"

#include "packages/ByteReader.h"
#include "packages/DefinitionObjects.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/PackageText.h"
#include "support/SysTools.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

// A byte names at most this many values; further names of an enum are never asked for.
constexpr std::size_t KMaxEnumNames = 256;
// Real class hierarchies cross a handful of packages; a hostile chain of imports could make
// a walk read tables without end.
constexpr int KMaxWalkLoads = 64;
// Struct nesting of one value, and members decoded for one object (over all its values),
// against hostile definitions.
constexpr int KMaxStructDepth = 16;
constexpr int32_t KMaxStructMembers = 65536;

bool IsPlainFileName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    return std::none_of(Name.begin(), Name.end(),
                        [](char c) { return c == '/' || c == '\\' || c == ':' || c == '\0'; });
}

// "A.B.C" into "A" and "B.C"; no dot gives the whole text and an empty rest.
std::pair<std::string, std::string> SplitFirst(const std::string& Path) {
    const auto dot = Path.find('.');
    if (dot == std::string::npos)
        return {Path, {}};
    return {Path.substr(0, dot), Path.substr(dot + 1)};
}

std::string Joined(const std::string& Group, const std::string& Name) {
    return Group.empty() ? Name : Group + "." + Name;
}

// Reading the owner object again could interpret it anew and free the very property being
// decoded; a hostile file may point a definition at it.
bool IsOwner(const TUTProperty& Property, const TUTPackage& Package, int32_t ExportIndex) {
    return Property.Owner && &Property.Owner->Package() == &Package &&
           Property.Owner->ExportIndex() == ExportIndex;
}

// The value names of an Enum object (at most MaxEnumNames).
std::vector<std::string> EnumNames(TUTObject& Enum) {
    const TUTObjectRead read(Enum);
    const auto count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(Enum.ValueCount(), 0)), KMaxEnumNames);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(Enum.GetValueName(static_cast<int32_t>(i)));
    return names;
}

// --- the cache --------------------------------------------------------------------------

const std::string* CachedEntry(const TUTPackage& Package, const std::string& Name) {
    for (const auto& entry : Package.EnumNameCache) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos && SameText(std::string_view(entry).substr(0, eq), Name))
            return &entry;
    }
    return nullptr;
}

// Word Value of the entry's names, split at single blanks; empty past the last.
std::string CachedWord(const std::string& Entry, uint8_t Value) {
    std::size_t start = Entry.find('=') + 1;
    if (start >= Entry.size())
        return {};
    for (int i = 0; i < Value; ++i) {
        const auto blank = Entry.find(' ', start);
        if (blank == std::string::npos)
            return {};
        start = blank + 1;
    }
    const auto end = Entry.find(' ', start);
    return Entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Name=A B C; an enum without names (or none found) gives Name=.
void AddCacheEntry(TUTPackage& Package, const std::string& Name,
                   const std::vector<std::string>& Values) {
    std::string entry = Name + "=";
    for (std::size_t i = 0; i < Values.size(); ++i) {
        if (i > 0)
            entry += ' ';
        entry += Values[i];
    }
    Package.EnumNameCache.push_back(std::move(entry));
}

std::string NameAt(const std::vector<std::string>& Names, uint8_t Value) {
    return Value < Names.size() ? Names[Value] : std::string();
}

// The dependency package Name beside Home, opened once and kept in Home's DependencyCache
// while its file is still found where it was; nullptr when the file is missing. Errors of
// reading it propagate and keep nothing.
std::shared_ptr<TUTPackage> OpenDependency(TUTPackage& Home, const std::string& Name) {
    const std::string key = LowerCase(Name);
    const auto file = DependencyFile(Home.FileName(), Name);
    auto& cache = Home.DependencyCache;
    if (auto it = cache.find(key); it != cache.end()) {
        if (file && *file == it->second->FileName())
            return it->second;
        cache.erase(it);
    }
    if (!file)
        return nullptr;
    auto package = std::make_shared<TUTPackage>(*file);
    cache[key] = package;
    return package;
}

// Where an import is defined: the package its group path begins with (opened as by
// OpenDependency, nullptr when missing) and the rest of that path.
struct TImportPlace {
    std::shared_ptr<TUTPackage> Package;
    std::string Rest;
};

TImportPlace ImportPlace(TUTPackage& Home, const TUTImportTableObjectData& Row) {
    auto [package, rest] = SplitFirst(Row.GetGroupPath());
    return {OpenDependency(Home, package), std::move(rest)};
}

// The value names of the Enum export that Row names in Other; none when there is none.
std::vector<std::string> EnumNamesIn(TUTPackage& Other, const TUTImportTableObjectData& Row) {
    const int32_t found =
        Other.FindObject(utExport, umObjectName | umClassName, "", Row.GetObjectName(), "Enum");
    if (found < 0)
        return {};
    return EnumNames(Other.GetExport(found)->UTObject());
}

// The Enum export that import Import of Within names, in its dependency file beside Home.
// Nothing when the file is missing; errors propagate.
std::optional<std::vector<std::string>>
ImportedEnumNames(TUTPackage& Home, const TUTPackage& Within, int32_t Import) {
    const auto* row = Within.GetImport(Import);
    if (!row)
        return std::nullopt;
    const auto other = ImportPlace(Home, *row).Package;
    if (!other)
        return std::nullopt;
    return EnumNamesIn(*other, *row);
}

} // namespace

std::optional<fs::path> DependencyFile(const fs::path& Beside, const std::string& PackageName) {
    if (!IsPlainFileName(PackageName))
        return std::nullopt;
    fs::path folder = Beside.parent_path();
    if (folder.empty())
        folder = ".";
    // The game's files are named in mixed case; other systems' names are case-sensitive.
    return FindEntryIgnoringCase(folder, PackageName + ".u", [](const fs::path& Entry) {
        std::error_code ec;
        return fs::is_regular_file(Entry, ec);
    });
}

// --- enum value names -------------------------------------------------------------------

namespace {

// Where the class walk ended: the package searched last (the property's own, or the
// dependency the walk holds) and the ByteProperty definition found there, or -1.
struct TWalkEnd {
    std::shared_ptr<TUTPackage> Dependency;
    TUTPackage* Search = nullptr;
    int32_t Definition = -1;
};

// The walk from the owner's class (a type's own name first) up through its parents, in
// exports of the package searched and, through imports, in the dependency files.
TWalkEnd WalkToByteProperty(const TUTProperty& Property, const std::string& PropertyName) {
    TUTPackage& home = *Property.Package;
    TUTObject& owner = *Property.Owner;
    const std::string ownerClass = owner.GetClassName();
    int32_t r = (ownerClass.empty() || ownerClass == "Class" || ownerClass == "State")
                    ? owner.SuperIndex()
                    : owner.ClassIndex();
    std::string path = owner.GetFullName();
    TWalkEnd end;
    end.Search = &home;
    int loads = 0;
    std::set<std::string> seen;
    for (;;) {
        // A walk that comes back to a class it has seen would never end.
        if (!seen.insert(LowerCase(end.Search->FileName().string() + '\n' + path)).second)
            break;
        const int32_t found = end.Search->FindObject(
            utExport, umObjectName | umGroupPath | umClassName, path, PropertyName, "ByteProperty");
        if (found >= 0 && !IsOwner(Property, *end.Search, found)) {
            end.Definition = found;
            break;
        }
        if (r == 0)
            break;
        if (r > 0) {
            const auto* row = end.Search->GetExport(r - 1);
            if (!row)
                break;
            path = Joined(row->GetGroupPath(), row->GetObjectName());
            r = row->SuperIndex;
            continue;
        }
        if (!home.LoadDependencies || ++loads > KMaxWalkLoads)
            break;
        const auto* row = end.Search->GetImport(-(r + 1));
        if (!row)
            break;
        auto place = ImportPlace(home, *row);
        if (!place.Package)
            break;
        const std::string name = row->GetObjectName();
        path = Joined(place.Rest, name);
        end.Dependency = std::move(place.Package);
        end.Search = end.Dependency.get();
        const int32_t cls =
            end.Search->FindObject(utExport, umObjectName | umGroupPath, place.Rest, name, "");
        r = cls >= 0 ? end.Search->GetExport(cls)->SuperIndex : 0;
    }
    return end;
}

// The enum of the definition found, else the first Enum named E and the property's name
// (an export, else an import, of the package searched); 0 for none.
int32_t EnumReferenceAtEnd(const TWalkEnd& End, const std::string& PropertyName) {
    if (End.Definition >= 0) {
        TUTObject& byteProperty = End.Search->GetExport(End.Definition)->UTObject();
        const TUTObjectRead read(byteProperty);
        return byteProperty.EnumReference();
    }
    const std::string enumName = "E" + PropertyName;
    const int match = umObjectName | umClassName;
    if (const int32_t e = End.Search->FindObject(utExport, match, "", enumName, "Enum"); e >= 0)
        return e + 1;
    if (const int32_t i = End.Search->FindObject(utImport, match, "", enumName, "Enum"); i >= 0)
        return -1 - i;
    return 0;
}

} // namespace

std::string LookupEnumValueName(const TUTProperty& Property, const std::string& PropertyName,
                                uint8_t Value) {
    if (!Property.Package || !Property.Owner)
        return {};
    TUTPackage& home = *Property.Package;
    if (const std::string* entry = CachedEntry(home, PropertyName))
        return CachedWord(*entry, Value);

    const TWalkEnd end = WalkToByteProperty(Property, PropertyName);
    const int32_t enumReference = EnumReferenceAtEnd(end, PropertyName);
    std::vector<std::string> names;
    if (enumReference > 0 && !IsOwner(Property, *end.Search, enumReference - 1)) {
        if (auto* row = end.Search->GetExport(enumReference - 1))
            names = EnumNames(row->UTObject());
    } else if (enumReference < 0 && home.LoadDependencies) {
        // The enum's own package is a second file; what goes wrong there only leaves the
        // number, and the next request tries again.
        try {
            auto found = ImportedEnumNames(home, *end.Search, -(enumReference + 1));
            if (!found)
                return {};
            names = std::move(*found);
        } catch (const EUTPackage&) {
            return {};
        } catch (const EInOutError&) {
            return {};
        }
    }
    AddCacheEntry(home, PropertyName, names);
    return NameAt(names, Value);
}

// --- structs by definition --------------------------------------------------------------

namespace {

TUTPropertyValue UnknownStruct() {
    TUTPropertyValue result;
    result.Name = "unknown";
    result.PropertyType = ptUnreadable;
    result.Text = "0";
    result.Variant = uint8_t{0};
    return result;
}

// A struct definition: an export of a package (the property's own or a dependency).
struct TStructDefinition {
    TUTPackage* Package = nullptr;
    int32_t Export = -1;
    auto Key() const { return std::pair(static_cast<const TUTPackage*>(Package), Export); }
};

struct TStructMember {
    TUTPackage* Within = nullptr; // the package of the definition: Enum and Struct refer to it
    std::string Name;
    int32_t Type = ptUnreadable;
    std::string TypeName;
    int32_t ArrayDim = 1;
    int32_t Enum = 0;
    int32_t Struct = 0;
};

// One decode of a struct value: the definitions it read, kept until the value is decoded so
// nested structs do not read them again, and the dependency packages they lie in.
class TStructDecoder {
public:
    explicit TStructDecoder(const TUTProperty& Property)
        : FProperty(Property), FHome(*Property.Package),
          FMemberCount(Property.Owner ? Property.Owner->DecodedStructMembers() : FOwnMemberCount) {}

    // Steps 1 and 2 of the lookup: an export of the property's package, else the export
    // its import names in the dependency file.
    std::optional<TStructDefinition> FindByName(const std::string& StructName) {
        const int match = umObjectName | umClassName;
        const int32_t own = FHome.FindObject(utExport, match, "", StructName, "struct");
        if (own >= 0)
            return TStructDefinition{&FHome, own};
        if (!FHome.LoadDependencies)
            return std::nullopt;
        const int32_t import = FHome.FindObject(utImport, match, "", StructName, "struct");
        if (import < 0)
            return std::nullopt;
        return FromImport(FHome, import);
    }

    // Decodes the struct's members at Reader's position. Complete turns false when a member
    // could not be read and the position of what follows is not known.
    TUTPropertyValue Decode(const std::string& Name, int32_t Type, TStructDefinition Definition,
                            int32_t Index, TByteReader& Reader, int Depth, bool& Complete) {
        TUTPropertyValue result;
        result.Name = Name;
        result.PropertyType = Type;
        result.Variant = uint8_t{0};
        if (Depth > KMaxStructDepth || FInProgress.count(Definition.Key())) {
            Complete = false;
            return Index < 0 ? UnknownStruct() : result;
        }
        FInProgress.insert(Definition.Key());
        struct TDone {
            std::set<std::pair<const TUTPackage*, int32_t>>& Set;
            std::pair<const TUTPackage*, int32_t> Key;
            ~TDone() { Set.erase(Key); }
        } done{FInProgress, Definition.Key()};

        const std::vector<TStructMember>& members = Members(Definition);
        std::string text;
        int32_t count = 0;
        for (const auto& member : members) {
            const int32_t dim = member.ArrayDim;
            if (dim < 1 || static_cast<uint64_t>(dim) > std::max<uint64_t>(1, Reader.Remaining())) {
                Complete = false;
                break;
            }
            for (int32_t k = 0; k < dim && Complete; ++k) {
                if (++FMemberCount > KMaxStructMembers) {
                    Complete = false;
                    break;
                }
                const std::string name =
                    dim > 1 ? member.Name + "[" + std::to_string(k) + "]" : member.Name;
                TUTPropertyValue value = DecodeMember(member, name, Reader, Depth, Complete);
                if (count++ == Index)
                    return value;
                text += name + "=" + value.Text + ", ";
            }
            if (!Complete)
                break;
        }
        if (Index < 0) {
            if (text.size() >= 2)
                text.resize(text.size() - 2);
            result.Text = "(" + text + ")";
            result.Variant = result.Text;
        }
        return result;
    }

private:
    // The struct export that import Import of Within stands for, in its package's file.
    // Errors there count as not found.
    std::optional<TStructDefinition> FromImport(const TUTPackage& Within, int32_t Import) {
        try {
            const auto* row = Within.GetImport(Import);
            if (!row)
                return std::nullopt;
            const auto place = ImportPlace(FHome, *row);
            TUTPackage* other = place.Package.get();
            if (!other)
                return std::nullopt;
            FHeld.insert(place.Package);
            const int32_t found =
                other->FindObject(utExport, umObjectName | umGroupPath | umClassName, place.Rest,
                                  row->GetObjectName(), "struct");
            if (found < 0)
                return std::nullopt;
            return TStructDefinition{other, found};
        } catch (const EUTPackage&) {
        } catch (const EInOutError&) {
        }
        return std::nullopt;
    }

    std::optional<TStructDefinition> FromReference(TUTPackage& Within, int32_t Reference) {
        if (Reference > 0 && Reference <= Within.ExportCount())
            return TStructDefinition{&Within, Reference - 1};
        if (Reference < 0 && FHome.LoadDependencies)
            return FromImport(Within, -(Reference + 1));
        return std::nullopt;
    }

    // The object of an export that may be read as a definition, or nullptr.
    TUTObject* DefinitionObject(TUTPackage& Package, int32_t Export) {
        auto* row = Package.GetExport(Export);
        if (!row || IsOwner(FProperty, Package, Export))
            return nullptr;
        return &row->UTObject();
    }

    // The members of a struct as its values are stored: its parents' first (outermost
    // first), then its own; only property fields, so enums and constants declared inside
    // are passed over, and of those only the ones the game writes.
    const std::vector<TStructMember>& Members(TStructDefinition Definition) {
        if (auto it = FMembers.find(Definition.Key()); it != FMembers.end())
            return it->second;
        // The first field of each struct of the chain, innermost first; a parent may be an
        // import, defined in its own package.
        std::vector<std::pair<TUTPackage*, int32_t>> firstFields;
        std::set<std::pair<const TUTPackage*, int32_t>> structs;
        for (std::optional<TStructDefinition> at = Definition;
             at && structs.insert(at->Key()).second;) {
            TUTObject* object = DefinitionObject(*at->Package, at->Export);
            if (!object)
                break;
            const TUTObjectRead read(*object);
            firstFields.emplace_back(at->Package, object->Children());
            at = FromReference(*at->Package, object->SuperField());
        }
        std::vector<TStructMember> members;
        std::set<std::pair<const TUTPackage*, int32_t>> fields;
        for (auto first = firstFields.rbegin(); first != firstFields.rend(); ++first) {
            TUTPackage& package = *first->first;
            for (int32_t m = first->second; m > 0 && fields.emplace(&package, m).second;) {
                TUTObject* object = DefinitionObject(package, m - 1);
                if (!object)
                    break;
                const TUTObjectRead read(*object);
                auto* property = dynamic_cast<TUTObjectClassProperty*>(object);
                constexpr uint32_t KNotStored =
                    TUTObjectClassProperty::KCpfNative | TUTObjectClassProperty::KCpfTransient;
                if (property && !(property->PropertyFlags() & KNotStored)) {
                    TStructMember member;
                    member.Within = &package;
                    member.Name = property->GetObjectName();
                    member.Type = PropertyClassTypeCode(property->GetClassName());
                    member.TypeName = property->GetTypeName();
                    member.ArrayDim = property->ArrayDim();
                    member.Enum = property->EnumReference();
                    member.Struct = property->StructReference();
                    members.push_back(std::move(member));
                }
                m = object->NextField();
            }
        }
        return FMembers[Definition.Key()] = std::move(members);
    }

    // The value name from a byte member's own enum, or empty.
    std::string EnumValue(TUTPackage& Within, int32_t Enum, uint8_t Value) {
        if (Enum == 0)
            return {};
        const auto key = std::pair(static_cast<const TUTPackage*>(&Within), Enum);
        auto it = FEnums.find(key);
        if (it == FEnums.end()) {
            std::vector<std::string> names;
            if (Enum > 0) {
                if (TUTObject* object = DefinitionObject(Within, Enum - 1))
                    names = EnumNames(*object);
            } else if (FHome.LoadDependencies) {
                try {
                    names = ImportedEnumNames(FHome, Within, -(Enum + 1))
                                .value_or(std::vector<std::string>());
                } catch (const EUTPackage&) {
                } catch (const EInOutError&) {
                }
            }
            it = FEnums.emplace(key, std::move(names)).first;
        }
        return NameAt(it->second, Value);
    }

    TUTPropertyValue DecodeMember(const TStructMember& Member, const std::string& Name,
                                  TByteReader& Reader, int Depth, bool& Complete) {
        TUTPropertyValue v;
        v.Name = Name;
        v.PropertyType = Member.Type;
        switch (Member.Type) {
        case ptByte: {
            const uint8_t b = Reader.ReadByte(Name);
            v.Variant = b;
            v.Text = EnumValue(*Member.Within, Member.Enum, b);
            if (v.Text.empty())
                v.Text = std::to_string(b);
            return v;
        }
        case ptInt:
        case ptFloat:
            return DecodePropertyValue(FProperty, Name, Member.Type, {}, Reader, -1);
        case ptBool: {
            const bool b = Reader.ReadByte(Name) != 0;
            v.Variant = b;
            v.Text = b ? "True" : "False";
            return v;
        }
        case ptObject:
        case ptClass: {
            const int32_t r = Reader.ReadCompactIndex(Name);
            v.Variant = r;
            v.Text = ObjectText(FHome, r);
            return v;
        }
        case ptName: {
            const int32_t n = Reader.ReadCompactIndex(Name);
            v.Variant = n;
            v.Text = FHome.NameAt(n);
            return v;
        }
        case ptString:
        case ptStr: {
            const std::string s = ReadItemString(Reader, Name);
            v.Variant = s;
            v.Text = "\"" + s + "\"";
            return v;
        }
        case ptStruct:
            return DecodeNested(Member, Name, Reader, Depth, Complete);
        default:
            // Arrays, maps and unknown classes: what follows them cannot be located.
            Complete = false;
            return DecodePropertyValue(FProperty, Name, Member.Type, {}, Reader, -1);
        }
    }

    TUTPropertyValue DecodeNested(const TStructMember& Member, const std::string& Name,
                                  TByteReader& Reader, int Depth, bool& Complete) {
        if (auto known = DecodeKnownStructItem(FHome, LowerCase(Member.TypeName), Reader)) {
            known->Name = Name;
            return *known;
        }
        const auto nested = FromReference(*Member.Within, Member.Struct);
        if (!nested) {
            Complete = false;
            return UnknownStruct();
        }
        return Decode(Name, ptStruct, *nested, -1, Reader, Depth + 1, Complete);
    }

    // A length-prefixed string: a compact count (negative for two-byte characters, of which
    // the low bytes are kept), then the characters; trailing zeros dropped.
    static std::string ReadItemString(TByteReader& Reader, const std::string& Name) {
        const int32_t count = Reader.ReadCompactIndex(Name);
        std::string s;
        if (count >= 0) {
            const auto bytes = Reader.ReadBytes(static_cast<std::size_t>(count), Name);
            s.assign(bytes.begin(), bytes.end());
        } else {
            const auto characters = static_cast<std::size_t>(-static_cast<int64_t>(count));
            const auto bytes = Reader.ReadBytes(characters * 2, Name);
            s.reserve(characters);
            for (std::size_t i = 0; i < characters; ++i)
                s += static_cast<char>(bytes[2 * i]);
        }
        while (!s.empty() && s.back() == '\0')
            s.pop_back();
        return s;
    }

    const TUTProperty& FProperty;
    TUTPackage& FHome;
    // The dependency packages this decode's definitions point into.
    std::set<std::shared_ptr<TUTPackage>> FHeld;
    std::map<std::pair<const TUTPackage*, int32_t>, std::vector<TStructMember>> FMembers;
    std::map<std::pair<const TUTPackage*, int32_t>, std::vector<std::string>> FEnums;
    std::set<std::pair<const TUTPackage*, int32_t>> FInProgress;
    // The owner's count, or this decode's own for a property without owner.
    int32_t FOwnMemberCount = 0;
    int32_t& FMemberCount;
};

} // namespace

TUTPropertyValue DecodeStructByDefinition(const TUTProperty& Property,
                                          const std::string& StructName, int32_t Index,
                                          TByteReader& Reader) {
    if (!Property.Package)
        return UnknownStruct();
    TStructDecoder decoder(Property);
    const auto definition = decoder.FindByName(StructName);
    if (!definition)
        return UnknownStruct();
    bool complete = true;
    return decoder.Decode(Property.Name, Property.PropertyType, *definition, Index, Reader, 0,
                          complete);
}

} // namespace polyforge

// Type definitions: the definition objects' accessors, enum value names through the class
// walk (own package, parent classes in other files, the cache, missing files, the flag that
// keeps other files closed, loops) and structs decoded member by member from definitions.

#include "packages/DefinitionObjects.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "packages/TypeDefinitions.h"
#include "testkit/DefinitionContent.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

class TypeDefinitions : public ::testing::Test {
protected:
    fs::path Write(const std::string& FileName, const PackageWriter& Writer) {
        const fs::path path = Dir.Path() / FileName;
        fs::create_directories(path.parent_path());
        Writer.Write(path);
        return path;
    }

    // The text of a property of an object, read anew.
    static std::string Text(TUTPackage& Package, int32_t Object, const std::string& Name,
                            int32_t Index = -1) {
        TObjectRead read(Package, Object);
        const TUTProperty* p = read.Object().Properties().FindProperty(Name);
        if (!p)
            return "<no property " + Name + ">";
        return p->GetValue(Index).Text;
    }

    TempDir Dir;
};

// Class Thing with the enum EKind and the byte property Kind of that enum.
struct TThing {
    int32_t Class = 0, Enum = 0, Kind = 0;
};

TThing AddThing(PackageWriter& W, const std::string& Name = "Thing", int32_t Super = 0,
                std::vector<std::string> Values = {"K_A", "K_B", "K_C"}) {
    TThing t;
    t.Class = W.NextExportReference();
    t.Enum = t.Class + 1;
    t.Kind = t.Class + 2;
    AddClass(W, Name, Super,
             {TFieldRecipe::Enum("E" + Name, std::move(Values)),
              {"ByteProperty", "Kind", t.Enum, 1, KPropertyFlagNet}});
    return t;
}

// An object of class Class (an object reference) with one byte property Kind.
int32_t AddInstance(PackageWriter& W, const std::string& Name, int32_t Class, uint8_t Kind) {
    TExportRow row;
    row.Class = Class;
    row.Name = W.Name(Name);
    row.Data = TObjectData{PropertyListBuilder(W).Byte("Kind", Kind).Finish(), {}};
    return W.AddExport(std::move(row));
}

// --- the definition objects -------------------------------------------------------------

TEST_F(TypeDefinitions, AccessorsReadTheGameLayoutFromVersion61) {
    for (const uint16_t version : {60, 61, 69}) {
        SCOPED_TRACE(version);
        PackageWriter w(version);
        const TThing thing = AddThing(w);
        const int32_t vector = w.ImportClass("Core", "Vector"); // stands for the struct
        const int32_t pair = w.NextExportReference();
        AddStruct(w, "Pair", thing.Class,
                  {{"IntProperty", "Count"}, {"StructProperty", "Where", vector, 3}}, thing.Class);
        TUTPackage p(Write("V" + std::to_string(version) + ".u", w));
        const bool read = version >= TUTObjectClassField::KFirstReadVersion;

        TObjectRead enumRead(p, thing.Enum);
        TUTObject& e = enumRead.Object();
        EXPECT_EQ(e.ValueCount(), read ? 3 : 0);
        EXPECT_EQ(e.GetValueName(2), read ? "K_C" : "");
        EXPECT_EQ(e.GetValueName(3), "");
        EXPECT_EQ(e.NextField(), read ? thing.Kind : 0);

        TObjectRead kindRead(p, thing.Kind);
        EXPECT_EQ(kindRead.Object().EnumReference(), read ? thing.Enum : 0);
        EXPECT_EQ(kindRead.Object().NextField(), 0);

        TObjectRead pairRead(p, pair);
        EXPECT_EQ(pairRead.Object().Children(), read ? pair + 1 : 0);
        EXPECT_EQ(pairRead.Object().SuperField(), read ? thing.Class : 0);
        TObjectRead whereRead(p, pair + 2);
        auto& where = whereRead.As<TUTObjectClassProperty>();
        EXPECT_EQ(where.GetTypeName(), read ? "Vector" : "");
        EXPECT_EQ(where.ArrayDim(), read ? 3 : 0);
        EXPECT_EQ(where.EnumReference(), 0);

        // A class has no property list: its data starts with its fields.
        TObjectRead classRead(p, thing.Class);
        EXPECT_EQ(classRead.Object().Children(), read ? thing.Enum : 0);
    }
}

TEST_F(TypeDefinitions, DataThatDoesNotFitGivesNothingAndNoError) {
    PackageWriter w;
    ByteWriter tooMany; // an enum of 100 names with room for two
    tooMany.Bytes(EmptyPropertyList(w));
    tooMany.Compact(0);
    tooMany.Compact(5);
    tooMany.Compact(100);
    tooMany.Compact(w.Name("A"));
    tooMany.Compact(w.Name("B"));
    const int32_t e = w.AddExport("Enum", "EBig", 0, TObjectData{tooMany.Data(), {}});
    TObjectData cut = FieldData(w, {"ByteProperty", "Kind", e}, 7);
    cut.Bytes.pop_back(); // the enum reference
    const int32_t kind = w.AddExport("ByteProperty", "Kind", 0, std::move(cut));
    TUTPackage p(Write("Cut.u", w));
    // Accessors need the object read, like its properties.
    EXPECT_THROW(p.GetExport(e - 1)->UTObject().ValueCount(), EAssertionFailed);
    TObjectRead enumRead(p, e);
    EXPECT_EQ(enumRead.Object().ValueCount(), 0);
    EXPECT_EQ(enumRead.Object().NextField(), 5);
    TObjectRead kindRead(p, kind);
    EXPECT_EQ(kindRead.Object().EnumReference(), 0);
    EXPECT_EQ(kindRead.Object().NextField(), 7);
}

// --- enum value names -------------------------------------------------------------------

TEST_F(TypeDefinitions, ByteNamedThroughItsEnumAndCached) {
    PackageWriter w;
    const TThing thing = AddThing(w);
    const int32_t low = AddInstance(w, "Thing0", thing.Class, 2);
    const int32_t past = AddInstance(w, "Thing1", thing.Class, 3);
    TUTPackage p(Write("Mod.u", w));
    EXPECT_EQ(Text(p, low, "Kind"), "K_C");
    EXPECT_EQ(p.EnumNameCache, std::vector<std::string>{"Kind=K_A K_B K_C"});
    EXPECT_EQ(Text(p, past, "Kind"), "3"); // past the last name: the number
    EXPECT_EQ(p.EnumNameCache.size(), 1u);
    p.Load(p.FileName());
    EXPECT_TRUE(p.EnumNameCache.empty());
}

TEST_F(TypeDefinitions, CachedEntriesAreSplitAtBlanks) {
    PackageWriter w;
    const int32_t thing = AddClass(w, "Thing", 0);
    TExportRow row;
    row.Class = thing;
    row.Name = w.Name("Thing0");
    row.Data = TObjectData{PropertyListBuilder(w)
                               .Byte("Style", 2)
                               .Byte("STYLE", 0)
                               .Byte("style", 5)
                               .Byte("Other", 1)
                               .Finish(),
                           {}};
    const int32_t object = w.AddExport(std::move(row));
    TUTPackage p(Write("Cached.u", w));
    p.EnumNameCache = {"Other=", "style=A B C", "Style=X Y Z"};
    TObjectRead read(p, object);
    const auto& list = read.Object().Properties();
    const std::vector<std::string> expected = {"C", "A", "5", "1"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list.GetProperty(static_cast<int32_t>(i))->GetValue().Text, expected[i]) << i;
    EXPECT_EQ(p.EnumNameCache.size(), 3u); // nothing searched, nothing added
}

// A level whose object is of class Child (in Mod.u), which extends Parent (in Base.u), where
// Kind is defined.
struct TLevelFiles {
    fs::path Level;
    int32_t Object = 0;
};

TLevelFiles WriteLevel(const fs::path& Dir, const std::string& ModFile,
                       const std::string& BaseFile) {
    PackageWriter base;
    AddThing(base, "Parent", base.ImportClass("Core", "Object"), {"P_Zero", "P_One"});
    base.Write(Dir / BaseFile);

    PackageWriter mod;
    AddClass(mod, "Child", mod.ImportClass("Base", "Parent"));
    mod.Write(Dir / ModFile);

    PackageWriter level;
    TLevelFiles files;
    files.Object = AddInstance(level, "Child0", level.ImportClass("Mod", "Child"), 1);
    files.Level = Dir / "Level.unr";
    level.Write(files.Level);
    return files;
}

TEST_F(TypeDefinitions, WalkReachesTheParentClassInAnotherFileOfAnyCase) {
    const TLevelFiles files = WriteLevel(Dir.Path(), "MOD.u", "base.U");
    TUTPackage p(files.Level);
    EXPECT_EQ(Text(p, files.Object, "Kind"), "P_One");
    EXPECT_EQ(p.EnumNameCache, std::vector<std::string>{"Kind=P_Zero P_One"});
}

TEST_F(TypeDefinitions, TheCacheAnswersLaterRequestsWithoutSearching) {
    const TLevelFiles files = WriteLevel(Dir.Path(), "Mod.u", "Base.u");
    TUTPackage p(files.Level);
    EXPECT_EQ(Text(p, files.Object, "Kind"), "P_One");
    fs::remove(Dir.Path() / "Base.u");
    EXPECT_EQ(Text(p, files.Object, "Kind"), "P_One");

    // Nothing found is kept too: the file that appears later is not searched.
    TUTPackage q(files.Level);
    EXPECT_EQ(Text(q, files.Object, "Kind"), "1");
    EXPECT_EQ(q.EnumNameCache, std::vector<std::string>{"Kind="});
    WriteLevel(Dir.Path(), "Mod.u", "Base.u");
    EXPECT_EQ(Text(q, files.Object, "Kind"), "1");
}

TEST_F(TypeDefinitions, MissingFilesAndTheClearedFlagLeaveTheNumber) {
    // A texture package without Engine.u beside it.
    PackageWriter textures;
    TTextureRecipe recipe;
    recipe.Width = recipe.Height = 4;
    recipe.Format = KFormatDxT1;
    const int32_t texture = AddTexture(textures, "Rock", recipe);
    TUTPackage t(Write("Rocks.utx", textures));
    EXPECT_EQ(Text(t, texture, "Format"), "3");
    EXPECT_EQ(t.EnumNameCache, std::vector<std::string>{"Format="});

    // A damaged Base.u: opening it fails, unless the flag keeps other files closed.
    const TLevelFiles files = WriteLevel(Dir.Path(), "Mod.u", "Base.u");
    std::ofstream(Dir.Path() / "Base.u", std::ios::binary | std::ios::trunc) << "not a package";
    TUTPackage kept(files.Level);
    kept.LoadDependencies = false;
    EXPECT_EQ(Text(kept, files.Object, "Kind"), "1");
    TUTPackage open(files.Level);
    EXPECT_THROW(Text(open, files.Object, "Kind"), EUTPackage);
    EXPECT_TRUE(open.EnumNameCache.empty()); // the next request tries again
}

TEST_F(TypeDefinitions, AClassOwnerStartsAtItsOwnMembers) {
    // Thing (an object of class Class) extends Parent; both define Kind with their own enum.
    PackageWriter w;
    const TThing parent = AddThing(w, "Parent", 0, {"P_A", "P_B"});
    TExportRow row;
    row.Class = w.ImportClass("Core", "Class");
    row.Super = parent.Class;
    row.Name = w.Name("Thing");
    row.Data = TObjectData{PropertyListBuilder(w).Byte("Kind", 1).Finish(), {}};
    const int32_t thing = w.AddExport(std::move(row));
    const int32_t own = w.NextExportReference();
    AddFields(w, thing,
              {TFieldRecipe::Enum("EThing", {"T_A", "T_B"}), {"ByteProperty", "Kind", own}});
    TUTPackage p(Write("Owner.u", w));
    EXPECT_EQ(Text(p, thing, "Kind"), "T_B");
}

TEST_F(TypeDefinitions, WalksThatComeBackToAClassEnd) {
    // A extends B extends A in one file; Loop.Child extends itself through an import; X.CX
    // extends Y.CY, which extends X.CX.
    for (const auto& [file, other] : {std::pair{"X.u", "Y"}, std::pair{"Y.u", "X"}}) {
        PackageWriter cross;
        const std::string own = std::string("C") + file[0];
        AddClass(cross, own, cross.ImportClass(other, std::string("C") + other));
        cross.Write(Dir.Path() / file);
    }
    PackageWriter start;
    const int32_t inX = AddInstance(start, "CX0", start.ImportClass("X", "CX"), 3);
    TUTPackage s(Write("Start.unr", start));
    EXPECT_EQ(Text(s, inX, "Kind"), "3");

    PackageWriter w;
    const int32_t a = AddClass(w, "A", 0);
    const int32_t b = AddClass(w, "B", a);
    w.Export(a).Super = b;
    const int32_t inA = AddInstance(w, "A0", a, 1);
    const int32_t child = AddClass(w, "Child", 0);
    w.Export(child).Super = w.ImportClass("Loop", "Child");
    const int32_t inChild = AddInstance(w, "Child0", child, 2);
    TUTPackage p(Write("Loop.u", w));
    EXPECT_EQ(Text(p, inA, "Kind"), "1");
    p.EnumNameCache.clear();
    EXPECT_EQ(Text(p, inChild, "Kind"), "2");
}

TEST_F(TypeDefinitions, DependencyFilesArePlainNamesBesideThePackage) {
    WriteBytes(Dir.Path() / "Engine.U", std::vector<uint8_t>{1});
    fs::create_directory(Dir.Path() / "Core.u");
    const fs::path beside = Dir.Path() / "Map.unr";
    EXPECT_EQ(DependencyFile(beside, "engine"), Dir.Path() / "Engine.U");
    EXPECT_EQ(DependencyFile(beside, "Core"), std::nullopt); // a folder
    for (const char* name : {"", ".", "..", "../Engine", "a/b", "a\\b", "C:x"})
        EXPECT_EQ(DependencyFile(beside, name), std::nullopt) << name;
}

// --- structs by definition --------------------------------------------------------------

// Struct Base { int Id; } and struct Pair extends Base, declaring an enum first, in class
// Thing; Cell holds a static array and a zone region.
struct TPairPackage {
    int32_t Thing = 0, Pair = 0, Object = 0;
};

TPairPackage AddPair(PackageWriter& W, bool WithObject = true) {
    TPairPackage t;
    t.Thing = AddClass(W, "Thing", 0);
    const int32_t base = AddStruct(W, "Base", t.Thing, {{"IntProperty", "Id"}});
    const int32_t cell =
        AddStruct(W, "Cell", t.Thing,
                  {{"ByteProperty", "Slot", 0, 2},
                   {"StructProperty", "Region", W.ImportClass("Engine", "PointRegion")}});
    const int32_t vector = W.ImportClass("Core", "Vector");
    t.Pair = W.NextExportReference();
    AddStruct(W, "Pair", t.Thing,
              {TFieldRecipe::Enum("EMode", {"M_Off", "M_On"}),
               {"ByteProperty", "Mode", t.Pair + 1},
               {"BoolProperty", "bOn"},
               {"FloatProperty", "W"},
               {"NameProperty", "Label"},
               {"IntProperty", "Cached", 0, 1, 0x2000}, // transient: not stored
               {"IntProperty", "Handle", 0, 1, 0x1000}, // native: not stored
               {"ObjectProperty", "Target"},
               {"StrProperty", "Note"},
               {"StructProperty", "Where", vector},
               {"StructProperty", "Inner", cell},
               {"ClassProperty", "Kind"}},
              base);
    W.Import(vector).ClassName = W.Name("Struct");
    if (!WithObject)
        return t;
    StructValueWriter v(W);
    v.Int(7);
    v.Byte(1);
    v.Bool(true);
    v.Float(0.5f);
    v.NameValue("Tag");
    v.Object(t.Thing);
    v.String("hi");
    v.Float(1);
    v.Float(2);
    v.Float(3);
    v.Byte(4);
    v.Byte(5);
    v.Object(0);
    v.Int(-1);
    v.Byte(9);
    v.Object(0);
    TExportRow row;
    row.Class = t.Thing;
    row.Name = W.Name("Thing0");
    row.Data = TObjectData{PropertyListBuilder(W).Struct("P", "Pair", v.Data()).Finish(), {}};
    t.Object = W.AddExport(std::move(row));
    return t;
}

const char* const KPairText =
    "(Id=7, Mode=M_On, bOn=True, W=0.50, Label=Tag, Target=Class'Thing', Note=\"hi\", "
    "Where=(X=1.00,Y=2.00,Z=3.00), Inner=(Slot[0]=4, Slot[1]=5, "
    "Region=(Zone=None, iLeaf=-1, ZoneNumber=9)), Kind=None)";

TEST_F(TypeDefinitions, StructMembersAsTheGameStoresThem) {
    PackageWriter w;
    const TPairPackage pair = AddPair(w);
    TUTPackage p(Write("Pairs.u", w));
    TObjectRead read(p, pair.Object);
    const TUTProperty& property = *read.Object().Properties().FindProperty("P");
    const TUTPropertyValue whole = property.GetValue(-1);
    EXPECT_EQ(whole.Name, "P");
    EXPECT_EQ(whole.PropertyType, ptStruct);
    EXPECT_EQ(whole.Text, KPairText);
    EXPECT_EQ(VarToString(whole.Variant), KPairText);
    struct TMember {
        int32_t Index;
        const char* Name;
        int32_t Type;
        const char* Text;
    };
    for (const TMember& m : {TMember{0, "Id", ptInt, "7"}, TMember{1, "Mode", ptByte, "M_On"},
                             TMember{2, "bOn", ptBool, "True"}, TMember{4, "Label", ptName, "Tag"},
                             TMember{6, "Note", ptStr, "\"hi\""},
                             TMember{7, "Where", ptStruct, "(X=1.00,Y=2.00,Z=3.00)"},
                             TMember{9, "Kind", ptClass, "None"}}) {
        SCOPED_TRACE(m.Name);
        const TUTPropertyValue v = property.GetValue(m.Index);
        EXPECT_EQ(v.Name, m.Name);
        EXPECT_EQ(v.PropertyType, m.Type);
        EXPECT_EQ(v.Text, m.Text);
    }
    const TUTPropertyValue past = property.GetValue(10);
    EXPECT_EQ(past.Name, "P");
    EXPECT_EQ(past.PropertyType, ptStruct);
    EXPECT_EQ(past.Text, "");
}

TEST_F(TypeDefinitions, StructsFromTheDependencyFileOrUnknown) {
    PackageWriter mod;
    AddPair(mod, false);
    mod.Write(Dir.Path() / "mod.u");

    PackageWriter level;
    const int32_t thing = level.ImportClass("Mod", "Thing");
    level.AddImport("Core", "Struct", "Pair", thing);
    // A struct of the level itself whose parent is the imported Base.
    AddStruct(level, "Local", 0, {{"ByteProperty", "Extra"}},
              level.AddImport("Core", "Struct", "Base", thing));
    StructValueWriter local(level);
    local.Int(9);
    local.Byte(4);
    StructValueWriter v(level);
    v.Int(3);
    v.Byte(0);
    v.Bool(false);
    v.Float(0);
    v.NameValue("None");
    v.Object(0);
    v.String("");
    v.Bytes(std::vector<uint8_t>(12 + 2 + 1 + 4 + 1 + 1, 0));
    TExportRow row;
    row.Class = thing;
    row.Name = level.Name("Thing0");
    row.Data = TObjectData{PropertyListBuilder(level)
                               .Struct("P", "Pair", v.Data())
                               .Struct("L", "Local", local.Data())
                               .Finish(),
                           {}};
    const int32_t object = level.AddExport(std::move(row));
    const fs::path file = Write("Level.unr", level);

    TUTPackage p(file);
    EXPECT_EQ(Text(p, object, "L"), "(Id=9, Extra=4)");
    EXPECT_EQ(Text(p, object, "P"),
              "(Id=3, Mode=M_Off, bOn=False, W=0.00, Label=None, Target=None, Note=\"\", "
              "Where=(X=0.00,Y=0.00,Z=0.00), Inner=(Slot[0]=0, Slot[1]=0, "
              "Region=(Zone=None, iLeaf=0, ZoneNumber=0)), Kind=None)");
    TUTPackage closed(file);
    closed.LoadDependencies = false;
    fs::remove(Dir.Path() / "mod.u");
    for (TUTPackage* package : {&p, &closed}) {
        TObjectRead read(*package, object);
        const TUTPropertyValue unknown = read.Object().Properties().FindProperty("P")->GetValue();
        EXPECT_EQ(unknown.Name, "unknown");
        EXPECT_EQ(unknown.PropertyType, ptUnreadable);
        EXPECT_EQ(unknown.Text, "0");
    }
}

TEST_F(TypeDefinitions, HostileDefinitionsEnd) {
    // Self: a struct holding itself; Ring: fields whose next field leads back; Wide: an
    // array dimension larger than the value.
    PackageWriter w;
    const int32_t self = w.NextExportReference();
    AddStruct(w, "Self", 0, {{"IntProperty", "A"}, {"StructProperty", "Again", self}});
    const int32_t ring = AddStruct(w, "Ring", 0, {{"IntProperty", "A"}, {"IntProperty", "B"}});
    w.Export(ring + 2).Data = FieldData(w, {"IntProperty", "B"}, ring + 1);
    AddStruct(w, "Wide", 0, {{"ByteProperty", "Many", 0, 1 << 30}, {"IntProperty", "After"}});
    PropertyListBuilder b(w);
    const std::vector<uint8_t> ints = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    b.Struct("S", "Self", ints).Struct("R", "Ring", ints).Struct("W", "Wide", ints);
    const int32_t object = w.AddExport("Thing", "Thing0", 0, TObjectData{b.Finish(), {}});
    TUTPackage p(Write("Hostile.u", w));
    EXPECT_EQ(Text(p, object, "S"), "(A=1, Again=0)");
    EXPECT_EQ(Text(p, object, "R"), "(A=1, B=2)");
    EXPECT_EQ(Text(p, object, "W"), "()");
}

TEST_F(TypeDefinitions, TheSampleNamesItsBytesAlsoThroughItsOwnFileAsDependency) {
    // Saved as Core.u, the import Core.Thing of the second object leads back to this file.
    for (const uint16_t version : {61, 69}) {
        SCOPED_TRACE(version);
        TUTPackage p(
            Write("v" + std::to_string(version) + "/Core.u", DefinitionSampleWriter(version)));
        for (const char* object : {"Thing0", "Thing1"}) {
            SCOPED_TRACE(object);
            const int32_t at = p.FindObject(utExport, umObjectName, "", object, "");
            ASSERT_GE(at, 0);
            EXPECT_EQ(Text(p, at + 1, "Mode"), "M_On");
            EXPECT_EQ(Text(p, at + 1, "P"),
                      "(Id=5, Mode=M_On, bOn=True, Label=Thing, Note=\"note\", "
                      "Where=(X=0.00,Y=1.00,Z=2.00), Again[0]=(Id=6), Again[1]=(Id=7))");
            p.EnumNameCache.clear();
        }
    }
}

// --- the game's own packages -----------------------------------------------------------

class RealTypeDefinitions : public TypeDefinitions {
protected:
    static fs::path Real(const char* Name) { return SharedTestData() / "packages" / Name; }

    // The struct of the bytes decoded by its definition in Core.
    static TUTPropertyValue CoreStruct(TUTPackage& Core, const std::string& Struct,
                                       const std::vector<uint8_t>& Bytes, int32_t Index = -1) {
        TUTProperty property;
        property.SetData(&Core, "Value", Struct, Bytes.data(), Bytes.size(), ptStruct, -1);
        TByteReader reader(property.Value.data(), property.Value.size());
        return DecodeStructByDefinition(property, Struct, Index, reader);
    }

    // Export Name of the package, read for its properties.
    static std::string MapText(TUTPackage& Map, const std::string& Object,
                               const std::string& Property) {
        const int32_t at = Map.FindObject(utExport, umObjectName, "", Object, "");
        if (at < 0)
            return "<no object " + Object + ">";
        return Text(Map, at + 1, Property);
    }
};

std::vector<uint8_t> Floats(std::initializer_list<float> Values) {
    ByteWriter w;
    for (float f : Values)
        w.Float(f);
    return w.Data();
}

TEST_F(RealTypeDefinitions, CoreStructsAndEnumDecodeFromTheirDefinitions) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TUTPackage core(Real("Core_469d.u"));

    const int32_t sheer =
        core.FindObject(utExport, umObjectName | umClassName, "", "ESheerAxis", "Enum");
    ASSERT_GE(sheer, 0);
    TObjectRead read(core, sheer + 1);
    ASSERT_EQ(read.Object().ValueCount(), 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(read.Object().GetValueName(i), GetKnownEnumValueName("ESheerAxis", i));

    std::vector<uint8_t> scale = Floats({1, 2, 3, 0.5f});
    scale.push_back(2);
    std::vector<uint8_t> volume = Floats({-1, -2, -3, 4, 5, 6});
    volume.push_back(1);
    const auto sphere = Floats({7, 8, 9, 10});
    volume.insert(volume.end(), sphere.begin(), sphere.end());
    struct TCase {
        const char* Struct;
        std::vector<uint8_t> Bytes;
        const char* Text;
        std::vector<std::string> Members;
    };
    const std::vector<TCase> cases = {
        {"Vector", Floats({1, 2, 3}), "(X=1.00, Y=2.00, Z=3.00)", {"X", "Y", "Z"}},
        {"Plane", Floats({1, 2, 3, 4}), "(X=1.00, Y=2.00, Z=3.00, W=4.00)", {"X", "Y", "Z", "W"}},
        {"Rotator",
         std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0},
         "(Pitch=1, Yaw=2, Roll=65536)",
         {"Pitch", "Yaw", "Roll"}},
        {"Color",
         std::vector<uint8_t>{255, 128, 0, 7},
         "(R=255, G=128, B=0, A=7)",
         {"R", "G", "B", "A"}},
        {"Scale",
         scale,
         "(Scale=(X=1.00,Y=2.00,Z=3.00), SheerRate=0.50, SheerAxis=SHEER_XZ)",
         {"Scale", "SheerRate", "SheerAxis"}},
        {"BoundingVolume",
         volume,
         "(Min=(X=-1.00,Y=-2.00,Z=-3.00), Max=(X=4.00,Y=5.00,Z=6.00), IsValid=1, "
         "Sphere=(X=7.00, Y=8.00, Z=9.00, W=10.00))",
         {"Min", "Max", "IsValid", "Sphere"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Struct);
        const TUTPropertyValue whole = CoreStruct(core, c.Struct, c.Bytes);
        EXPECT_EQ(whole.Text, c.Text);
        EXPECT_EQ(whole.PropertyType, ptStruct);
        std::vector<std::string> members;
        for (int32_t i = 0;; ++i) {
            const TUTPropertyValue member = CoreStruct(core, c.Struct, c.Bytes, i);
            if (member.Name == "Value")
                break;
            members.push_back(member.Name);
        }
        EXPECT_EQ(members, c.Members);
    }
    EXPECT_EQ(CoreStruct(core, "Scale", scale, 2).Text, "SHEER_XZ");
    EXPECT_EQ(CoreStruct(core, "NoSuchStruct", scale).Name, "unknown");
}

TEST_F(RealTypeDefinitions, EveryDefinitionOfTheGameLinksInsideItsOuter) {
    // Children and next fields stay inside the same outer, byte properties name enums and
    // struct properties structs: the layout holds for every definition of both packages.
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    for (const char* file : {"Core_469d.u", "Engine_469d.u"}) {
        SCOPED_TRACE(file);
        TUTPackage p(Real(file));
        int structs = 0, enums = 0, named = 0;
        for (int32_t i = 0; i < p.ExportCount(); ++i) {
            auto* row = p.GetExport(i);
            const std::string cls = row->GetClassName();
            TObjectRead read(p, i + 1);
            TUTObject& o = read.Object();
            SCOPED_TRACE(o.GetFullName());
            const auto outerOf = [&](int32_t r) { return p.GetExport(r - 1)->PackageIndex; };
            if (cls.empty() || cls == "Struct" || cls == "State" || cls == "Function") {
                ++structs;
                if (o.Children() != 0) {
                    ASSERT_GT(o.Children(), 0);
                    EXPECT_EQ(outerOf(o.Children()), i + 1);
                }
                EXPECT_EQ(o.SuperField(), row->SuperIndex);
            } else if (dynamic_cast<TUTObjectClassField*>(&o)) {
                if (o.NextField() != 0) {
                    ASSERT_GT(o.NextField(), 0);
                    EXPECT_EQ(outerOf(o.NextField()), row->PackageIndex);
                }
                if (cls == "Enum") {
                    ++enums;
                    EXPECT_GT(o.ValueCount(), 0);
                    EXPECT_FALSE(o.GetValueName(o.ValueCount() - 1).empty());
                } else if (cls == "ByteProperty" && o.EnumReference() != 0) {
                    ++named;
                    EXPECT_EQ(p.GetReferenceClassName(o.EnumReference()), "Enum");
                } else if (cls == "StructProperty") {
                    EXPECT_EQ(p.GetReferenceClassName(
                                  read.As<TUTObjectClassProperty>().StructReference()),
                              "Struct");
                    EXPECT_FALSE(o.GetTypeName().empty());
                }
            }
        }
        EXPECT_GT(structs, 30);
        EXPECT_GT(enums, 0);
        EXPECT_GT(named, 0);
    }
}

TEST_F(RealTypeDefinitions, MapActorsNameTheirEnumsWithTheEnginePackageBeside) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const fs::path map = Dir.Path() / "test_map.unr";
    fs::copy_file(Real("test_map.unr"), map);
    {
        TUTPackage alone(map);
        EXPECT_EQ(MapText(alone, "Brush1", "CsgOper"), "2");
        EXPECT_EQ(MapText(alone, "Camera10", "DrawType"), "0");
    }
    fs::copy_file(Real("Engine_469d.u"), Dir.Path() / "Engine.u");
    fs::copy_file(Real("Core_469d.u"), Dir.Path() / "Core.u");
    TUTPackage beside(map);
    EXPECT_EQ(MapText(beside, "Brush1", "CsgOper"), "CSG_Subtract");
    EXPECT_EQ(MapText(beside, "Brush10", "CsgOper"), "CSG_Add");
    EXPECT_EQ(MapText(beside, "Camera10", "DrawType"), "DT_None");
    EXPECT_EQ(MapText(beside, "Light5", "LightBrightness"), "128"); // a byte without enum
    EXPECT_EQ(beside.EnumNameCache.size(), 3u);
    EXPECT_EQ(beside.EnumNameCache[2], "LightBrightness=");
}

} // namespace
} // namespace polyforge

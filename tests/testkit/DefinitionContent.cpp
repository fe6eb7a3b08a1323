#include "testkit/DefinitionContent.h"

#include <stdexcept>

namespace polyforge::testkit {

namespace {

void ItemString(ByteWriter& out, std::string_view text) {
    out.Compact(static_cast<int32_t>(text.size() + 1));
    out.Text(text);
    out.Byte(0);
}

// The data of a struct or, with AsClass, a class (which has no property list of its own):
// the two field references (no next field), script text, children, and script data that
// is never read.
TObjectData StructData(PackageWriter& package, int32_t super, int32_t children, bool asClass) {
    ByteWriter out;
    if (!asClass)
        out.Bytes(EmptyPropertyList(package));
    out.Compact(super);
    out.Compact(0); // next field
    out.Compact(0); // script text
    out.Compact(children);
    out.Compact(package.Name("None")); // friendly name
    out.Int(0);                        // line
    out.Int(0);                        // text position
    out.Int(9);                        // script size: more than the script takes on disk
    out.Bytes(std::vector<uint8_t>{0x04, 0x0B, 0x53});
    return TObjectData{std::move(out.Data()), {}};
}

} // namespace

TObjectData FieldData(PackageWriter& package, const TFieldRecipe& field, int32_t next) {
    ByteWriter out;
    out.Bytes(EmptyPropertyList(package));
    out.Compact(0); // super field
    out.Compact(next);
    const std::string& c = field.ClassName;
    if (c == "Enum") {
        out.Compact(static_cast<int32_t>(field.Values.size()));
        for (const auto& value : field.Values)
            out.Compact(package.Name(value));
    } else if (c == "Const") {
        ItemString(out, "0");
    } else if (c.ends_with("Property")) {
        out.Int(field.ArrayDim);
        out.UInt(field.Flags);
        out.Compact(package.Name("None")); // category
        if (field.Flags & KPropertyFlagNet)
            out.Word(0x0123);
        if (c == "ByteProperty" || c == "ObjectProperty" || c == "StructProperty" ||
            c == "ArrayProperty")
            out.Compact(field.Reference);
        else if (c == "ClassProperty" || c == "MapProperty") {
            out.Compact(field.Reference);
            out.Compact(0); // meta class, or the map's value
        }
    } else {
        throw std::logic_error("no field data for class " + c);
    }
    return TObjectData{std::move(out.Data()), {}};
}

int32_t AddFields(PackageWriter& package, int32_t outer, const std::vector<TFieldRecipe>& fields) {
    const int32_t first = package.NextExportReference();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int32_t next = i + 1 < fields.size() ? first + static_cast<int32_t>(i) + 1 : 0;
        package.AddExport(fields[i].ClassName, fields[i].Name, outer,
                          FieldData(package, fields[i], next));
    }
    return fields.empty() ? 0 : first;
}

namespace {

int32_t AddStructLike(PackageWriter& package, std::string_view className, std::string_view name,
                      int32_t outer, const std::vector<TFieldRecipe>& fields, int32_t super) {
    const bool asClass = className.empty();
    const int32_t reference = package.AddExport(className, name, outer, {});
    const int32_t children = AddFields(package, reference, fields);
    TExportRow& row = package.Export(reference);
    row.Super = super;
    row.Data = StructData(package, super, children, asClass);
    return reference;
}

} // namespace

int32_t AddStruct(PackageWriter& package, std::string_view name, int32_t outer,
                  const std::vector<TFieldRecipe>& fields, int32_t super) {
    return AddStructLike(package, "Struct", name, outer, fields, super);
}

int32_t AddClass(PackageWriter& package, std::string_view name, int32_t super,
                 const std::vector<TFieldRecipe>& fields) {
    return AddStructLike(package, "", name, 0, fields, super);
}

PackageWriter DefinitionSampleWriter(uint16_t fileVersion) {
    PackageWriter w(fileVersion);
    const int32_t thing = w.NextExportReference();
    const int32_t mode = thing + 1;
    AddClass(w, "Thing", w.ImportClass("Core", "Object"),
             {TFieldRecipe::Enum("EMode", {"M_Off", "M_On"}),
              {"ByteProperty", "Mode", mode, 1, KPropertyFlagNet}});
    const int32_t base = AddStruct(w, "Base", thing, {{"IntProperty", "Id"}});
    AddStruct(w, "Pair", thing,
              {{"ByteProperty", "Mode", mode},
               {"BoolProperty", "bOn"},
               {"NameProperty", "Label"},
               {"StrProperty", "Note"},
               {"StructProperty", "Where", w.ImportClass("Core", "Vector")},
               {"StructProperty", "Again", base, 2}},
              base);
    StructValueWriter value(w);
    value.Int(5);
    value.Byte(1);
    value.Bool(true);
    value.NameValue("Thing");
    value.String("note");
    for (int i = 0; i < 3; ++i)
        value.Float(static_cast<float>(i));
    value.Int(6);
    value.Int(7);
    for (const int32_t type : {thing, w.ImportClass("Core", "Thing")}) {
        TExportRow row;
        row.Class = type;
        row.Name = w.Name(type > 0 ? "Thing0" : "Thing1");
        row.Data = TObjectData{
            PropertyListBuilder(w).Byte("Mode", 1).Struct("P", "Pair", value.Data()).Finish(), {}};
        w.AddExport(std::move(row));
    }
    return w;
}

StructValueWriter& StructValueWriter::Object(int32_t reference) {
    Compact(reference);
    return *this;
}

StructValueWriter& StructValueWriter::NameValue(std::string_view name) {
    Compact(FPackage.Name(name));
    return *this;
}

StructValueWriter& StructValueWriter::Bool(bool value) {
    Byte(value ? 1 : 0);
    return *this;
}

StructValueWriter& StructValueWriter::String(std::string_view text) {
    ItemString(*this, text);
    return *this;
}

} // namespace polyforge::testkit

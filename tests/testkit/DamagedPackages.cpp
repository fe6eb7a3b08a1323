#include "testkit/DamagedPackages.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace polyforge::testkit {

TTextureRecipe SampleRockRecipe() {
    TTextureRecipe s;
    s.Width = s.Height = 16;
    s.Palette = Sample::KPal;
    s.Seed = 11;
    return s;
}

TTextureRecipe SampleIceRecipe() {
    TTextureRecipe s;
    s.Format = KFormatDxT1;
    s.Width = 10;
    s.Height = 6;
    s.Seed = 21;
    return s;
}

TTextureRecipe SampleLavaRecipe() {
    TTextureRecipe s;
    s.ClassName = "FireTexture";
    s.Width = s.Height = 8;
    s.Palette = Sample::KPal;
    s.Seed = 31;
    s.Sparks = {
        {{1, 200, 3, 4, 5, 6, 7, 8}}, {{2, 100, 9, 9, 0, 0, 1, 1}}, {{20, 50, 0, 0, 0, 0, 0, 0}}};
    return s;
}

TTextureRecipe SampleCompRecipe() {
    TTextureRecipe s;
    s.Width = s.Height = 16;
    s.Palette = Sample::KPal;
    s.HasComp = true;
    s.CompFormat = KFormatDxT1;
    s.Seed = 41;
    return s;
}

namespace {

// A count no object of the sample can hold.
constexpr int32_t KCountTooLarge = 0x10000000;

TObjectData InfoData(PackageWriter& w,
                     const std::function<void(PropertyListBuilder&)>& extra = {}) {
    ObjectWriter out;
    out.StateFrame(0, 0, 0, 0, 0);
    PropertyListBuilder props(w);
    props.Str("ZoneName", "Lobby").Bool("bFogZone", true).Byte("AmbientBrightness", 40);
    if (extra)
        extra(props);
    out.Bytes(props.Finish());
    return std::move(out).Finish();
}

std::vector<TFontPage> SmallPages() {
    return {{Sample::KRock, {{{0, 0, 4, 6}}, {{4, 0, 4, 6}}, {{8, 0, 3, 6}}}},
            {Sample::KIce, {{{0, 0, 5, 5}}, {{5, 0, 5, 5}}}}};
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, std::size_t at, int32_t value) {
    PatchInt32(bytes, at, value);
    return bytes;
}

// A texture of Rock's kind with other mips.
TObjectData RockWithMips(PackageWriter& w, std::vector<TMip> mips, uint8_t format = KFormatP8) {
    auto recipe = SampleRockRecipe();
    recipe.Format = format;
    recipe.Mips = std::move(mips);
    return TextureData(w, recipe);
}

TMip Mip(int32_t width, int32_t height, std::size_t dataSize) {
    TMip m;
    m.Width = width;
    m.Height = height;
    m.Data.assign(dataSize, 0x11);
    return m;
}

struct TCase {
    const char* Name;
    int32_t Export;
    std::function<std::vector<uint8_t>()> Make;
};

// Builds the sample after Change has altered its writer.
std::vector<uint8_t> Changed(const std::function<void(PackageWriter&)>& change,
                             uint16_t version = 69) {
    auto w = SampleWriter(version);
    change(w);
    return w.Build();
}

std::vector<uint8_t> InfoWith(const std::function<void(PropertyListBuilder&)>& extra) {
    return Changed([&](PackageWriter& w) { w.Export(Sample::KInfo).Data = InfoData(w, extra); });
}

std::vector<uint8_t> InfoBytes(std::vector<uint8_t> bytes) {
    return Changed([&](PackageWriter& w) {
        w.Export(Sample::KInfo).Data = TObjectData{bytes, {}};
    });
}

std::vector<TCase> Cases() {
    using namespace Sample;
    const auto sample = [](uint16_t v = 69) { return SampleWriter(v).BuildWithLayout(); };
    return {
        // ---- tables
        {"empty_file", 0, [] { return std::vector<uint8_t>{}; }},
        {"not_a_package", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KTag, 0x12345678); }},
        {"truncated_header", 0, [=] { return Cut(sample().Bytes, 30); }},
        {"name_count_too_large", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KNameCount, 0x7FFFFFFF); }},
        {"name_count_negative", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KNameCount, -1); }},
        {"export_count_too_large", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KExportCount, KCountTooLarge); }},
        {"export_count_negative", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KExportCount, -2); }},
        {"import_count_too_large", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KImportCount, KCountTooLarge); }},
        {"name_table_offset_past_end", 0,
         [=] {
             auto b = sample();
             return Patched(b.Bytes, HeaderOffset::KNameOffset,
                            static_cast<int32_t>(b.Layout.FileSize + 16));
         }},
        {"export_table_offset_negative", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KExportOffset, -8); }},
        {"import_table_past_end", 0,
         [=] {
             auto b = sample();
             return Patched(b.Bytes, HeaderOffset::KImportOffset,
                            static_cast<int32_t>(b.Layout.FileSize - 3));
         }},
        {"truncated_name_table", 0,
         [] {
             auto w = SampleWriter();
             w.SetNameTableLast(true);
             auto b = w.BuildWithLayout();
             return Cut(b.Bytes, b.Layout.NameEntryOffsets.back() + 2);
         }},
        {"truncated_export_table", 0,
         [=] {
             auto b = sample();
             return Cut(b.Bytes, b.Layout.ExportRowOffsets.back() + 2);
         }},
        {"generation_count_too_large", 0,
         [=] { return Patched(sample().Bytes, HeaderOffset::KGenerationCount, 0x7FFFFFFF); }},
        {"heritage_count_too_large", 0,
         [=] { return Patched(sample(67).Bytes, HeaderOffset::KHeritageCount, 0x7FFFFFFF); }},
        {"heritage_table_past_end", 0,
         [=] {
             auto b = sample(67);
             return Patched(b.Bytes, HeaderOffset::KHeritageOffset,
                            static_cast<int32_t>(b.Layout.FileSize - 4));
         }},

        // ---- object data
        {"export_offset_past_end", KRock,
         [] {
             return Changed(
                 [](PackageWriter& w) { w.Export(KRock).SerialOffsetOverride = 0x7FFFFF00; });
         }},
        {"export_data_runs_past_end", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto& row = w.Export(KRock);
                 row.SerialSizeOverride = static_cast<int32_t>(row.Data.Bytes.size()) + 100000;
             });
         }},
        {"serial_size_too_large", KRock,
         [] {
             return Changed(
                 [](PackageWriter& w) { w.Export(KRock).SerialSizeOverride = 0x7FFFFFF0; });
         }},
        {"state_frame_past_object", KInfo,
         [] {
             return InfoBytes({0x05, 0x00, 0x01});
         }},

        // ---- properties
        {"property_size_past_object", KInfo,
         [] {
             return InfoWith([](PropertyListBuilder& p) {
                 const uint8_t value[] = {1, 2, 3, 4};
                 p.Raw("Big", 10, 5000, value, {}, TSizeForm::Word, "Mystery");
             });
         }},
        {"string_size_past_object", KInfo,
         [] {
             return InfoWith([](PropertyListBuilder& p) {
                 const uint8_t value[] = {'a', 'b', 0};
                 p.Raw("Title", 7, 4000, value, {}, TSizeForm::Word);
             });
         }},
        {"str_length_past_object", KInfo,
         [] {
             return InfoWith([](PropertyListBuilder& p) {
                 ByteWriter v;
                 v.Compact(100000);
                 v.Text("abc");
                 p.Raw("Title", 13, static_cast<uint32_t>(v.Size()), v.Data());
             });
         }},
        {"property_name_index_out_of_range", KInfo,
         [] {
             return InfoWith([](PropertyListBuilder& p) {
                 ByteWriter t;
                 t.Compact(5000);
                 t.Byte(0x22); // IntProperty, 4 bytes
                 t.Int(7);
                 p.Bytes(t.Data());
             });
         }},
        {"struct_name_index_out_of_range", KInfo,
         [] {
             return Changed([](PackageWriter& w) {
                 w.Export(KInfo).Data = InfoData(w, [&w](PropertyListBuilder& p) {
                     ByteWriter t;
                     t.Compact(w.Name("Where"));
                     t.Byte(0x3A); // StructProperty, 12 bytes
                     t.Compact(5000);
                     t.Zeros(12);
                     p.Bytes(t.Data());
                 });
             });
         }},
        {"compact_index_too_long", KInfo,
         [] {
             return InfoWith([](PropertyListBuilder& p) {
                 const uint8_t bytes[] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
                 p.Bytes(bytes);
             });
         }},
        {"compact_index_past_object", KInfo,
         [] {
             return Changed([](PackageWriter& w) {
                 auto data = InfoData(w);
                 data.Bytes.back() |= 0x40; // the terminator's name index now wants more bytes
                 w.Export(KInfo).Data = std::move(data);
             });
         }},
        {"array_index_past_object", KInfo,
         [] {
             return Changed([](PackageWriter& w) {
                 ObjectWriter out;
                 out.StateFrame(0, 0, 0, 0, 0);
                 out.Compact(w.Name("AmbientBrightness"));
                 out.Byte(0x81); // ByteProperty, 1 byte, with an array index
                 out.Byte(0xC0); // four-byte index, cut after its first byte
                 w.Export(KInfo).Data = std::move(out).Finish();
             });
         }},
        {"truncated_property_list", KInfo,
         [] {
             return Changed([](PackageWriter& w) {
                 auto data = InfoData(w, [](PropertyListBuilder& p) { p.Int("Gravity", 950); });
                 data.Bytes.resize(data.Bytes.size() - 4); // the int's last bytes and "None"
                 w.Export(KInfo).Data = std::move(data);
             });
         }},

        // ---- textures
        {"mip_larger_than_data", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto mips = RecipeMips(SampleRockRecipe());
                 mips[0].StoredDataSize = 100000;
                 w.Export(KRock).Data = RockWithMips(w, mips);
             });
         }},
        {"mip_side_too_large", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 w.Export(KRock).Data = RockWithMips(w, {Mip(9000, 9000, 0)});
             });
         }},
        {"blank_mip_side_too_large", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 w.Export(KRock).Data = RockWithMips(w, {Mip(9000, 4, 0)}, KFormatRgbA8);
             });
         }},
        {"mip_dimensions_exceed_data", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 w.Export(KRock).Data = RockWithMips(w, {Mip(4096, 4096, 16)});
             });
         }},
        {"mips_without_data_too_large", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 std::vector<TMip> mips(200, Mip(4096, 4096, 0));
                 w.Export(KRock).Data = RockWithMips(w, mips);
             });
         }},
        {"mip_negative_side", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 w.Export(KRock).Data = RockWithMips(w, {Mip(-16, 16, 256)});
             });
         }},
        {"dxt1_data_too_short", KIce,
         [] {
             return Changed([](PackageWriter& w) {
                 auto recipe = SampleIceRecipe();
                 recipe.Mips = {Mip(16, 16, 8)};
                 w.Export(KIce).Data = TextureData(w, recipe);
             });
         }},
        {"mip_position_outside_object", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto mips = RecipeMips(SampleRockRecipe());
                 mips[0].StoredPositionAfterData = 0x7FFFFFF0;
                 w.Export(KRock).Data = RockWithMips(w, mips);
             });
         }},
        {"mip_position_before_object", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto mips = RecipeMips(SampleRockRecipe());
                 mips[0].StoredPositionAfterData = 4;
                 w.Export(KRock).Data = RockWithMips(w, mips);
             });
         }},
        {"mip_count_past_object", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 TTextureLayout layout;
                 auto data = TextureData(w, SampleRockRecipe(), &layout);
                 data.Bytes[layout.MipCountAt] = 200;
                 w.Export(KRock).Data = std::move(data);
             });
         }},
        {"palette_count_too_large", KPal,
         [] {
             return Changed([](PackageWriter& w) {
                 ObjectWriter out;
                 out.Bytes(EmptyPropertyList(w));
                 out.Compact(KCountTooLarge);
                 out.Zeros(16);
                 w.Export(KPal).Data = std::move(out).Finish();
             });
         }},
        {"palette_count_negative", KPal,
         [] {
             return Changed([](PackageWriter& w) {
                 ObjectWriter out;
                 out.Bytes(EmptyPropertyList(w));
                 out.Compact(-1);
                 out.Zeros(16);
                 w.Export(KPal).Data = std::move(out).Finish();
             });
         }},
        {"font_character_count_too_large", KSmall,
         [] {
             return Changed([](PackageWriter& w) {
                 ObjectWriter out;
                 out.Bytes(EmptyPropertyList(w));
                 out.Byte(1);
                 out.Compact(KRock);
                 out.Compact(0x01000000);
                 out.Zeros(32);
                 w.Export(KSmall).Data = std::move(out).Finish();
             });
         }},
        {"font_pages_past_object", KSmall,
         [] {
             return Changed([](PackageWriter& w) {
                 auto data = FontData(w, SmallPages());
                 data.Bytes[EmptyPropertyList(w).size()] = 200; // page count
                 w.Export(KSmall).Data = std::move(data);
             });
         }},
        {"spark_count_too_large", KLava,
         [] {
             return Changed([](PackageWriter& w) {
                 auto recipe = SampleLavaRecipe();
                 TTextureLayout layout;
                 auto data = TextureData(w, recipe, &layout);
                 data.Bytes.resize(layout.SparkCountAt);
                 ByteWriter count;
                 count.Compact(0x07FFFFFF);
                 data.Bytes.insert(data.Bytes.end(), count.Data().begin(), count.Data().end());
                 data.Bytes.insert(data.Bytes.end(), 16, 0);
                 w.Export(KLava).Data = std::move(data);
             });
         }},
        {"palette_self_reference", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto recipe = SampleRockRecipe();
                 recipe.Palette = KRock;
                 w.Export(KRock).Data = TextureData(w, recipe);
             });
         }},
        {"palette_loop", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto rock = SampleRockRecipe();
                 rock.Palette = KLava;
                 w.Export(KRock).Data = TextureData(w, rock);
                 auto lava = SampleLavaRecipe();
                 lava.Palette = KRock;
                 w.Export(KLava).Data = TextureData(w, lava);
             });
         }},
        {"palette_reference_out_of_range", KRock,
         [] {
             return Changed([](PackageWriter& w) {
                 auto recipe = SampleRockRecipe();
                 recipe.Palette = 500;
                 w.Export(KRock).Data = TextureData(w, recipe);
             });
         }},

        // ---- references
        {"outer_self_reference", KRock,
         [] { return Changed([](PackageWriter& w) { w.Export(KBase).Outer = KBase; }); }},
        {"outer_chain_loop", KRock,
         [] { return Changed([](PackageWriter& w) { w.Export(KBase).Outer = KRock; }); }},
        {"import_outer_loop", KPal,
         [] {
             return Changed([](PackageWriter& w) {
                 // Engine's outer becomes its own class import Engine.Palette.
                 w.Import(w.ImportPackage("Engine")).Outer = w.ImportClass("Engine", "Palette");
             });
         }},
        {"class_reference_out_of_range", KInfo,
         [] { return Changed([](PackageWriter& w) { w.Export(KInfo).Class = 1000; }); }},
    };
}

} // namespace

PackageWriter SampleWriter(uint16_t fileVersion) {
    PackageWriter w(fileVersion);
    const int32_t base = w.AddGroup("Base");
    const int32_t pal = AddPalette(w, "Pal", ProceduralPalette(Sample::KPaletteSeed), base);
    const int32_t rock = AddTexture(w, "Rock", SampleRockRecipe(), base);
    const int32_t ice = AddTexture(w, "Ice", SampleIceRecipe(), base);
    const int32_t lava = AddTexture(w, "Lava", SampleLavaRecipe());
    const int32_t small = AddFont(w, "Small", SmallPages());
    const int32_t info =
        w.AddExport("ZoneInfo", "Info", 0, InfoData(w), KDefaultObjectFlags | KStateFrameFlag);
    const int32_t comp = AddTexture(w, "Comp", SampleCompRecipe(), base);
    if (base != Sample::KBase || pal != Sample::KPal || rock != Sample::KRock ||
        ice != Sample::KIce || lava != Sample::KLava || small != Sample::KSmall ||
        info != Sample::KInfo || comp != Sample::KComp)
        throw std::logic_error("sample package references moved");
    return w;
}

std::vector<TDamagedPackage> DamagedPackages() {
    std::vector<TDamagedPackage> out;
    for (const auto& c : Cases())
        out.push_back(TDamagedPackage{c.Name, c.Make(), c.Export});
    return out;
}

TDamagedPackage DamagedPackage(std::string_view name) {
    for (const auto& c : Cases())
        if (name == c.Name)
            return TDamagedPackage{c.Name, c.Make(), c.Export};
    throw std::out_of_range("no damaged package named " + std::string(name));
}

} // namespace polyforge::testkit

#include "wizard/LanguageTemplate.h"

#include "compile/CompileSession.h"
#include "support/TextCase.h"
#include "wizard/FormMain.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"

#include <QAction>

#include <set>

namespace polyforge {

namespace {

constexpr const char* KHeader =
    "; Polyforge language file: the built-in English texts.\r\n"
    ";\r\n"
    "; To translate Polyforge, copy this file beside the program as polyforge-<code>.lang\r\n"
    "; (polyforge-de.lang, polyforge-fr.lang, ...) and translate the values. The code is the\r\n"
    "; setting \"Language\" or else the language of your system. Save the file as UTF-8 (or\r\n"
    "; Windows-1252). A key left out or left empty keeps its English text. \\n is a line\r\n"
    "; break, \\t a tab, \\\\ a backslash; %s is filled in by the program and must stay, as\r\n"
    "; many times as here. Quotes keep blanks at either end of a value.\r\n";

class TWriter {
public:
    void Section(const char* Name) {
        Text += "\r\n[";
        Text += Name;
        Text += "]\r\n";
        Keys.clear();
    }
    // Built texts are escaped; texts from the code's tables are written as they stand.
    void Entry(const std::string& Key, const std::string& Value, bool Raw) {
        if (Value.empty() || !Keys.insert(LowerCase(Key)).second)
            return;
        Text += Key + "=" + (Raw ? Value : LanguageFileValue(Value)) + "\r\n";
    }
    std::string Text = KHeader;

private:
    std::set<std::string> Keys;
};

bool IsNoLoc(const std::string& Name) {
    return Name.size() > 6 && SameText(std::string_view(Name).substr(Name.size() - 6), "_NoLoc");
}

} // namespace

std::string LanguageFileValue(const std::string& Text) {
    std::string Value;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\\')
            Value += "\\\\";
        else if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')
            Value += "\\n", ++I;
        else if (Text[I] == '\t')
            Value += "\\t";
        else
            Value += Text[I];
    }
    const bool Quote = !Value.empty() && (Value.front() == ' ' || Value.back() == ' ' ||
                                          Value.front() == '"');
    return Quote ? "\"" + Value + "\"" : Value;
}

std::string LanguageTemplate(TFormMain& FormMain) {
    TWriter Writer;
    Writer.Section("FormMain");
    for (QObject* Component : FormMain.Components()) {
        const std::string Name = Component->objectName().toStdString();
        if (IsNoLoc(Name))
            continue;
        if (const auto* Action = qobject_cast<QAction*>(Component); Action && Action->isSeparator())
            continue;
        if (InheritsFromClassName(Component, "TCommonDialog")) {
            Writer.Entry(Name + "(Title)", GetStringProperty(Component, "Title").toStdString(), false);
            Writer.Entry(Name + "(Filter)", GetStringProperty(Component, "Filter").toStdString(),
                         false);
        } else if (InheritsFromClassName(Component, "TControl") ||
                   InheritsFromClassName(Component, "TMenuItem")) {
            Writer.Entry(Name, GetStringProperty(Component, "Caption").toStdString(), false);
            Writer.Entry(Name + "(Hint)", GetStringProperty(Component, "Hint").toStdString(), false);
        }
    }
    for (const TLocalText& Text : FormMainTexts())
        Writer.Entry(Text.Key, Text.Default, true);

    Writer.Section("FormCompile");
    for (const TLocalText& Text : FormCompileCaptions())
        Writer.Entry(Text.Key, Text.Default, false);
    for (const auto& [Key, Default] : CompileSessionTexts())
        Writer.Entry(Key, Default, true);
    for (const TLocalText& Text : FormCompileTexts())
        Writer.Entry(Text.Key, Text.Default, true);

    Writer.Section("FormPreview");
    for (const TLocalText& Text : FormPreviewCaptions())
        Writer.Entry(Text.Key, Text.Default, false);
    for (const TLocalText& Text : FormPreviewTexts())
        Writer.Entry(Text.Key, Text.Default, true);
    return Writer.Text;
}

} // namespace polyforge

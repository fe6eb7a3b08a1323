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
    std::string value;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\\')
            value += "\\\\";
        else if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            value += "\\n", ++i;
        else if (Text[i] == '\t')
            value += "\\t";
        else
            value += Text[i];
    }
    const bool quote =
        !value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '"');
    return quote ? "\"" + value + "\"" : value;
}

std::string LanguageTemplate(TFormMain& FormMain) {
    TWriter writer;
    writer.Section("FormMain");
    for (QObject* component : FormMain.Components()) {
        const std::string name = component->objectName().toStdString();
        if (IsNoLoc(name))
            continue;
        if (const auto* action = qobject_cast<QAction*>(component); action && action->isSeparator())
            continue;
        if (InheritsFromClassName(component, "TCommonDialog")) {
            writer.Entry(name + "(Title)", GetStringProperty(component, "Title").toStdString(),
                         false);
            writer.Entry(name + "(Filter)", GetStringProperty(component, "Filter").toStdString(),
                         false);
        } else if (InheritsFromClassName(component, "TControl") ||
                   InheritsFromClassName(component, "TMenuItem")) {
            writer.Entry(name, GetStringProperty(component, "Caption").toStdString(), false);
            writer.Entry(name + "(Hint)", GetStringProperty(component, "Hint").toStdString(),
                         false);
        }
    }
    for (const TLocalText& text : FormMainTexts())
        writer.Entry(text.Key, text.Default, true);

    writer.Section("FormCompile");
    for (const TLocalText& text : FormCompileCaptions())
        writer.Entry(text.Key, text.Default, false);
    for (const auto& [Key, Default] : CompileSessionTexts())
        writer.Entry(Key, Default, true);
    for (const TLocalText& text : FormCompileTexts())
        writer.Entry(text.Key, text.Default, true);

    writer.Section("FormPreview");
    for (const TLocalText& text : FormPreviewCaptions())
        writer.Entry(text.Key, text.Default, false);
    for (const TLocalText& text : FormPreviewTexts())
        writer.Entry(text.Key, text.Default, true);
    return writer.Text;
}

} // namespace polyforge

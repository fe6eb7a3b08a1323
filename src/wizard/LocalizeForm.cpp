#include "wizard/LocalizeForm.h"

#include "support/Localization.h"
#include "support/TextCase.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace polyforge {

namespace {

void CollectComponents(QObject* Parent, std::vector<QObject*>& Components);

void CollectComponent(QObject* Child, std::vector<QObject*>& Components) {
    const QString Name = Child->objectName();
    if (!Name.isEmpty() && !Name.startsWith(QLatin1String("qt_")))
        Components.push_back(Child);
    if (qobject_cast<QDialog*>(Child))
        return;
    // A tab widget keeps its pages in an inner stack that reorders them as they are shown;
    // the pages count in tab order.
    if (auto* Pages = qobject_cast<QTabWidget*>(Child)) {
        for (int Page = 0; Page < Pages->count(); ++Page)
            CollectComponent(Pages->widget(Page), Components);
        return;
    }
    CollectComponents(Child, Components);
}

void CollectComponents(QObject* Parent, std::vector<QObject*>& Components) {
    for (QObject* Child : Parent->children())
        CollectComponent(Child, Components);
}

std::string FormName(const QWidget* Form) {
    return Form->objectName().toStdString();
}

// The Qt property that holds a component's caption, or null when it has none. Edits hold
// the user's text, not a caption, as in the component model the language files were made for.
const char* CaptionProperty(const QObject* Component) {
    if (qobject_cast<const QLineEdit*>(Component) || qobject_cast<const QTextEdit*>(Component) ||
        qobject_cast<const QPlainTextEdit*>(Component))
        return nullptr;
    const QMetaObject* Meta = Component->metaObject();
    for (const char* Name : {"text", "title", "windowTitle"}) {
        const int Index = Meta->indexOfProperty(Name);
        // A read-only text (a progress bar's percentage) is no caption.
        if (Index >= 0 && Meta->property(Index).isWritable())
            return Name;
    }
    return nullptr;
}

// Qt's name for a property of the original component model, or null.
const char* QtPropertyName(const QObject* Component, const std::string& PropertyName) {
    if (SameText(PropertyName, "Caption"))
        return CaptionProperty(Component);
    if (SameText(PropertyName, "Hint"))
        return Component->metaObject()->indexOfProperty("toolTip") >= 0 ? "toolTip" : nullptr;
    if (qobject_cast<const QFileDialog*>(Component)) {
        if (SameText(PropertyName, "Title"))
            return "windowTitle";
        if (SameText(PropertyName, "Filter"))
            return "nameFilters";
    }
    return nullptr;
}

} // namespace

std::vector<QObject*> FormComponents(QWidget* Form) {
    std::vector<QObject*> Components;
    CollectComponents(Form, Components);
    return Components;
}

bool InheritsFromClassName(const QObject* Component, const std::string& ClassName) {
    if (SameText(ClassName, "TControl"))
        return Component->inherits("QWidget");
    if (SameText(ClassName, "TMenuItem"))
        return Component->inherits("QAction");
    if (SameText(ClassName, "TCommonDialog"))
        return Component->inherits("QFileDialog");
    return Component->inherits(ClassName.c_str());
}

bool HasStringProperty(const QObject* Component, const std::string& PropertyName) {
    return QtPropertyName(Component, PropertyName) != nullptr;
}

QString GetStringProperty(const QObject* Component, const std::string& PropertyName) {
    const char* Name = QtPropertyName(Component, PropertyName);
    if (!Name)
        return {};
    if (SameText(PropertyName, "Filter"))
        return NameFiltersToFilter(qobject_cast<const QFileDialog*>(Component)->nameFilters());
    // An action without a hint of its own shows its caption as one.
    if (const auto* Action = qobject_cast<const QAction*>(Component);
        Action && SameText(PropertyName, "Hint") && Action->toolTip() == Action->iconText())
        return {};
    return Component->property(Name).toString();
}

void SetStringProperty(QObject* Component, const std::string& PropertyName, const QString& Value) {
    const char* Name = QtPropertyName(Component, PropertyName);
    if (!Name)
        return;
    if (SameText(PropertyName, "Filter")) {
        qobject_cast<QFileDialog*>(Component)->setNameFilters(FilterToNameFilters(Value));
        return;
    }
    Component->setProperty(Name, Value);
}

void LocalizeProperty(const QWidget* Form, QObject* Component, const std::string& Key,
                      const std::string& PropertyName) {
    const QString Current = GetStringProperty(Component, PropertyName);
    const QString Text = LocalizeText(Form, Key, Current);
    if (HasStringProperty(Component, PropertyName))
        SetStringProperty(Component, PropertyName, Text);
}

QString LocalizeText(const QWidget* Form, const std::string& Key, const QString& Default) {
    return QString::fromStdString(Localize(FormName(Form), Key, Default.toStdString()));
}

QString FillPlaceholders(const QString& Text, const QString& First, const QString& Second) {
    const std::string first = First.toStdString();
    const std::string second = Second.toStdString();
    return QString::fromStdString(FormatText(Text.toStdString(), {first, second}));
}

void LocalizeForm(QWidget* Form, const std::filesystem::path& Executable) {
    LocalizeForm(Form, Executable, FormComponents(Form));
}

void LocalizeForm(QWidget* Form, const std::filesystem::path& Executable,
                  const std::vector<QObject*>& Components) {
    const std::string Name = FormName(Form);
    const auto File = FindLanguageFile(Executable, GetLanguageCode(0));
    if (File.empty())
        return;
    ReadLanguageSection(File, Name);

    for (auto It = Components.rbegin(); It != Components.rend(); ++It) {
        QObject* Component = *It;
        const std::string ComponentName = Component->objectName().toStdString();
        if (ComponentName.size() > 6 &&
            SameText(std::string_view(ComponentName).substr(ComponentName.size() - 6), "_NoLoc"))
            continue;
        if (InheritsFromClassName(Component, "TCommonDialog")) {
            LocalizeProperty(Form, Component, ComponentName + "(Title)", "Title");
            LocalizeProperty(Form, Component, ComponentName + "(Filter)", "Filter");
        } else if (InheritsFromClassName(Component, "TControl") ||
                   InheritsFromClassName(Component, "TMenuItem")) {
            LocalizeProperty(Form, Component, ComponentName, "Caption");
            LocalizeProperty(Form, Component, ComponentName + "(Hint)", "Hint");
        }
    }
}

QStringList FilterToNameFilters(const QString& Filter) {
    QStringList Filters;
    const QStringList Parts = Filter.split(QLatin1Char('|'));
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QString Masks = Parts[I + 1];
        Masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        Masks.replace(QLatin1String("*.*"), QLatin1String("*"));
        Filters << QStringLiteral("%1 (%2)").arg(Parts[I], Masks);
    }
    return Filters;
}

QString NameFiltersToFilter(const QStringList& NameFilters) {
    QStringList Parts;
    for (const QString& Filter : NameFilters) {
        const qsizetype Open = Filter.lastIndexOf(QLatin1String(" ("));
        if (Open < 0 || !Filter.endsWith(QLatin1Char(')'))) {
            Parts << Filter << Filter;
            continue;
        }
        QString Masks = Filter.mid(Open + 2, Filter.size() - Open - 3);
        const QStringList List = Masks.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList Converted;
        for (const QString& Mask : List)
            Converted << (Mask == QLatin1String("*") ? QStringLiteral("*.*") : Mask);
        Parts << Filter.left(Open) << Converted.join(QLatin1Char(';'));
    }
    return Parts.join(QLatin1Char('|'));
}

} // namespace polyforge

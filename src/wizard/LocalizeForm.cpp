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
    const QString name = Child->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
        Components.push_back(Child);
    if (qobject_cast<QDialog*>(Child))
        return;
    // A tab widget keeps its pages in an inner stack that reorders them as they are shown;
    // the pages count in tab order.
    if (auto* pages = qobject_cast<QTabWidget*>(Child)) {
        for (int page = 0; page < pages->count(); ++page)
            CollectComponent(pages->widget(page), Components);
        return;
    }
    CollectComponents(Child, Components);
}

void CollectComponents(QObject* Parent, std::vector<QObject*>& Components) {
    for (QObject* child : Parent->children())
        CollectComponent(child, Components);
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
    const QMetaObject* meta = Component->metaObject();
    for (const char* name : {"text", "title", "windowTitle"}) {
        const int index = meta->indexOfProperty(name);
        // A read-only text (a progress bar's percentage) is no caption.
        if (index >= 0 && meta->property(index).isWritable())
            return name;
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
    std::vector<QObject*> components;
    CollectComponents(Form, components);
    return components;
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
    const char* name = QtPropertyName(Component, PropertyName);
    if (!name)
        return {};
    if (SameText(PropertyName, "Filter"))
        return NameFiltersToFilter(qobject_cast<const QFileDialog*>(Component)->nameFilters());
    // An action without a hint of its own shows its caption as one.
    if (const auto* action = qobject_cast<const QAction*>(Component);
        action && SameText(PropertyName, "Hint") && action->toolTip() == action->iconText())
        return {};
    return Component->property(name).toString();
}

void SetStringProperty(QObject* Component, const std::string& PropertyName, const QString& Value) {
    const char* name = QtPropertyName(Component, PropertyName);
    if (!name)
        return;
    if (SameText(PropertyName, "Filter")) {
        qobject_cast<QFileDialog*>(Component)->setNameFilters(FilterToNameFilters(Value));
        return;
    }
    Component->setProperty(name, Value);
}

void LocalizeProperty(const QWidget* Form, QObject* Component, const std::string& Key,
                      const std::string& PropertyName) {
    const QString current = GetStringProperty(Component, PropertyName);
    const QString text = LocalizeText(Form, Key, current);
    if (HasStringProperty(Component, PropertyName))
        SetStringProperty(Component, PropertyName, text);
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
    const std::string name = FormName(Form);
    const auto file = FindLanguageFile(Executable, GetLanguageCode(0));
    if (file.empty())
        return;
    ReadLanguageSection(file, name);

    for (auto it = Components.rbegin(); it != Components.rend(); ++it) {
        QObject* component = *it;
        const std::string componentName = component->objectName().toStdString();
        if (componentName.size() > 6 &&
            SameText(std::string_view(componentName).substr(componentName.size() - 6), "_NoLoc"))
            continue;
        if (InheritsFromClassName(component, "TCommonDialog")) {
            LocalizeProperty(Form, component, componentName + "(Title)", "Title");
            LocalizeProperty(Form, component, componentName + "(Filter)", "Filter");
        } else if (InheritsFromClassName(component, "TControl") ||
                   InheritsFromClassName(component, "TMenuItem")) {
            LocalizeProperty(Form, component, componentName, "Caption");
            LocalizeProperty(Form, component, componentName + "(Hint)", "Hint");
        }
    }
}

QStringList FilterToNameFilters(const QString& Filter) {
    QStringList filters;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        masks.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], masks);
    }
    return filters;
}

QString NameFiltersToFilter(const QStringList& NameFilters) {
    QStringList parts;
    for (const QString& filter : NameFilters) {
        const qsizetype open = filter.lastIndexOf(QLatin1String(" ("));
        if (open < 0 || !filter.endsWith(QLatin1Char(')'))) {
            parts << filter << filter;
            continue;
        }
        QString masks = filter.mid(open + 2, filter.size() - open - 3);
        const QStringList list = masks.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList converted;
        for (const QString& mask : list)
            converted << (mask == QLatin1String("*") ? QStringLiteral("*.*") : mask);
        parts << filter.left(open) << converted.join(QLatin1Char(';'));
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace polyforge

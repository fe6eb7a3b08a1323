// The main window's controls: one builder per page, then the places of the layout table,
// the language file and what depends on the texts it brought (bevels, table header).

#include "wizard/Controls.h"
#include "wizard/FormMain.h"
#include "wizard/FormMainLayout.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"
#include "wizard/PackageMenu.h"
#include "wizard/TextureGrid.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace polyforge {

namespace {

constexpr int KSmallFontHeight = 9; // Tahoma 7 pt
constexpr int KGridRowHeight = 18;
constexpr int KStatusImageSize = 16;
constexpr int KEmailInterval = 100; // ms between looks whether the mouse left the address

void PlaceControls(QWidget* Form) {
    for (const TPlace& place : KPlaces) {
        auto* control = Form->findChild<QWidget*>(QLatin1String(place.Name));
        if (!control)
            continue;
        if (place.Width == 0) {
            control->move(place.Left, place.Top);
            control->adjustSize();
        } else {
            control->setGeometry(place.Left, place.Top, place.Width, place.Height);
        }
    }
}

QFrame* MakePanel(QWidget* Parent, const char* Name) {
    auto* panel = new QFrame(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

TLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Caption, bool Bold = false) {
    auto* label = new TLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    if (Bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->SetCaption(QString::fromUtf8(Caption));
    return label;
}

TBevel* MakeBevel(QWidget* Parent, const char* Name) {
    auto* bevel = new TBevel(Parent);
    bevel->setObjectName(QLatin1String(Name));
    return bevel;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Name) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    return edit;
}

// A read-only, borderless edit in the window's colour: selectable text on page three.
QLineEdit* MakeFileEdit(QWidget* Parent, const char* Name, const char* Text) {
    auto* edit = MakeEdit(Parent, Name);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setTextMargins(0, 0, 0, 0);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    edit->setText(QString::fromUtf8(Text));
    return edit;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption) {
    auto* button = new QPushButton(QString::fromUtf8(Caption), Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

QRadioButton* MakeRadio(QWidget* Parent, const char* Name, const char* Caption) {
    auto* radio = new QRadioButton(QString::fromUtf8(Caption), Parent);
    radio->setObjectName(QLatin1String(Name));
    QFont font = radio->font();
    font.setBold(true);
    radio->setFont(font);
    return radio;
}

TLabel* MakeCreditLabel(QWidget* Parent, const char* Name) {
    auto* label = new TLabel(Parent, false);
    label->setObjectName(QLatin1String(Name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

QFileDialog* MakeOpenDialog(QWidget* Parent, const char* Name, const char* Title,
                            const char* Filter, const char* Extension) {
    auto* dialog = new QFileDialog(Parent);
    dialog->setObjectName(QLatin1String(Name));
    dialog->setWindowTitle(QString::fromUtf8(Title));
    dialog->setNameFilters(FilterToNameFilters(QString::fromUtf8(Filter)));
    dialog->setDefaultSuffix(QLatin1String(Extension));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

} // namespace

void TFormMain::CreateControls() {
    // Created in the order of the window's component list: the language file pass walks it
    // from the last to the first.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    CreatePagePrefab();
    CreatePageMesh();
    CreatePageDone();
    CreateButtons();
    CreateComponents();
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    FComponents = FormComponents(this);
    PlaceControls(this);
    SetTabOrder();
    for (QFrame* panel : {PanelDoneModel, PanelDoneDecoration}) {
        const auto lines = panel->findChildren<TLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype line = 0; line < lines.size() && line < std::ssize(KPanelLineTops); ++line)
            lines[line]->move(KPanelLineLeft, KPanelLineTops[line]);
    }
}

// Page by page, then the buttons below: Tab leaves the texture table for the buttons, and
// the controls of hidden pages are passed over.
void TFormMain::SetTabOrder() {
    QWidget* const chain[] = {EditPrefab,
                              ButtonBrowsePrefab,
                              StringGridTextures,
                              EditExportClass,
                              EditExportPackage,
                              CheckBoxExportCollision,
                              RadioButtonExportModel,
                              RadioButtonExportDecoration,
                              ButtonCompiler,
                              MemoWarnings,
                              ButtonPreview,
                              PanelDoneFocus,
                              ButtonBack,
                              ButtonNext,
                              ButtonCancel,
                              PageControl};
    for (std::size_t index = 1; index < std::size(chain); ++index)
        setTabOrder(chain[index - 1], chain[index]);
}

void TFormMain::CreatePagePrefab() {
    TabSheetPrefab = new TTabSheet(PageControl, QStringLiteral("Step One"));
    TabSheetPrefab->setObjectName(QStringLiteral("TabSheetPrefab"));
    TabSheetPrefab->OnShow = [this] { TabSheetPrefabShow(); };
    LabelWelcome = MakeLabel(TabSheetPrefab, "LabelWelcome", "Welcome to Polyforge!", true);
    LabelDescriptionWelcome1 =
        MakeLabel(TabSheetPrefab, "LabelDescriptionWelcome1",
                  "This tool makes it easy to convert UnrealEd prefabs to meshes. Start by");
    LabelDescriptionWelcome2 = MakeLabel(TabSheetPrefab, "LabelDescriptionWelcome2",
                                         "specifying the UnrealEd prefab you want to convert.");
    CreatePanelPrefab();
    CreatePanelTextures();
}

void TFormMain::CreatePanelPrefab() {
    PanelPrefab = MakePanel(TabSheetPrefab, "PanelPrefab");
    LabelPrefab = MakeLabel(PanelPrefab, "LabelPrefab", "Prefab", true);
    BevelPrefab = MakeBevel(PanelPrefab, "BevelPrefab");
    LabelDescriptionPrefab =
        MakeLabel(PanelPrefab, "LabelDescriptionPrefab",
                  "Enter the name of a prefab file, or drag-and-drop it onto this edit field.");
    EditPrefab = MakeEdit(PanelPrefab, "EditPrefab");
    EditPrefab->installEventFilter(this);
    connect(EditPrefab, &QLineEdit::textChanged, this, [this] { EditPrefabChange(); });
    PanelEnterPrefab = MakePanel(PanelPrefab, "PanelEnterPrefab");
    PanelEnterPrefab->hide();
    SpeedButtonEnterPrefab = new QToolButton(PanelEnterPrefab);
    SpeedButtonEnterPrefab->setObjectName(QStringLiteral("SpeedButtonEnterPrefab"));
    SpeedButtonEnterPrefab->setText(QStringLiteral("Enter"));
    SpeedButtonEnterPrefab->setAutoRaise(true);
    SpeedButtonEnterPrefab->setFocusPolicy(Qt::NoFocus);
    SpeedButtonEnterPrefab->setFont(WindowFont(KSmallFontHeight));
    connect(SpeedButtonEnterPrefab, &QToolButton::clicked, this,
            [this] { SpeedButtonEnterPrefabClick(); });
    ButtonBrowsePrefab = new QToolButton(PanelPrefab);
    ButtonBrowsePrefab->setObjectName(QStringLiteral("ButtonBrowsePrefab"));
    ButtonBrowsePrefab->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(ButtonBrowsePrefab, &QToolButton::clicked, this, [this] { ButtonBrowsePrefabClick(); });
    LabelStatusPrefab = MakeLabel(PanelPrefab, "LabelStatusPrefab", "Invalid prefab file.", true);
    LabelStatusPrefab->hide();
}

void TFormMain::CreatePanelTextures() {
    PanelTextures = MakePanel(TabSheetPrefab, "PanelTextures");
    PanelTextures->hide();
    LabelTextures = MakeLabel(PanelTextures, "LabelTextures", "Textures", true);
    BevelTextures = MakeBevel(PanelTextures, "BevelTextures");
    LabelDescriptionTextures =
        MakeLabel(PanelTextures, "LabelDescriptionTextures",
                  "Check the following texture/package mappings. Modify them if necessary.");
    CreateTextureTable();
    LabelStatusTextures =
        MakeLabel(PanelTextures, "LabelStatusTextures", "Too many textures used.", true);
    LabelStatusTextures->hide();
    PanelTexturesProgress = MakePanel(PanelTextures, "PanelTexturesProgress");
    PanelTexturesProgress->hide();
    LabelDescriptionTextureProgress =
        MakeLabel(PanelTexturesProgress, "LabelDescriptionTextureProgress",
                  "Searching texture packages. Please wait.");
    ProgressBarTextures = new QProgressBar(PanelTexturesProgress);
    ProgressBarTextures->setObjectName(QStringLiteral("ProgressBarTextures"));
    ProgressBarTextures->setRange(0, 100);
    ProgressBarTextures->setValue(0);
    ProgressBarTextures->setTextVisible(false);
}

void TFormMain::CreateTextureTable() {
    PanelTexturesTable = MakePanel(PanelTextures, "PanelTexturesTable");
    PanelTexturesTable->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    FHeaderModel = new QStandardItemModel(0, 3, this);
    FHeaderModel->setHorizontalHeaderLabels(
        {QStringLiteral("Texture"), QStringLiteral("Package"), QStringLiteral("Status")});
    HeaderControlTextures = new QHeaderView(Qt::Horizontal, PanelTexturesTable);
    HeaderControlTextures->setObjectName(QStringLiteral("HeaderControlTextures"));
    HeaderControlTextures->setModel(FHeaderModel);
    HeaderControlTextures->setSectionsClickable(false);
    HeaderControlTextures->setSectionResizeMode(QHeaderView::Fixed);
    HeaderControlTextures->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeaderControlTextures->setMinimumSectionSize(0);
    // Shown as titles only: the user cannot drag its dividers or click it.
    HeaderControlTextures->setAttribute(Qt::WA_TransparentForMouseEvents);
    HeaderControlTextures->setFocusPolicy(Qt::NoFocus);
    CreateTextureGrid();
}

void TFormMain::CreateTextureGrid() {
    StringGridTextures = new TTextureGrid(PanelTexturesTable);
    StringGridTextures->setObjectName(QStringLiteral("StringGridTextures"));
    StringGridTextures->horizontalHeader()->hide();
    StringGridTextures->verticalHeader()->hide();
    StringGridTextures->verticalHeader()->setDefaultSectionSize(KGridRowHeight);
    StringGridTextures->verticalHeader()->setMinimumSectionSize(KGridRowHeight);
    StringGridTextures->setShowGrid(false);
    StringGridTextures->setFrameShape(QFrame::NoFrame);
    StringGridTextures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridTextures->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGridTextures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridTextures->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridTextures->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGridTextures->setWordWrap(false);
    // Tab goes on to the next control, not to the next cell.
    StringGridTextures->setTabKeyNavigation(false);
    StringGridTextures->OnDrawCell = [this](QPainter& Canvas, const QRect& Cell, int Row,
                                            int Column, bool Focused) {
        StringGridTexturesDrawCell(Canvas, Cell, Row, Column, Focused);
    };
    StringGridTextures->OnSelectCell = [this](int Row, int Column) {
        return StringGridTexturesSelectCell(Row, Column);
    };
    StringGridTextures->OnKeyDown = [this](QKeyEvent* Event) {
        return StringGridTexturesKeyDown(Event);
    };
    StringGridTextures->OnMouseDown = [this](QMouseEvent* Event) {
        StringGridTexturesMouseDown(Event);
    };
    StringGridTextures->OnMouseUp = [this](QMouseEvent* Event) {
        StringGridTexturesMouseUp(Event);
    };
}

void TFormMain::CreatePageMesh() {
    TabSheetMesh = new TTabSheet(PageControl, QStringLiteral("Step Two"));
    TabSheetMesh->setObjectName(QStringLiteral("TabSheetMesh"));
    PanelMesh = MakePanel(TabSheetMesh, "PanelMesh");
    LabelMesh = MakeLabel(PanelMesh, "LabelMesh", "Mesh", true);
    BevelMesh = MakeBevel(PanelMesh, "BevelMesh");
    LabelDescriptionMesh1 =
        MakeLabel(PanelMesh, "LabelDescriptionMesh1",
                  "You can either just export the prefab as a model for further editing, or you");
    LabelDescriptionMesh2 =
        MakeLabel(PanelMesh, "LabelDescriptionMesh2",
                  "can let Polyforge create a ready-to-use decoration for you.");
    LabelCaptionExportClass = MakeLabel(PanelMesh, "LabelCaptionExportClass", "Class:");
    EditExportClass = MakeEdit(PanelMesh, "EditExportClass");
    LabelCaptionExportPackage = MakeLabel(PanelMesh, "LabelCaptionExportPackage", "Package:");
    EditExportPackage = MakeEdit(PanelMesh, "EditExportPackage");
    EditExportClass->installEventFilter(this);
    EditExportPackage->installEventFilter(this);
    connect(EditExportClass, &QLineEdit::textChanged, this,
            [this] { EditExportChange(EditExportClass); });
    connect(EditExportPackage, &QLineEdit::textChanged, this,
            [this] { EditExportChange(EditExportPackage); });
    CheckBoxExportCollision = new QCheckBox(QStringLiteral("&Generate collision hull"), PanelMesh);
    CheckBoxExportCollision->setObjectName(QStringLiteral("CheckBoxExportCollision"));
    CheckBoxExportCollision->setChecked(true);
    CreateExportKinds();
}

// The two kinds of export, each with its description.
void TFormMain::CreateExportKinds() {
    RadioButtonExportModel =
        MakeRadio(PanelMesh, "RadioButtonExportModel", "Export the prefab as a &model");
    LabelDescriptionModel1 =
        MakeLabel(PanelMesh, "LabelDescriptionModel1",
                  "If you select this option, Polyforge will just place the model and");
    LabelDescriptionModel2 = MakeLabel(PanelMesh, "LabelDescriptionModel2",
                                       "UnrealScript source files in a subdirectory named '%s'");
    LabelDescriptionModel3 =
        MakeLabel(PanelMesh, "LabelDescriptionModel3", "under your Unreal Tournament directory.");
    RadioButtonExportDecoration =
        MakeRadio(PanelMesh, "RadioButtonExportDecoration", "Create a ready-to-use &decoration");
    RadioButtonExportDecoration->setChecked(true);
    LabelDescriptionDecoration1 =
        MakeLabel(PanelMesh, "LabelDescriptionDecoration1",
                  "With this option, Polyforge will automatically create %s.u");
    LabelDescriptionDecoration2 =
        MakeLabel(PanelMesh, "LabelDescriptionDecoration2",
                  "containing the converted prefab as a ready-to-use decoration.");
    ButtonPreview = MakeButton(PanelMesh, "ButtonPreview", "&Preview...");
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    CreatePageMeshHelps();
}

// What page two says besides its choices: the names' faults, the compiler, the warnings.
void TFormMain::CreatePageMeshHelps() {
    LabelHintExport = MakeLabel(PanelMesh, "LabelHintExport", "");
    QPalette palette = LabelHintExport->palette();
    palette.setColor(QPalette::WindowText, QColor(0xA0, 0x10, 0x10));
    LabelHintExport->setPalette(palette);
    LabelHintExport->hide();
    ButtonCompiler = MakeButton(PanelMesh, "ButtonCompiler", "C&ompiler...");
    connect(ButtonCompiler, &QPushButton::clicked, this, [this] { ButtonCompilerClick(); });
    connect(RadioButtonExportDecoration, &QRadioButton::toggled, ButtonCompiler,
            &QWidget::setVisible);
    MemoWarnings = new QPlainTextEdit(PanelMesh);
    MemoWarnings->setObjectName(QStringLiteral("MemoWarnings"));
    MemoWarnings->setReadOnly(true);
    MemoWarnings->setFocusPolicy(Qt::ClickFocus);
    MemoWarnings->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoWarnings->setFont(WindowFont(KSmallFontHeight + 1));
    QPalette memo = MemoWarnings->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::Window));
    MemoWarnings->setPalette(memo);
    MemoWarnings->hide();
}

void TFormMain::CreatePageDone() {
    TabSheetDone = new TTabSheet(PageControl, QStringLiteral("It's Done!"));
    TabSheetDone->setObjectName(QStringLiteral("TabSheetDone"));
    LabelDone = MakeLabel(TabSheetDone, "LabelDone", "Congrats!", true);
    PanelDoneModel = MakePanel(TabSheetDone, "PanelDoneModel");
    LabelDoneModel1 =
        MakeLabel(PanelDoneModel, "LabelDoneModel1",
                  "Your prefab has been successfully converted to an Unreal mesh. You can");
    LabelDoneModel2 =
        MakeLabel(PanelDoneModel, "LabelDoneModel2",
                  "now modify and animate it using a modeling application of your choice, or");
    LabelDoneModel3 =
        MakeLabel(PanelDoneModel, "LabelDoneModel3",
                  "you can add UnrealScript code to its class to give it in-game functionality.");
    PanelDoneDecoration = MakePanel(TabSheetDone, "PanelDoneDecoration");
    LabelDoneDecoration1 =
        MakeLabel(PanelDoneDecoration, "LabelDoneDecoration1",
                  "Your prefab has been successfully converted to a ready-to-use Unreal");
    LabelDoneDecoration2 =
        MakeLabel(PanelDoneDecoration, "LabelDoneDecoration2",
                  "decoration. Simply load the package in the Actor browser; you'll find the");
    LabelDoneDecoration3 = MakeLabel(PanelDoneDecoration, "LabelDoneDecoration3",
                                     "converted prefab in the 'Decoration' subtree.");
    CreateFileList();
    CreateCredits();
}

// The files made, in selectable edits, and where they go with the map.
void TFormMain::CreateFileList() {
    LabelFiles = MakeLabel(TabSheetDone, "LabelFiles", "Created Files", true);
    BevelFiles = MakeBevel(TabSheetDone, "BevelFiles");
    LabelDescriptionFiles1 =
        MakeLabel(TabSheetDone, "LabelDescriptionFiles1",
                  "Polyforge has created the following files for you, all located under your");
    LabelDescriptionFiles2 =
        MakeLabel(TabSheetDone, "LabelDescriptionFiles2", "Unreal Tournament base directory:");
    LabelCaptionFileModel = MakeLabel(TabSheetDone, "LabelCaptionFileModel", "Model:", true);
    EditFileModel1 =
        MakeFileEdit(TabSheetDone, "EditFileModel1", "MyPrefab\\Models\\MyPrefab_a.3d");
    EditFileModel2 =
        MakeFileEdit(TabSheetDone, "EditFileModel2", "MyPrefab\\Models\\MyPrefab_d.3d");
    LabelCaptionFileCode = MakeLabel(TabSheetDone, "LabelCaptionFileCode", "Code:", true);
    EditFileCode = MakeFileEdit(TabSheetDone, "EditFileCode", "MyPrefab\\Classes\\MyPrefab.uc");
    LabelCaptionFilePackage = MakeLabel(TabSheetDone, "LabelCaptionFilePackage", "Package:", true);
    EditFilePackage = MakeFileEdit(TabSheetDone, "EditFilePackage", "System\\MyPrefab.u");
    LabelDescriptionPackage1 =
        MakeLabel(TabSheetDone, "LabelDescriptionPackage1",
                  "You only have to bundle %s.u with your map release; or check");
    LabelDescriptionPackage2 =
        MakeLabel(TabSheetDone, "LabelDescriptionPackage2",
                  "the documentation for how to embed the decorations into your map file.");
}

void TFormMain::CreateCredits() {
    LabelCredit1_NoLoc = MakeCreditLabel(TabSheetDone, "LabelCredit1_NoLoc");
    LabelCredit2_NoLoc = MakeCreditLabel(TabSheetDone, "LabelCredit2_NoLoc");
    LabelEmail_NoLoc = new TLabel(TabSheetDone);
    LabelEmail_NoLoc->setObjectName(QStringLiteral("LabelEmail_NoLoc"));
    LabelEmail_NoLoc->setCursor(Qt::PointingHandCursor);
    LabelEmail_NoLoc->setMouseTracking(true);
    LabelEmail_NoLoc->setAutoFillBackground(true);
    LabelEmail_NoLoc->installEventFilter(this);
    PanelDoneFocus = MakePanel(TabSheetDone, "PanelDoneFocus");
    PanelDoneFocus->setFocusPolicy(Qt::StrongFocus);
}

void TFormMain::CreateButtons() {
    ButtonBack = MakeButton(this, "ButtonBack", "\u2039\u2039 &Back");
    ButtonBack->hide();
    connect(ButtonBack, &QPushButton::clicked, this, [this] { ButtonBackClick(); });
    ButtonNext = MakeButton(this, "ButtonNext", "&Next \u203A\u203A");
    ButtonNext->setEnabled(false);
    connect(ButtonNext, &QPushButton::clicked, this, [this] { ButtonNextClick(); });
    ButtonCancel = MakeButton(this, "ButtonCancel", "&Cancel");
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // The cancel button is also pressed by Escape.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, ButtonCancel, &QPushButton::click);
}

// The window's parts that are no controls: images, dialogs, the package menu, the timer.
void TFormMain::CreateComponents() {
    FImageListPackage = new TImageList(this, KStatusImageSize, KStatusImageSize);
    FImageListPackage->setObjectName(QStringLiteral("ImageListPackage"));
    FImageListPackage->Add(MakeCrossImage(KStatusImageSize));
    FImageListPackage->Add(MakeCheckImage(KStatusImageSize));
    FImageListPackage->Add(MakeCheckImage(KStatusImageSize));
    OpenDialogPrefab = MakeOpenDialog(this, "OpenDialogPrefab", "Select Prefab",
                                      "Prefabs|*.t3d|All Files|*.*", "t3d");
    CreatePackageMenu();
    OpenDialogTexture = MakeOpenDialog(this, "OpenDialogTexture", "Select Texture Package",
                                       "Packages|*.u;*.utx;*.unr|All Files|*.*", "utx");
    OpenDialogCompiler = MakeOpenDialog(this, "OpenDialogCompiler", "Select the Game's Compiler",
                                        "Compilers|ucc*;UCC*|All Files|*", "");
    TimerEmail = new QTimer(this);
    TimerEmail->setObjectName(QStringLiteral("TimerEmail"));
    TimerEmail->setInterval(KEmailInterval);
    connect(TimerEmail, &QTimer::timeout, this, [this] { TimerEmailTimer(); });
}

// The candidates go before the separator each time the menu opens.
void TFormMain::CreatePackageMenu() {
    PopupMenuTextures = new TPackageMenu(this);
    PopupMenuTextures->setObjectName(QStringLiteral("PopupMenuTextures"));
    MenuItemTexturesSeparator = new QAction(QStringLiteral("-"), this);
    MenuItemTexturesSeparator->setObjectName(QStringLiteral("MenuItemTexturesSeparator"));
    MenuItemTexturesSeparator->setSeparator(true);
    MenuItemTexturesSeparator->setProperty("Tag", -1);
    MenuItemTexturesBrowse = new QAction(QStringLiteral("Browse..."), this);
    MenuItemTexturesBrowse->setObjectName(QStringLiteral("MenuItemTexturesBrowse"));
    MenuItemTexturesBrowse->setProperty("Tag", -1);
    PopupMenuTextures->addAction(MenuItemTexturesSeparator);
    PopupMenuTextures->addAction(MenuItemTexturesBrowse);
    connect(MenuItemTexturesBrowse, &QAction::triggered, this,
            [this] { MenuItemTexturesBrowseClick(); });
    connect(PopupMenuTextures, &QMenu::triggered, this, [this](QAction* Item) {
        if (TPackageMenu::Tag(Item) >= 0)
            PopupMenuTexturesClick(Item);
    });
}

void TFormMain::InitializeLayout() {
    LocalizeForm(this, FContext.ProgramFile, FComponents);
    AlignBevel(LabelPrefab, BevelPrefab);
    AlignBevel(LabelTextures, BevelTextures);
    AlignBevel(LabelMesh, BevelMesh);
    AlignBevel(LabelFiles, BevelFiles);
    InitializeHeader();
    InitializeCredits();
    InitializeGuideLink();
}

void TFormMain::AlignBevel(TLabel* Label, TBevel* Bevel) {
    const int right = Bevel->geometry().right();
    const int left = Label->geometry().left() + Label->width() + 6;
    Bevel->setGeometry(left, Bevel->y(), right - left + 1, Bevel->height());
}

void TFormMain::InitializeHeader() {
    static constexpr const char* KSections[] = {"HeaderControlTextures(Texture)",
                                                "HeaderControlTextures(Package)",
                                                "HeaderControlTextures(Status)"};
    for (int section = 0; section < 3; ++section) {
        const QString current = FHeaderModel->headerData(section, Qt::Horizontal).toString();
        FHeaderModel->setHeaderData(section, Qt::Horizontal,
                                    LocalizeText(this, KSections[section], current));
    }
    // The status column fits the longest status text of a language file, within a third.
    constexpr int KStatusDesignWidth = 70;
    const int scrollBar =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGridTextures);
    const QFontMetrics metrics(font());
    int textWidth = KStatusDesignWidth - scrollBar - 12;
    for (const char* key : {"LabelStatusTexture(Found)", "LabelStatusTexture(Missing)",
                            "LabelStatusTexture(Multiple)"})
        textWidth =
            std::max(textWidth, metrics.horizontalAdvance(LocalizeText(this, key, QString())));
    FStatusColumnWidth = textWidth + scrollBar + 12;
    LayoutTextureTable();
}

// The header and the grid fill the table's panel; the status column keeps its width, the
// texture and package columns share the rest.
void TFormMain::LayoutTextureTable() {
    const QRect inner = PanelTexturesTable->contentsRect();
    const int headerWidth = inner.width();
    HeaderControlTextures->setGeometry(inner.left(), inner.top(), headerWidth, KGridRowHeight);
    StringGridTextures->setGeometry(inner.left(), inner.top() + KGridRowHeight, headerWidth,
                                    inner.height() - KGridRowHeight);
    const int statusWidth = std::min(headerWidth / 3, FStatusColumnWidth);
    const int side = (headerWidth - statusWidth) / 2;
    HeaderControlTextures->resizeSection(0, side);
    HeaderControlTextures->resizeSection(1, side);
    HeaderControlTextures->resizeSection(2, headerWidth - 2 * side);
    StringGridTexturesResize();
}

} // namespace polyforge

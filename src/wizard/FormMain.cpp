#include "wizard/FormMain.h"
#include "support/PathText.h"
#include "platform/QtText.h"

#include "app/GameFolder.h"
#include "app/Names.h"
#include "app/Thumbnails.h"
#include "packages/TextureObjects.h"
#include "support/Localization.h"
#include "support/TextCase.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormPreview.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"
#include "wizard/PackageMenu.h"
#include "wizard/SearchRun.h"
#include "wizard/TextureGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

constexpr const char* KFormName = "FormMain";
constexpr int KClientWidth = 404;
constexpr int KClientHeight = 436;
constexpr int KFontHeight = 11;      // Tahoma 8 pt
constexpr int KSmallFontHeight = 9;  // Tahoma 7 pt
constexpr int KGridRowHeight = 18;
constexpr int KStatusImageSize = 16;

// Where each control sits: left, top, width, height in pixels, relative to its parent. A
// width of 0 lets the control size itself to its text.
struct TPlace {
    const char* Name;
    int Left, Top, Width, Height;
};

constexpr TPlace KPlaces[] = {
    {"PageControl", 4, 4, 396, 397},
    // Page one.
    {"LabelWelcome", 12, 16, 0, 0},
    {"LabelDescriptionWelcome1", 12, 40, 0, 0},
    {"LabelDescriptionWelcome2", 12, 55, 0, 0},
    {"PanelPrefab", 0, 84, 388, 101},
    {"LabelPrefab", 12, 12, 0, 0},
    {"BevelPrefab", 55, 19, 321, 17},
    {"LabelDescriptionPrefab", 12, 33, 0, 0},
    {"EditPrefab", 11, 56, 334, 21},
    {"PanelEnterPrefab", 309, 59, 33, 15},
    {"SpeedButtonEnterPrefab", 0, 0, 33, 15},
    {"ButtonBrowsePrefab", 351, 54, 25, 25},
    {"LabelStatusPrefab", 12, 88, 0, 0},
    {"PanelTextures", 0, 176, 388, 193},
    {"LabelTextures", 12, 12, 0, 0},
    {"BevelTextures", 70, 19, 306, 17},
    {"LabelDescriptionTextures", 12, 33, 0, 0},
    {"PanelTexturesTable", 12, 56, 364, 97},
    {"LabelStatusTextures", 12, 164, 0, 0},
    {"PanelTexturesProgress", 0, 33, 388, 41},
    {"LabelDescriptionTextureProgress", 12, 0, 0, 0},
    {"ProgressBarTextures", 12, 23, 363, 15},
    // Page two.
    {"PanelMesh", 0, 4, 388, 357},
    {"LabelMesh", 12, 12, 0, 0},
    {"BevelMesh", 48, 19, 328, 17},
    {"LabelDescriptionMesh1", 12, 33, 0, 0},
    {"LabelDescriptionMesh2", 12, 48, 0, 0},
    {"LabelCaptionExportClass", 12, 88, 0, 0},
    {"EditExportClass", 74, 85, 121, 21},
    {"LabelCaptionExportPackage", 12, 116, 0, 0},
    {"EditExportPackage", 74, 113, 121, 21},
    {"CheckBoxExportCollision", 214, 87, 145, 17},
    {"RadioButtonExportModel", 12, 156, 364, 17},
    {"LabelDescriptionModel1", 30, 178, 0, 0},
    {"LabelDescriptionModel2", 30, 193, 0, 0},
    {"LabelDescriptionModel3", 30, 208, 0, 0},
    {"RadioButtonExportDecoration", 12, 241, 364, 17},
    {"LabelDescriptionDecoration1", 30, 263, 0, 0},
    {"LabelDescriptionDecoration2", 30, 278, 0, 0},
    {"ButtonPreview", 295, 318, 81, 25},
    // Page three.
    {"LabelDone", 12, 16, 0, 0},
    {"PanelDoneModel", 0, 32, 388, 57},
    {"PanelDoneDecoration", 0, 32, 388, 57},
    {"LabelFiles", 12, 111, 0, 0},
    {"BevelFiles", 91, 118, 285, 17},
    {"LabelDescriptionFiles1", 12, 132, 0, 0},
    {"LabelDescriptionFiles2", 12, 147, 0, 0},
    {"LabelCaptionFileModel", 36, 180, 0, 0},
    {"EditFileModel1", 104, 180, 263, 15},
    {"EditFileModel2", 104, 195, 263, 15},
    {"LabelCaptionFileCode", 36, 218, 0, 0},
    {"EditFileCode", 104, 218, 263, 15},
    {"LabelCaptionFilePackage", 36, 241, 0, 0},
    {"EditFilePackage", 104, 241, 263, 15},
    {"LabelDescriptionPackage1", 12, 274, 0, 0},
    {"LabelDescriptionPackage2", 12, 289, 0, 0},
    {"LabelCredit1_NoLoc", 12, 340, 364, 13},
    {"LabelCredit2_NoLoc", 12, 355, 364, 13},
    {"PanelDoneFocus", 0, 0, 0, 0},
    // The buttons below the pages.
    {"ButtonBack", 147, 406, 81, 25},
    {"ButtonNext", 233, 406, 81, 25},
    {"ButtonCancel", 319, 406, 81, 25},
};

// The three lines of the two "done" panels, placed inside them.
constexpr int KPanelLineTops[] = {0, 15, 30};
constexpr int KPanelLineLeft = 12;

void PlaceControls(QWidget* Form) {
    for (const TPlace& Place : KPlaces) {
        auto* Control = Form->findChild<QWidget*>(QLatin1String(Place.Name));
        if (!Control)
            continue;
        if (Place.Width == 0) {
            Control->move(Place.Left, Place.Top);
            Control->adjustSize();
        } else {
            Control->setGeometry(Place.Left, Place.Top, Place.Width, Place.Height);
        }
    }
}

QFrame* MakePanel(QWidget* Parent, const char* Name) {
    auto* Panel = new QFrame(Parent);
    Panel->setObjectName(QLatin1String(Name));
    Panel->setFrameShape(QFrame::NoFrame);
    return Panel;
}

TLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Caption, bool Bold = false) {
    auto* Label = new TLabel(Parent);
    Label->setObjectName(QLatin1String(Name));
    if (Bold) {
        QFont Font = Label->font();
        Font.setBold(true);
        Label->setFont(Font);
    }
    Label->SetCaption(QString::fromUtf8(Caption));
    return Label;
}

TBevel* MakeBevel(QWidget* Parent, const char* Name) {
    auto* Bevel = new TBevel(Parent);
    Bevel->setObjectName(QLatin1String(Name));
    return Bevel;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Name) {
    auto* Edit = new QLineEdit(Parent);
    Edit->setObjectName(QLatin1String(Name));
    return Edit;
}

// A read-only, borderless edit in the window's colour: selectable text on page three.
QLineEdit* MakeFileEdit(QWidget* Parent, const char* Name, const char* Text) {
    auto* Edit = MakeEdit(Parent, Name);
    Edit->setReadOnly(true);
    Edit->setFrame(false);
    Edit->setTextMargins(0, 0, 0, 0);
    Edit->setFocusPolicy(Qt::ClickFocus);
    QPalette Palette = Edit->palette();
    Palette.setColor(QPalette::Base, Palette.color(QPalette::Window));
    Edit->setPalette(Palette);
    Edit->setText(QString::fromUtf8(Text));
    return Edit;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption) {
    auto* Button = new QPushButton(QString::fromUtf8(Caption), Parent);
    Button->setObjectName(QLatin1String(Name));
    return Button;
}

QRadioButton* MakeRadio(QWidget* Parent, const char* Name, const char* Caption) {
    auto* Radio = new QRadioButton(QString::fromUtf8(Caption), Parent);
    Radio->setObjectName(QLatin1String(Name));
    QFont Font = Radio->font();
    Font.setBold(true);
    Radio->setFont(Font);
    return Radio;
}

QFileDialog* MakeOpenDialog(QWidget* Parent, const char* Name, const char* Title,
                            const char* Filter, const char* Extension) {
    auto* Dialog = new QFileDialog(Parent);
    Dialog->setObjectName(QLatin1String(Name));
    Dialog->setWindowTitle(QString::fromUtf8(Title));
    Dialog->setNameFilters(FilterToNameFilters(QString::fromUtf8(Filter)));
    Dialog->setDefaultSuffix(QLatin1String(Extension));
    Dialog->setFileMode(QFileDialog::ExistingFile);
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    Dialog->setSizeGripEnabled(true);
    return Dialog;
}

} // namespace

TFormMain::TFormMain(TFormMainContext Context)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      FContext(std::move(Context)) {
    setObjectName(QLatin1String(KFormName));
    setWindowTitle(QStringLiteral("Polyforge"));
    setFont(WindowFont(KFontHeight));
    setFixedSize(KClientWidth, KClientHeight);
    CreateControls();

    InitializeLayout();
    FindUnrealDirectory();
    FOptions = ReadOptions(FContext.UserSettings);
    CheckBoxExportCollision->setChecked(FOptions.Collision);
    if (SameText(FOptions.Kind, "Model"))
        RadioButtonExportModel->setChecked(true);

    if (!FUnrealDirectory.empty()) {
        FUnrealDirectory = WithTrailingSeparator(PathFromUtf8(FUnrealDirectory));
        const fs::path Game = PathFromUtf8(FUnrealDirectory);
        OpenDialogPrefab->setDirectory(FromPath(ResolveGamePath(Game, "Maps")));
        OpenDialogTexture->setDirectory(FromPath(ResolveGamePath(Game, "Textures")));
        FPackagePaths = ReadPackagePaths(Game);
    }
    FMesh = std::make_unique<TMesh>();
    if (!FUnrealDirectory.empty() && IsDeusExDirectory(PathFromUtf8(FUnrealDirectory)))
        FMesh->Format = mfDeusEx;
    RegisterKnownClasses();
    FCheckBitmap = MakeMenuCheckMark(PopupMenuTextures);
    PopupMenuTextures->CheckBitmap = FCheckBitmap;
    FNoThumbnail = BitmapToPixmap(CreateNoThumbnail());

    SetPageIndex(0);
}

TFormMain::~TFormMain() {
    // A search still running is stopped and waited for; its end then finds no window.
    StopTextureSearch(true);
    SaveOptions(FOptions, FContext.UserSettings, CheckBoxExportCollision->isChecked(),
                RadioButtonExportModel->isChecked(), EditExportPackage->text().toStdString(),
                EditExportClass->text().toStdString());
}

void TFormMain::CreateControls() {
    // Created in the order of the window's component list: the language file pass walks it
    // from the last to the first.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    TabSheetPrefab = new TTabSheet(PageControl, QStringLiteral("Step One"));
    TabSheetPrefab->setObjectName(QStringLiteral("TabSheetPrefab"));
    TabSheetPrefab->OnShow = [this] { TabSheetPrefabShow(); };
    LabelWelcome = MakeLabel(TabSheetPrefab, "LabelWelcome", "Welcome to Polyforge!", true);
    LabelDescriptionWelcome1 = MakeLabel(
        TabSheetPrefab, "LabelDescriptionWelcome1",
        "This tool makes it easy to convert UnrealEd prefabs to meshes. Start by");
    LabelDescriptionWelcome2 = MakeLabel(TabSheetPrefab, "LabelDescriptionWelcome2",
                                         "specifying the UnrealEd prefab you want to convert.");
    PanelPrefab = MakePanel(TabSheetPrefab, "PanelPrefab");
    LabelPrefab = MakeLabel(PanelPrefab, "LabelPrefab", "Prefab", true);
    BevelPrefab = MakeBevel(PanelPrefab, "BevelPrefab");
    LabelDescriptionPrefab = MakeLabel(
        PanelPrefab, "LabelDescriptionPrefab",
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
    LabelStatusPrefab =
        MakeLabel(PanelPrefab, "LabelStatusPrefab", "Invalid prefab file.", true);
    LabelStatusPrefab->hide();

    PanelTextures = MakePanel(TabSheetPrefab, "PanelTextures");
    PanelTextures->hide();
    LabelTextures = MakeLabel(PanelTextures, "LabelTextures", "Textures", true);
    BevelTextures = MakeBevel(PanelTextures, "BevelTextures");
    LabelDescriptionTextures =
        MakeLabel(PanelTextures, "LabelDescriptionTextures",
                  "Check the following texture/package mappings. Modify them if necessary.");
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

    TabSheetMesh = new TTabSheet(PageControl, QStringLiteral("Step Two"));
    TabSheetMesh->setObjectName(QStringLiteral("TabSheetMesh"));
    PanelMesh = MakePanel(TabSheetMesh, "PanelMesh");
    LabelMesh = MakeLabel(PanelMesh, "LabelMesh", "Mesh", true);
    BevelMesh = MakeBevel(PanelMesh, "BevelMesh");
    LabelDescriptionMesh1 = MakeLabel(
        PanelMesh, "LabelDescriptionMesh1",
        "You can either just export the prefab as a model for further editing, or you");
    LabelDescriptionMesh2 =
        MakeLabel(PanelMesh, "LabelDescriptionMesh2",
                  "can let Polyforge create a ready-to-use decoration for you.");
    LabelCaptionExportClass = MakeLabel(PanelMesh, "LabelCaptionExportClass", "Class:");
    EditExportClass = MakeEdit(PanelMesh, "EditExportClass");
    LabelCaptionExportPackage = MakeLabel(PanelMesh, "LabelCaptionExportPackage", "Package:");
    EditExportPackage = MakeEdit(PanelMesh, "EditExportPackage");
    connect(EditExportClass, &QLineEdit::textChanged, this,
            [this] { EditExportChange(EditExportClass); });
    connect(EditExportPackage, &QLineEdit::textChanged, this,
            [this] { EditExportChange(EditExportPackage); });
    CheckBoxExportCollision = new QCheckBox(QStringLiteral("Generate collision hull"), PanelMesh);
    CheckBoxExportCollision->setObjectName(QStringLiteral("CheckBoxExportCollision"));
    CheckBoxExportCollision->setChecked(true);
    RadioButtonExportModel =
        MakeRadio(PanelMesh, "RadioButtonExportModel", "Export the prefab as a model");
    LabelDescriptionModel1 =
        MakeLabel(PanelMesh, "LabelDescriptionModel1",
                  "If you select this option, Polyforge will just place the model and");
    LabelDescriptionModel2 =
        MakeLabel(PanelMesh, "LabelDescriptionModel2",
                  "UnrealScript source files in a subdirectory named '%s'");
    LabelDescriptionModel3 = MakeLabel(PanelMesh, "LabelDescriptionModel3",
                                       "under your Unreal Tournament directory.");
    RadioButtonExportDecoration = MakeRadio(PanelMesh, "RadioButtonExportDecoration",
                                            "Create a ready-to-use decoration");
    RadioButtonExportDecoration->setChecked(true);
    LabelDescriptionDecoration1 =
        MakeLabel(PanelMesh, "LabelDescriptionDecoration1",
                  "With this option, Polyforge will automatically create %s.u");
    LabelDescriptionDecoration2 =
        MakeLabel(PanelMesh, "LabelDescriptionDecoration2",
                  "containing the converted prefab as a ready-to-use decoration.");
    ButtonPreview = MakeButton(PanelMesh, "ButtonPreview", "Preview...");
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });

    TabSheetDone = new TTabSheet(PageControl, QStringLiteral("It's Done!"));
    TabSheetDone->setObjectName(QStringLiteral("TabSheetDone"));
    LabelDone = MakeLabel(TabSheetDone, "LabelDone", "Congrats!", true);
    PanelDoneModel = MakePanel(TabSheetDone, "PanelDoneModel");
    LabelDoneModel1 = MakeLabel(
        PanelDoneModel, "LabelDoneModel1",
        "Your prefab has been successfully converted to an Unreal mesh. You can");
    LabelDoneModel2 = MakeLabel(
        PanelDoneModel, "LabelDoneModel2",
        "now modify and animate it using a modeling application of your choice, or");
    LabelDoneModel3 = MakeLabel(
        PanelDoneModel, "LabelDoneModel3",
        "you can add UnrealScript code to its class to give it in-game functionality.");
    PanelDoneDecoration = MakePanel(TabSheetDone, "PanelDoneDecoration");
    LabelDoneDecoration1 =
        MakeLabel(PanelDoneDecoration, "LabelDoneDecoration1",
                  "Your prefab has been successfully converted to a ready-to-use Unreal");
    LabelDoneDecoration2 = MakeLabel(
        PanelDoneDecoration, "LabelDoneDecoration2",
        "decoration. Simply load the package in the Actor browser; you'll find the");
    LabelDoneDecoration3 = MakeLabel(PanelDoneDecoration, "LabelDoneDecoration3",
                                     "converted prefab in the 'Decoration' subtree.");
    LabelFiles = MakeLabel(TabSheetDone, "LabelFiles", "Created Files", true);
    BevelFiles = MakeBevel(TabSheetDone, "BevelFiles");
    LabelDescriptionFiles1 = MakeLabel(
        TabSheetDone, "LabelDescriptionFiles1",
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
    LabelCaptionFilePackage =
        MakeLabel(TabSheetDone, "LabelCaptionFilePackage", "Package:", true);
    EditFilePackage = MakeFileEdit(TabSheetDone, "EditFilePackage", "System\\MyPrefab.u");
    LabelDescriptionPackage1 =
        MakeLabel(TabSheetDone, "LabelDescriptionPackage1",
                  "You only have to bundle %s.u with your map release; or check");
    LabelDescriptionPackage2 = MakeLabel(
        TabSheetDone, "LabelDescriptionPackage2",
        "the documentation for how to embed the decorations into your map file.");
    LabelCredit1_NoLoc = new TLabel(TabSheetDone, false);
    LabelCredit1_NoLoc->setObjectName(QStringLiteral("LabelCredit1_NoLoc"));
    LabelCredit1_NoLoc->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelCredit2_NoLoc = new TLabel(TabSheetDone, false);
    LabelCredit2_NoLoc->setObjectName(QStringLiteral("LabelCredit2_NoLoc"));
    LabelCredit2_NoLoc->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelEmail_NoLoc = new TLabel(TabSheetDone);
    LabelEmail_NoLoc->setObjectName(QStringLiteral("LabelEmail_NoLoc"));
    LabelEmail_NoLoc->setCursor(Qt::PointingHandCursor);
    LabelEmail_NoLoc->setMouseTracking(true);
    LabelEmail_NoLoc->setAutoFillBackground(true);
    LabelEmail_NoLoc->installEventFilter(this);
    PanelDoneFocus = MakePanel(TabSheetDone, "PanelDoneFocus");
    PanelDoneFocus->setFocusPolicy(Qt::StrongFocus);

    ButtonBack = MakeButton(this, "ButtonBack", "\u2039\u2039 Back");
    ButtonBack->hide();
    connect(ButtonBack, &QPushButton::clicked, this, [this] { ButtonBackClick(); });
    ButtonNext = MakeButton(this, "ButtonNext", "Next \u203A\u203A");
    ButtonNext->setEnabled(false);
    connect(ButtonNext, &QPushButton::clicked, this, [this] { ButtonNextClick(); });
    ButtonCancel = MakeButton(this, "ButtonCancel", "Cancel");
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // The cancel button is also pressed by Escape.
    auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, ButtonCancel, &QPushButton::click);

    FImageListPackage = new TImageList(this, KStatusImageSize, KStatusImageSize);
    FImageListPackage->setObjectName(QStringLiteral("ImageListPackage"));
    FImageListPackage->Add(MakeCrossImage(KStatusImageSize));
    FImageListPackage->Add(MakeCheckImage(KStatusImageSize));
    FImageListPackage->Add(MakeCheckImage(KStatusImageSize));
    OpenDialogPrefab = MakeOpenDialog(this, "OpenDialogPrefab", "Select Prefab",
                                      "Prefabs|*.t3d|All Files|*.*", "t3d");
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
    OpenDialogTexture = MakeOpenDialog(this, "OpenDialogTexture", "Select Texture Package",
                                       "Packages|*.u;*.utx;*.unr|All Files|*.*", "utx");
    TimerEmail = new QTimer(this);
    TimerEmail->setObjectName(QStringLiteral("TimerEmail"));
    TimerEmail->setInterval(100);
    connect(TimerEmail, &QTimer::timeout, this, [this] { TimerEmailTimer(); });

    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    FComponents = FormComponents(this);
    PlaceControls(this);
    // The two "done" panels hold three lines each.
    for (QFrame* Panel : {PanelDoneModel, PanelDoneDecoration}) {
        const auto Lines = Panel->findChildren<TLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype I = 0; I < Lines.size() && I < 3; ++I)
            Lines[I]->move(KPanelLineLeft, KPanelLineTops[I]);
    }
}

void TFormMain::InitializeLayout() {
    LocalizeForm(this, FContext.ProgramFile, FComponents);
    AlignBevel(LabelPrefab, BevelPrefab);
    AlignBevel(LabelTextures, BevelTextures);
    AlignBevel(LabelMesh, BevelMesh);
    AlignBevel(LabelFiles, BevelFiles);
    InitializeHeader();
    InitializeCredits();
}

void TFormMain::AlignBevel(TLabel* Label, TBevel* Bevel) {
    const int Right = Bevel->geometry().right();
    const int Left = Label->geometry().left() + Label->width() + 6;
    Bevel->setGeometry(Left, Bevel->y(), Right - Left + 1, Bevel->height());
}

void TFormMain::InitializeHeader() {
    static constexpr const char* KSections[] = {"HeaderControlTextures(Texture)",
                                                "HeaderControlTextures(Package)",
                                                "HeaderControlTextures(Status)"};
    for (int Section = 0; Section < 3; ++Section) {
        const QString Current = FHeaderModel->headerData(Section, Qt::Horizontal).toString();
        FHeaderModel->setHeaderData(Section, Qt::Horizontal,
                                    LocalizeText(this, KSections[Section], Current));
    }
    // The status column fits the longest status text of a language file, within a third.
    const QRect Inner = PanelTexturesTable->contentsRect();
    const int HeaderWidth = Inner.width();
    HeaderControlTextures->setGeometry(Inner.left(), Inner.top(), HeaderWidth, KGridRowHeight);
    StringGridTextures->setGeometry(Inner.left(), Inner.top() + KGridRowHeight, HeaderWidth,
                                    Inner.height() - KGridRowHeight);
    constexpr int KStatusDesignWidth = 70;
    const int V = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGridTextures);
    const QFontMetrics Metrics(font());
    int W = KStatusDesignWidth - V - 12;
    for (const char* Key :
         {"LabelStatusTexture(Found)", "LabelStatusTexture(Missing)", "LabelStatusTexture(Multiple)"})
        W = std::max(W, Metrics.horizontalAdvance(LocalizeText(this, Key, QString())));
    const int D = std::min(HeaderWidth / 3, W + V + 12);
    const int Side = (HeaderWidth - D) / 2;
    HeaderControlTextures->resizeSection(0, Side);
    HeaderControlTextures->resizeSection(1, Side);
    HeaderControlTextures->resizeSection(2, HeaderWidth - 2 * Side);
    StringGridTexturesResize();
}

void TFormMain::StringGridTexturesResize() {
    int Sum = 0;
    const int Last = StringGridTextures->columnCount() - 1;
    for (int Column = 0; Column < Last; ++Column) {
        const int Width = HeaderControlTextures->sectionSize(Column);
        StringGridTextures->setColumnWidth(Column, Width);
        Sum += Width;
    }
    StringGridTextures->setColumnWidth(Last, StringGridTextures->viewport()->width() - Sum);
}

void TFormMain::InitializeCredits() {
    const TCredits& Credits = FContext.Credits;
    QString Line1 = QString::fromStdString(Credits.Line1);
    const QString Email = QString::fromStdString(Credits.Email);
    if (!Email.isEmpty() && !Line1.contains(Email))
        Line1 = Line1.isEmpty() ? Email : Line1 + QLatin1Char(' ') + Email;
    LabelCredit1_NoLoc->SetCaption(Line1);
    LabelCredit2_NoLoc->SetCaption(QString::fromStdString(Credits.Line2));
    LabelEmail_NoLoc->SetCaption(Email);
    LabelEmail_NoLoc->setVisible(!Email.isEmpty());
    if (Email.isEmpty())
        return;
    // The address label lies exactly over the address in the centred first line.
    const QFontMetrics Metrics(LabelCredit1_NoLoc->font());
    const QRect Line = LabelCredit1_NoLoc->geometry();
    const int Start = Line.left() + (Line.width() - Metrics.horizontalAdvance(Line1)) / 2;
    const int Offset = Metrics.horizontalAdvance(Line1.left(Line1.indexOf(Email)));
    LabelEmail_NoLoc->move(Start + Offset, Line.top());
    SetEmailHover(false);
}

void TFormMain::FindUnrealDirectory() {
    const TGameFolderSetting& Stored = FContext.GameFolder;
    if (!FContext.CommandLineGame.empty() && !IsUnrealDirectory(FContext.CommandLineGame))
        FContext.Desktop.ShowError(this, Text("MessageErrorDirectoryUnreal"));
    fs::path Found =
        FindUnrealDirectoryCandidate(FContext.CommandLineGame, FContext.ProgramFile, Stored);
    while (Found.empty()) {
        const auto Pick = FContext.Desktop.BrowseForFolder(this, Text("LabelBrowseDirectoryUnreal"));
        if (!Pick)
            break;
        const fs::path Folder = ToPath(*Pick);
        if (IsUnrealDirectory(Folder)) {
            Found = Folder;
            StoreUnrealDirectory(Stored, Folder);
            break;
        }
        FContext.Desktop.ShowError(this, Text("MessageErrorDirectoryUnreal"));
    }
    FUnrealDirectory = Found.string();
}

QString TFormMain::Text(const char* Key) const {
    return LocalizeText(this, Key, QString::fromUtf8(FormMainDefault(Key)));
}

void TFormMain::SetPageIndex(int Index) {
    {
        // Setting the page by code runs the change handler once, here, as a click would.
        const QSignalBlocker Blocker(PageControl);
        // A hidden tab cannot become the current one.
        PageControl->setTabVisible(Index, true);
        PageControl->setCurrentIndex(Index);
    }
    PageControlChange();
}

int TFormMain::PageIndex() const {
    return PageControl->currentIndex();
}

void TFormMain::PageControlChange() {
    const int Active = PageControl->currentIndex();
    const int Last = PageControl->count() - 1;
    for (int Page = 0; Page <= Last; ++Page)
        PageControl->setTabVisible(Page, Page <= Active);
    ButtonBack->setVisible(Active > 0);
    ButtonNext->setEnabled(Active != Last);
    ButtonCancel->setText(Active == Last ? Text("ButtonClose") : Text("ButtonCancel"));
    if (Active == 0) {
        ButtonNext->setEnabled(PanelTextures->isVisibleTo(TabSheetPrefab) &&
                               PanelTexturesTable->isVisibleTo(PanelTextures) &&
                               !LabelStatusTextures->isVisibleTo(PanelTextures));
        if (isVisible())
            EditPrefab->setFocus();
    } else if (Active == 1) {
        EditExportChange(this);
        if (isVisible())
            EditExportClass->setFocus();
    } else if (isVisible()) {
        PanelDoneFocus->setFocus();
    }
    setAcceptDrops(Active == 0);
}

void TFormMain::ButtonBackClick() {
    SetPageIndex(PageControl->currentIndex() - 1);
}

void TFormMain::ButtonCancelClick() {
    close();
}

void TFormMain::EditExportChange(QObject* Sender) {
    const std::string Package = EditExportPackage->text().toStdString();
    const bool Valid =
        IsIdentifierName(EditExportClass->text().toStdString()) && IsIdentifierName(Package);
    ButtonNext->setEnabled(Valid);
    if (!Valid || Sender != EditExportPackage)
        return;
    const QString Name = EditExportPackage->text();
    LabelDescriptionModel2->SetCaption(Text("LabelDescriptionModel2").replace("%s", Name));
    LabelDescriptionDecoration1->SetCaption(
        Text("LabelDescriptionDecoration1").replace("%s", Name));
}

void TFormMain::TabSheetPrefabShow() {
    EditPrefab->setFocus();
}

void TFormMain::SetEmailHover(bool Hover) {
    FEmailHover = Hover;
    QFont Font = LabelEmail_NoLoc->font();
    Font.setUnderline(Hover);
    LabelEmail_NoLoc->setFont(Font);
    QPalette Palette = LabelEmail_NoLoc->palette();
    Palette.setColor(QPalette::WindowText,
                     Hover ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
    LabelEmail_NoLoc->setPalette(Palette);
}

void TFormMain::LabelEmail_NoLocMouseMove(const QPoint& Position) {
    if (!LabelEmail_NoLoc->rect().contains(Position))
        return;
    if (!FEmailHover)
        SetEmailHover(true);
    TimerEmail->start();
}

void TFormMain::TimerEmailTimer() {
    const QPoint Position = LabelEmail_NoLoc->mapFromGlobal(FContext.Desktop.CursorPosition());
    if (LabelEmail_NoLoc->rect().contains(Position))
        return;
    SetEmailHover(false);
    TimerEmail->stop();
}

void TFormMain::LabelEmail_NoLocMouseUp(const QPoint& Position) {
    if (LabelEmail_NoLoc->rect().contains(Position))
        FContext.Desktop.OpenUrl(QUrl(QStringLiteral("mailto:") + LabelEmail_NoLoc->text()));
}

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == EditPrefab) {
        if (Event->type() == QEvent::KeyPress && EditPrefabKeyDown(static_cast<QKeyEvent*>(Event)))
            return true;
        // Leaving the edit for another control; a message box or menu taking the focus away
        // for a moment is no exit.
        if (Event->type() == QEvent::FocusOut) {
            const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
            if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason)
                EditPrefabExit();
        }
    } else if (Watched == LabelEmail_NoLoc) {
        if (Event->type() == QEvent::MouseMove)
            LabelEmail_NoLocMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
        else if (Event->type() == QEvent::MouseButtonRelease)
            LabelEmail_NoLocMouseUp(static_cast<QMouseEvent*>(Event)->position().toPoint());
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFormMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (Event->spontaneous() || FShown) {
        StringGridTexturesResize();
        return;
    }
    FShown = true;
    FormShow();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* Event) {
    if (PageControl->currentIndex() == 0 && Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TFormMain::dropEvent(QDropEvent* Event) {
    if (PageControl->currentIndex() != 0 || !Event->mimeData()->hasUrls()) {
        Event->ignore();
        return;
    }
    const QList<QUrl> Urls = Event->mimeData()->urls();
    if (Urls.isEmpty() || !Urls.first().isLocalFile()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    DropFile(Urls.first().toLocalFile());
}

} // namespace polyforge

#pragma once
// The wizard's main window: three pages (the prefab and its textures, the class and package
// names with the kind of export, the files made), the settings it keeps and the game folder
// it works in. Its parts live in FormMain*.cpp, one file per page or concern.

#include "app/Settings.h"
#include "app/TextureSearch.h"
#include "mesh/Mesh.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <QPixmap>
#include <QWidget>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QCheckBox;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QFileDialog;
class QFrame;
class QHeaderView;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QToolButton;

namespace polyforge {

class TBevel;
class TDesktop;
class TFormCompile;
class TFormPreview;
class TImageList;
class TLabel;
class TPackageMenu;
class TTabSheet;
class TTextureGrid;

// The author credits of page three; the e-mail label is hidden without an address.
struct TCredits {
    std::string Line1;
    std::string Line2;
    std::string Email;
};

// The credits this build was configured with.
TCredits BuildCredits();

// What the window needs from its surroundings.
struct TFormMainContext {
    TSettingsStore& UserSettings;
    TGameFolderSetting GameFolder;
    TDesktop& Desktop;
    std::filesystem::path ProgramFile;     // language files and the game folder are found from it
    std::filesystem::path CommandLineGame; // --game, tried first; empty when not given
    TCredits Credits = BuildCredits();
    // How the texture search gets its thread and how it runs there; empty for the usual
    // ones. Tests put failures in here.
    std::function<std::thread(std::function<void()> Work)> StartSearchThread = {};
    std::function<void(TTextureSearch& Search)> RunTextureSearch = {};
};

class TFormMain : public QWidget {
    Q_OBJECT

public:
    explicit TFormMain(TFormMainContext Context);
    // Saves the options, also when no game folder was chosen.
    ~TFormMain() override;

    // False when the user named no game folder: the window is then never shown.
    bool HasGameFolder() const { return !FUnrealDirectory.empty(); }
    // The game folder, with a trailing separator.
    const std::filesystem::path& UnrealDirectory() const { return FUnrealDirectory; }
    const std::vector<std::string>& PackagePaths() const { return FPackagePaths; }
    const TOptions& Options() const { return FOptions; }
    TMesh& Mesh() { return *FMesh; }
    // The window's components in creation order, as the language file pass walks them.
    const std::vector<QObject*>& Components() const { return FComponents; }
    // The prefab named on the command line, loaded when the window is shown.
    QString CommandLinePrefab;
    // The compile window; one of the main window's own is made when none is given.
    TFormCompile* FormCompile = nullptr;

    // Event handlers are public so that tests can run them as the toolkit would.

    // ---- The pages and the buttons below them (FormMain.cpp).
    void SetPageIndex(int Index);
    int PageIndex() const;
    void PageControlChange();
    void ButtonBackClick();
    void ButtonCancelClick();
    // Runs the step of the active page.
    void ButtonNextClick();

    QTabWidget* PageControl = nullptr;
    QPushButton* ButtonBack = nullptr;
    QPushButton* ButtonNext = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // ---- Page one, the prefab (FormMainPrefab.cpp): the five ways in.
    void FormShow();
    void TabSheetPrefabShow();
    void EditPrefabChange();
    void EditPrefabExit();
    bool EditPrefabKeyDown(QKeyEvent* Event);
    void SpeedButtonEnterPrefabClick();
    void ButtonBrowsePrefabClick();
    // A file dropped onto the window (the first of a drop); ignored unless it exists.
    void DropFile(const QString& File);
    void ClearPrefab();
    void OpenPrefab(const QString& Path);

    TTabSheet* TabSheetPrefab = nullptr;
    TLabel* LabelWelcome = nullptr;
    TLabel* LabelDescriptionWelcome1 = nullptr;
    TLabel* LabelDescriptionWelcome2 = nullptr;
    QFrame* PanelPrefab = nullptr;
    TLabel* LabelPrefab = nullptr;
    TBevel* BevelPrefab = nullptr;
    TLabel* LabelDescriptionPrefab = nullptr;
    QLineEdit* EditPrefab = nullptr;
    QFrame* PanelEnterPrefab = nullptr;
    QToolButton* SpeedButtonEnterPrefab = nullptr;
    QToolButton* ButtonBrowsePrefab = nullptr;
    TLabel* LabelStatusPrefab = nullptr;
    QFileDialog* OpenDialogPrefab = nullptr;

    // ---- Page one, the textures: the search (FormMainSearch.cpp), the table and its
    // package menu (FormMainTable.cpp).
    void StartTextureSearch();
    // True while a texture search runs or its end has not reached the window yet.
    bool Searching() const { return FSearchRun != nullptr; }
    // Waits until the running search has ended and its end has been handled.
    void WaitForTextureSearch();
    const std::vector<TSkinPackages>& SkinPackages() const { return FSkinPackages; }
    void UpdateTextureStatus();
    void StringGridTexturesResize();
    void StringGridTexturesDrawCell(QPainter& Canvas, const QRect& Cell, int Row, int Column,
                                    bool Focused);
    bool StringGridTexturesSelectCell(int Row, int Column) const;
    bool StringGridTexturesKeyDown(QKeyEvent* Event);
    void StringGridTexturesMouseDown(QMouseEvent* Event);
    void StringGridTexturesMouseUp(QMouseEvent* Event);
    void ShowPackageMenu();
    void BuildPackageMenu(TSkinPackages& Entry);
    void PopupMenuTexturesClick(QAction* Item);
    void MenuItemTexturesBrowseClick();
    TImageList& ImageListPackage() { return *FImageListPackage; }

    QFrame* PanelTextures = nullptr;
    TLabel* LabelTextures = nullptr;
    TBevel* BevelTextures = nullptr;
    TLabel* LabelDescriptionTextures = nullptr;
    QFrame* PanelTexturesTable = nullptr;
    QHeaderView* HeaderControlTextures = nullptr;
    TTextureGrid* StringGridTextures = nullptr;
    TLabel* LabelStatusTextures = nullptr;
    QFrame* PanelTexturesProgress = nullptr;
    TLabel* LabelDescriptionTextureProgress = nullptr;
    QProgressBar* ProgressBarTextures = nullptr;
    TImageList* FImageListPackage = nullptr;
    TPackageMenu* PopupMenuTextures = nullptr;
    QAction* MenuItemTexturesSeparator = nullptr;
    QAction* MenuItemTexturesBrowse = nullptr;
    QFileDialog* OpenDialogTexture = nullptr;

    // ---- Page two, the mesh (FormMainExport.cpp): its names, the kind of export, the
    // preview.
    void EditExportChange(QObject* Sender);
    void ButtonPreviewClick();
    // Lets the user pick the game's compiler; the choice is kept.
    void ButtonCompilerClick();
    // The conversion's warnings of the last Next on page one.
    const std::vector<TMeshWarning>& Warnings() const { return FWarnings; }
    // The preview window, once Preview was pressed.
    TFormPreview* FormPreview() const { return FFormPreview.get(); }

    TTabSheet* TabSheetMesh = nullptr;
    QFrame* PanelMesh = nullptr;
    TLabel* LabelMesh = nullptr;
    TBevel* BevelMesh = nullptr;
    TLabel* LabelDescriptionMesh1 = nullptr;
    TLabel* LabelDescriptionMesh2 = nullptr;
    TLabel* LabelCaptionExportClass = nullptr;
    QLineEdit* EditExportClass = nullptr;
    TLabel* LabelCaptionExportPackage = nullptr;
    QLineEdit* EditExportPackage = nullptr;
    QCheckBox* CheckBoxExportCollision = nullptr;
    QRadioButton* RadioButtonExportModel = nullptr;
    TLabel* LabelDescriptionModel1 = nullptr;
    TLabel* LabelDescriptionModel2 = nullptr;
    TLabel* LabelDescriptionModel3 = nullptr;
    QRadioButton* RadioButtonExportDecoration = nullptr;
    QPushButton* ButtonPreview = nullptr;
    TLabel* LabelDescriptionDecoration1 = nullptr;
    TLabel* LabelDescriptionDecoration2 = nullptr;
    // What is wrong with the class or package name; hidden while both are good.
    TLabel* LabelHintExport = nullptr;
    // Shown with the decoration choice.
    QPushButton* ButtonCompiler = nullptr;
    QFileDialog* OpenDialogCompiler = nullptr;
    // The conversion's warnings, one a line; hidden when there are none.
    QPlainTextEdit* MemoWarnings = nullptr;

    // ---- Page three, the files made (FormMainExport.cpp) and the credits with the e-mail
    // link (FormMainCredits.cpp).
    void LabelEmail_NoLocMouseMove(const QPoint& Position);
    void LabelEmail_NoLocMouseUp(const QPoint& Position);
    void TimerEmailTimer();
    // The line that points to the guide opens it, when the guide lies beside the program.
    void LabelGuideMouseUp(const QPoint& Position);

    TTabSheet* TabSheetDone = nullptr;
    TLabel* LabelDone = nullptr;
    QFrame* PanelDoneModel = nullptr;
    TLabel* LabelDoneModel1 = nullptr;
    TLabel* LabelDoneModel2 = nullptr;
    TLabel* LabelDoneModel3 = nullptr;
    QFrame* PanelDoneDecoration = nullptr;
    TLabel* LabelDoneDecoration1 = nullptr;
    TLabel* LabelDoneDecoration2 = nullptr;
    TLabel* LabelDoneDecoration3 = nullptr;
    TLabel* LabelFiles = nullptr;
    TBevel* BevelFiles = nullptr;
    TLabel* LabelDescriptionFiles1 = nullptr;
    TLabel* LabelDescriptionFiles2 = nullptr;
    TLabel* LabelCaptionFileModel = nullptr;
    QLineEdit* EditFileModel1 = nullptr;
    QLineEdit* EditFileModel2 = nullptr;
    TLabel* LabelCaptionFileCode = nullptr;
    QLineEdit* EditFileCode = nullptr;
    TLabel* LabelCaptionFilePackage = nullptr;
    QLineEdit* EditFilePackage = nullptr;
    TLabel* LabelDescriptionPackage1 = nullptr;
    TLabel* LabelDescriptionPackage2 = nullptr;
    TLabel* LabelCredit1_NoLoc = nullptr;
    TLabel* LabelCredit2_NoLoc = nullptr;
    TLabel* LabelEmail_NoLoc = nullptr;
    QFrame* PanelDoneFocus = nullptr;
    QTimer* TimerEmail = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TSearchRun;

    // The controls, one builder per page (FormMainBuild.cpp), in the order of the window's
    // component list.
    void CreateControls();
    void CreatePagePrefab();
    void CreatePanelPrefab();
    void CreatePanelTextures();
    void CreateTextureTable();
    void CreateTextureGrid();
    void CreatePageMesh();
    void CreateExportKinds();
    void CreatePageMeshHelps();
    void CreatePageDone();
    void CreateFileList();
    void CreateCredits();
    void CreateButtons();
    void CreateComponents();
    void CreatePackageMenu();
    void SetTabOrder();
    void InitializeLayout();
    void AlignBevel(TLabel* Label, TBevel* Bevel);
    void InitializeHeader();
    void LayoutTextureTable();

    // The window made larger than its default size (FormMainResize.cpp).
    void KeepDesignPlaces();
    void FollowWindowSize();

    // The window as a whole (FormMain.cpp).
    void CentreOnScreen();
    void FindUnrealDirectory();
    void ShowNoUnrealDirectory(const QString& Folder);
    void OpenGameFolder();
    QString Text(const char* Key) const;

    // Page one.
    QString ShownPath(const QString& File) const;
    std::filesystem::path GamePath(const QString& Path) const;
    void LaunchSearchRun(TSearchRun& Run);
    void TextureSearchProgress(int Id, int FilesDone, int FilesTotal);
    void TextureSearchDone(int Id);
    void TextureSearchFailed(const std::string& Reason);
    void StopTextureSearch(bool Wait);
    void FillTextureTable();
    // Selects a package for an entry as a choice in the table does.
    bool SelectPackage(TSkinPackages& Entry, const QString& PackageFile);
    TSkinPackages* CurrentEntry();

    // Pages two and three.
    bool NextOnPageOne();
    bool NextOnPageTwo();
    bool CompileDecoration(const std::string& Package);
    QString NameHint() const;
    QString FieldName(const TLabel* Caption) const;
    void ShowWarnings();
    void ShowDonePage();
    void InitializeCredits();
    void InitializeGuideLink();
    void SetEmailHover(bool Hover);

    // A control that follows the window's size, with its place at the default size.
    struct TDesignPlace {
        QWidget* Control;
        unsigned Anchors;
        QRect Geometry;
    };

    TFormMainContext FContext;
    std::vector<QObject*> FComponents;
    std::vector<TDesignPlace> FDesignPlaces;
    bool FShown = false;
    // The game folder and what was read from it.
    std::filesystem::path FUnrealDirectory;
    std::vector<std::string> FPackagePaths;
    TOptions FOptions;
    // Page one.
    std::unique_ptr<TMesh> FMesh;
    std::string FPrefabName;
    std::vector<TSkinPackages> FSkinPackages;
    std::unique_ptr<TSearchRun> FSearchRun;
    int FSearchId = 0;
    QStandardItemModel* FHeaderModel = nullptr;
    int FStatusColumnWidth = 0;
    QPixmap FCheckBitmap;
    QPixmap FNoThumbnail;
    // Page two.
    std::unique_ptr<TFormCompile> FOwnFormCompile;
    std::unique_ptr<TFormPreview> FFormPreview;
    std::vector<TMeshWarning> FWarnings;
    // Page three.
    bool FEmailHover = false;
    std::filesystem::path FGuideFile;
};

} // namespace polyforge

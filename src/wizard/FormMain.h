#pragma once
// The wizard's main window: three pages (the prefab and its textures, the class and package
// names with the kind of export, the files made), the settings it keeps and the game folder
// it works in.

#include "app/Settings.h"
#include "app/TextureSearch.h"
#include "mesh/Mesh.h"

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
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
    std::filesystem::path ProgramFile;   // language files and the game folder are found from it
    std::filesystem::path CommandLineGame; // --game, tried first; empty when not given
    TCredits Credits = BuildCredits();
};

class TFormMain : public QWidget {
    Q_OBJECT

public:
    explicit TFormMain(TFormMainContext Context);
    // Saves the options, also when no game folder was chosen.
    ~TFormMain() override;

    // False when the user named no game folder: the window is then never shown.
    bool HasGameFolder() const { return !FUnrealDirectory.empty(); }

    void SetPageIndex(int Index);
    int PageIndex() const;

    // Event handlers, public so that tests can run them as the toolkit would.
    void PageControlChange();
    void ButtonBackClick();
    void ButtonCancelClick();
    void EditExportChange(QObject* Sender);
    void TabSheetPrefabShow();
    void LabelEmail_NoLocMouseMove(const QPoint& Position);
    void LabelEmail_NoLocMouseUp(const QPoint& Position);
    void TimerEmailTimer();
    void StringGridTexturesResize();

    // Page one: the prefab and its textures.
    void FormShow();
    void EditPrefabChange();
    void EditPrefabExit();
    bool EditPrefabKeyDown(QKeyEvent* Event);
    void SpeedButtonEnterPrefabClick();
    void ButtonBrowsePrefabClick();
    // A file dropped onto the window (the first of a drop); ignored unless it exists.
    void DropFile(const QString& File);
    void ClearPrefab();
    void OpenPrefab(const QString& Path);
    void StartTextureSearch();
    void UpdateTextureStatus();
    void ShowPackageMenu();
    void BuildPackageMenu(TSkinPackages& Entry);
    void StringGridTexturesDrawCell(QPainter& Canvas, const QRect& Cell, int Row, int Column,
                                    bool Focused);
    bool StringGridTexturesSelectCell(int Row, int Column) const;
    bool StringGridTexturesKeyDown(QKeyEvent* Event);
    void StringGridTexturesMouseDown(QMouseEvent* Event);
    void StringGridTexturesMouseUp(QMouseEvent* Event);
    void PopupMenuTexturesClick(QAction* Item);
    void MenuItemTexturesBrowseClick();
    // Runs the step of the active page.
    void ButtonNextClick();
    // Page two: the mesh as it will be written, in the preview window.
    void ButtonPreviewClick();

    // True while a texture search runs or its end has not reached the window yet.
    bool Searching() const { return FThreadFindSkins != nullptr; }
    // Waits until the running search has ended and its end has been handled.
    void WaitForTextureSearch();
    const std::vector<TSkinPackages>& SkinPackages() const { return FSkinPackages; }
    // The compile window; one of the main window's own is made when none is given.
    TFormCompile* FormCompile = nullptr;
    // The preview window, once Preview was pressed.
    TFormPreview* FormPreview() const { return FFormPreview.get(); }

    const std::string& UnrealDirectory() const { return FUnrealDirectory; }
    const std::vector<std::string>& PackagePaths() const { return FPackagePaths; }
    const TOptions& Options() const { return FOptions; }
    TMesh& Mesh() { return *FMesh; }
    TImageList& ImageListPackage() { return *FImageListPackage; }
    // The window's components in creation order, as the language file pass walks them.
    const std::vector<QObject*>& Components() const { return FComponents; }
    // The prefab named on the command line, loaded when the window is shown.
    QString CommandLinePrefab;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void CreateControls();
    void InitializeLayout();
    void AlignBevel(TLabel* Label, TBevel* Bevel);
    void InitializeHeader();
    void InitializeCredits();
    void FindUnrealDirectory();
    void SetEmailHover(bool Hover);
    QString Text(const char* Key) const;
    void TextureSearchProgress(int Id, int FilesDone, int FilesTotal);
    void TextureSearchDone(int Id);
    void StopTextureSearch(bool Wait);
    // Selects a package for an entry as a choice in the table does.
    bool SelectPackage(TSkinPackages& Entry, const QString& PackageFile);
    QString ShownPath(const QString& File) const;
    std::filesystem::path GamePath(const QString& Path) const;
    bool NextOnPageOne();
    bool NextOnPageTwo();
    void ShowDonePage();
    TSkinPackages* CurrentEntry();

    TFormMainContext FContext;
    std::string FUnrealDirectory;
    std::vector<std::string> FPackagePaths;
    TOptions FOptions;
    std::unique_ptr<TMesh> FMesh;
    std::string FPrefabName;
    std::vector<QObject*> FComponents;
    std::vector<TSkinPackages> FSkinPackages;
    struct TSearchRun;
    std::unique_ptr<TSearchRun> FThreadFindSkins;
    int FSearchId = 0;
    QPixmap FCheckBitmap;
    QPixmap FNoThumbnail;
    std::unique_ptr<TFormCompile> FOwnFormCompile;
    std::unique_ptr<TFormPreview> FFormPreview;

public:
    // The controls, named as their objectName.
    QTabWidget* PageControl = nullptr;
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
    QPushButton* ButtonBack = nullptr;
    QPushButton* ButtonNext = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TImageList* FImageListPackage = nullptr;
    QFileDialog* OpenDialogPrefab = nullptr;
    TPackageMenu* PopupMenuTextures = nullptr;
    QAction* MenuItemTexturesSeparator = nullptr;
    QAction* MenuItemTexturesBrowse = nullptr;
    QFileDialog* OpenDialogTexture = nullptr;
    QTimer* TimerEmail = nullptr;

private:
    QStandardItemModel* FHeaderModel = nullptr;
    bool FEmailHover = false;
    bool FShown = false;
};

} // namespace polyforge

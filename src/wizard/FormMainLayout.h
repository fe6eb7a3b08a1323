#pragma once
// Where the main window's controls sit, for the window that places them and the tests that
// check it.

namespace polyforge {

inline constexpr const char* KFormMainName = "FormMain";
inline constexpr int KFormMainWidth = 404;
inline constexpr int KFormMainHeight = 436;

// Left, top, width and height in pixels of a control, relative to its parent. A width of 0
// lets the control size itself to its text.
struct TPlace {
    const char* Name;
    int Left, Top, Width, Height;
};

inline constexpr TPlace KPlaces[] = {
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
    {"LabelHintExport", 12, 139, 0, 0},
    {"RadioButtonExportDecoration", 12, 241, 279, 17},
    {"ButtonCompiler", 295, 237, 81, 25},
    {"LabelDescriptionDecoration1", 30, 263, 0, 0},
    {"LabelDescriptionDecoration2", 30, 278, 0, 0},
    {"MemoWarnings", 12, 296, 277, 47},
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

// How a control follows the window made larger than its default size: by the growth of
// the window in width (X) or height (Y), moved, stretched, or moved by half (centred).
enum TAnchor : unsigned {
    akMoveX = 1,
    akMoveY = 2,
    akGrowX = 4,
    akGrowY = 8,
    akCentreX = 16,
};

struct TAnchorPlace {
    const char* Name;
    unsigned Anchors;
};

// The controls not named here keep their place and size.
inline constexpr TAnchorPlace KAnchors[] = {
    {"PageControl", akGrowX | akGrowY},
    // Page one: the fields get wider, the texture table takes all the new room.
    {"PanelPrefab", akGrowX},
    {"BevelPrefab", akGrowX},
    {"EditPrefab", akGrowX},
    {"PanelEnterPrefab", akMoveX},
    {"ButtonBrowsePrefab", akMoveX},
    {"PanelTextures", akGrowX | akGrowY},
    {"BevelTextures", akGrowX},
    {"PanelTexturesTable", akGrowX | akGrowY},
    {"LabelStatusTextures", akMoveY},
    {"PanelTexturesProgress", akGrowX},
    {"ProgressBarTextures", akGrowX},
    // Page two.
    {"PanelMesh", akGrowX | akGrowY},
    {"BevelMesh", akGrowX},
    {"RadioButtonExportModel", akGrowX},
    {"RadioButtonExportDecoration", akGrowX},
    {"ButtonCompiler", akMoveX},
    {"MemoWarnings", akGrowX | akGrowY},
    {"ButtonPreview", akMoveX | akMoveY},
    // Page three: the credits stay at the foot of the page, centred.
    {"PanelDoneModel", akGrowX},
    {"PanelDoneDecoration", akGrowX},
    {"BevelFiles", akGrowX},
    {"EditFileModel1", akGrowX},
    {"EditFileModel2", akGrowX},
    {"EditFileCode", akGrowX},
    {"EditFilePackage", akGrowX},
    {"LabelCredit1_NoLoc", akGrowX | akMoveY},
    {"LabelCredit2_NoLoc", akGrowX | akMoveY},
    {"LabelEmail_NoLoc", akCentreX | akMoveY},
    // The buttons below the pages keep to the lower right corner.
    {"ButtonBack", akMoveX | akMoveY},
    {"ButtonNext", akMoveX | akMoveY},
    {"ButtonCancel", akMoveX | akMoveY},
};

// The three lines of the two "done" panels, placed inside them.
inline constexpr int KPanelLineTops[] = {0, 15, 30};
inline constexpr int KPanelLineLeft = 12;

} // namespace polyforge

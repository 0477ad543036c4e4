// The names under which the two programs keep their settings in a
// core::SettingsStore, each written once here: the folder and file of each
// program's settings (organization, application) and the value names. They
// are what the users' settings files hold already, so none may be renamed.
#pragma once

namespace core {

// Where each program's settings lie.
inline constexpr char kEditorOrganization[] = "Halvex";
inline constexpr char kEditorApplication[] = "Sorvane";
inline constexpr char kSearchOrganization[] = "Mirovex";
inline constexpr char kSearchApplication[] = "Quendal";

// Both programs.
inline constexpr char kBannerKey[] = "cright";  // written, never read
inline constexpr char kFullflashKey[] = "Backupfile";
inline constexpr char kDetectFileKey[] = "ErkennFile";
// The window's size when it was made larger than its design.
inline constexpr char kWindowWidthKey[] = "MainFormWidth";
inline constexpr char kWindowHeightKey[] = "MainFormHeight";
// The prefixes of the recent files lists (core/recentfiles.h adds 1 to 8).
inline constexpr char kRecentFullflashKey[] = "RecentFullflash";
inline constexpr char kRecentDetectFileKey[] = "RecentDetectFile";

// The editor: the save box and the check boxes of the page "setup" and of
// the preview; and the share of bytes a near match may differ in (in the
// search program too: its finder's "find similar").
inline constexpr char kSaveFileKey[] = "SaveFile";
inline constexpr char kSearchInversKey[] = "SearchInvers";
inline constexpr char kAutoScanKey[] = "AutoScan";
inline constexpr char kViewHexDataKey[] = "ViewHexData";
inline constexpr char kShowStatusKey[] = "ShowStatus";
inline constexpr char kZoomPreviewKey[] = "chkZoomPreview";
inline constexpr char kFastPrintKey[] = "chkFastPrint";
inline constexpr char kNearShareKey[] = "NearShare";

// The search program: the visual search's pause.
inline constexpr char kPauseKey[] = "chkPause";
inline constexpr char kPauseTimeKey[] = "txtPausetime";

}  // namespace core

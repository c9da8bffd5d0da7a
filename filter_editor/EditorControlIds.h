#pragma once

// The filter editor window's controls by their numbers in dialog template 102. Each widget of
// the form carries its number in the dynamic property "controlId".
namespace editor_ids {

inline constexpr int kDialogTemplate = 102;

inline constexpr int kQuit = 1;    // the default button (OK)
inline constexpr int kCancel = 2;  // the Escape key
inline constexpr int kSourceBox = 1000;
inline constexpr int kFolderTree = 1001;
inline constexpr int kPreviewBox = 1002;
inline constexpr int kScriptBox = 1003;
inline constexpr int kPreview = 1004;
inline constexpr int kOpen = 1005;
inline constexpr int kSaveAs = 1006;
inline constexpr int kInsertList = 1009;
inline constexpr int kInsert = 1010;
inline constexpr int kStatic = -1;  // group boxes and the note

inline constexpr int kScriptTypingLimit = 1024;

}  // namespace editor_ids

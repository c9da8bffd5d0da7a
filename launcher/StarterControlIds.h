#pragma once

// The resource ids of the launcher: its dialog template, its icon and the controls of the
// template. Every control of the form carries its id in the property "controlId" (kControlIdProperty).
namespace starter_ids {

inline constexpr const char* kControlIdProperty = "controlId";

inline constexpr int IDD_PIXMILL_STARTER_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDC_STATIC = -1;  // labels and group boxes nobody addresses
inline constexpr int IDOK = 1;         // "Start", the default button
inline constexpr int IDCANCEL = 2;     // "Cancel"
inline constexpr int IDC_SOURCE_TREE = 1000;
inline constexpr int IDC_DESTINATION_TREE = 1001;
inline constexpr int IDC_SELECTED_SOURCE = 1002;
inline constexpr int IDC_SELECTED_DESTINATION = 1003;
inline constexpr int IDC_OUTPUT_FORMAT = 1004;
inline constexpr int IDC_SPECIFY_INPUT_FORMAT = 1005;
inline constexpr int IDC_INPUT_FORMAT = 1006;
inline constexpr int IDC_INPUT_FORMAT_GROUP = 1007;
inline constexpr int IDC_DONT_PRESERVE_STRUCTURE = 1008;
inline constexpr int IDC_USE_FILTERS = 1009;
inline constexpr int IDC_FILTER_SCRIPT_GROUP = 1010;
inline constexpr int IDC_FILTER_SCRIPT = 1011;
inline constexpr int IDC_BROWSE_FILTER_SCRIPT = 1012;
inline constexpr int IDC_RUN_FILTER_EDITOR = 1013;

}  // namespace starter_ids

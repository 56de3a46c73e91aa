#pragma once
// Resource numbers of Quavern.exe; the numbers are fixed because other code and tools refer to them.

#define IDI_QUAVERN 7
#define IDB_LOGO 101
#define IDD_PROGRESS 103
#define IDD_HELP 105
#define IDC_PROGRESS_TEXT 1001
#define IDC_PROGRESS_BAR 1002
#define IDC_HELP_EXIT 1003
#define IDC_HELP_TEXT 1004
#define IDC_PROGRESS_DETAIL 1005

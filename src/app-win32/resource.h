#pragma once

// Shared by the dialog resource and the code.
#define IDD_FORM1 100
#define IDC_LABEL1 1001
#define IDC_EDIT1 1002
#define IDC_BUTTON1 1003
#define IDC_BUTTON2 1004
#define IDC_RICHEDIT1 1005
#define IDC_PROGRESS 1006
#define IDC_CANCEL 1007
#define IDC_PROGRESSBAR 1008
#define IDI_PHOTOPACK 1
// The report's context menu.
#define IDM_COPY 2001
#define IDM_SELECTALL 2002
#define IDM_FIX 2003
#define IDM_OPENFOLDER 2004
#define IDM_COPYPATH 2005
#define IDM_SAVEREPORT 2006
// The bar over the report's foot after a pack.
#define IDC_PACKEDTEXT 1009
#define IDC_OPENFOLDER 1010
#define IDC_COPYPATH 1011
// A batch's summary in the report's place, and its context menu.
#define IDC_BATCHTALLY 1012
#define IDC_BATCHSITES 1013
#define IDC_BATCHREPORT 1014
#define IDM_BATCHCOPY 2007
#define IDM_BATCHSELECTALL 2008
#define IDM_BATCHFIX 2009
#define IDM_BATCHSAVE 2010

; The Windows installer: photopack-<version>-win64-setup.exe, in Chinese.
; makensis -DVERSION=<version> -DSTAGING=<folder with the programs> -DICON=<.ico> -DOUTFILE=<setup.exe>
;          [-DSIGN=<command that signs the file named after it in place>]
; The whole program goes to Program Files, bin\ included: an operator without
; administrator rights could not let photopack.exe write the tools there at start-up.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Photopack"
!define PRODUCT_ZH "相片检查压包"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\photopack"

Name "${PRODUCT_ZH}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION} · 检查并压缩批量导入的相片"
!ifdef SIGN
  ; The uninstaller is written by the installer, so it is signed as it is built.
  !uninstfinalize '${SIGN} "%1"'
!endif
InstallDir "$PROGRAMFILES64\photopack"
InstallDirRegKey HKLM "Software\photopack" "InstallDir"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT_ZH} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PRODUCT}"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Started through Explorer, so that it runs as the signed-in user, not elevated.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "启动${PRODUCT_ZH}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsUser
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; photopack.exe holds this mutex while it runs (RunningMarker); its files are
; neither replaced nor removed under it. 0x00100000 is SYNCHRONIZE.
!macro RefuseWhileRunning WHAT
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\photopack-running") p .r0'
  ${If} $0 P= 0
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\photopack-running") p .r0'
  ${EndIf}
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_ICONSTOP "${PRODUCT_ZH}正在运行。请先关闭所有${PRODUCT_ZH}窗口，再${WHAT}。" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT_ZH} 需要 64 位的 Windows。" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro RefuseWhileRunning "安装"
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro RefuseWhileRunning "卸载"
FunctionEnd

Function StartAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\photopack.exe"'
FunctionEnd

; The highest folder on the way to the install folder that is not there yet,
; kept so that the uninstaller removes the empty folders it made, and no other.
Var FirstMadeFolder
Function NoteFoldersToMake
  StrCpy $FirstMadeFolder ""
  StrCpy $1 "$INSTDIR"
  ${Do}
    ${If} ${FileExists} "$1\*.*"
      ${Break}
    ${EndIf}
    StrCpy $FirstMadeFolder "$1"
    ${GetParent} "$1" $1
  ${LoopUntil} $1 == ""
FunctionEnd

Section "Photopack"
  SetShellVarContext all
  Call NoteFoldersToMake
  SetOutPath "$INSTDIR"
  File "${STAGING}\photopack.exe"
  File "${STAGING}\photopack-cli.exe"
  File "${STAGING}\THIRD-PARTY-NOTICES.txt"
  SetOutPath "$INSTDIR\bin"
  File "${STAGING}\bin\rar.exe"
  File "${STAGING}\bin\unrar.exe"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  ; Uninstalling is Settings → Apps' business, not the Start menu's.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT_ZH}.lnk" "$INSTDIR\photopack.exe"

  WriteRegStr HKLM "Software\photopack" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_ZH}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\photopack.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  ${If} $FirstMadeFolder != ""
  ${AndIf} $FirstMadeFolder != "$INSTDIR"
    WriteRegStr HKLM "Software\photopack" "FirstMadeFolder" "$FirstMadeFolder"
  ${EndIf}
SectionEnd

; Only what the installer put there: archive-password and anything else an
; administrator placed beside the program stays, and so does the folder then.
Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $3 HKLM "Software\photopack" "FirstMadeFolder"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT_ZH}.lnk"
  ; An earlier version's uninstall link.
  Delete "$SMPROGRAMS\${PRODUCT}\卸载 ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\photopack.exe"
  Delete "$INSTDIR\photopack-cli.exe"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\bin\rar.exe"
  Delete "$INSTDIR\bin\unrar.exe"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The parents the installer made, up to the first of them, while they are empty.
  ${If} $3 != ""
    StrCpy $1 "$INSTDIR"
    ${Do}
      ${GetParent} "$1" $1
      ${If} $1 == ""
        ${Break}
      ${EndIf}
      RMDir "$1"
    ${LoopUntil} $1 == $3
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\photopack"
SectionEnd

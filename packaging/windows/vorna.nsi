; The setup program of VORNA for Windows: makensis builds it on Linux
; (windows/CMakeLists.txt passes VERSION, EXE, README, ICON and OUTFILE).
; Installs into Program Files, puts "VORNA" in the Start menu, registers the
; uninstaller in "Programs and Features"; /S installs silently.
Target amd64-unicode

Name "VORNA ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\VORNA"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; The program's icon on the setup program and the uninstaller too; the
; Start-menu entry takes it from vorna.exe.
Icon "${ICON}"
UninstallIcon "${ICON}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VORNA"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "VORNA"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=vorna.exe" "${EXE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\VORNA.lnk" "$INSTDIR\vorna.exe" "" "$INSTDIR\vorna.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "VORNA"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The VORNA developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorna.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The knowledge base lives in the user's %APPDATA%\VORNA and is left alone.
Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\VORNA.lnk"
  Delete "$INSTDIR\vorna.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

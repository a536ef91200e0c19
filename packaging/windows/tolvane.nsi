; The Windows installer: a per-user install, without administrator rights,
; into a folder of the program's own, with a Start-menu shortcut that starts
; Tolvane in the user's Documents folder (where File > Save COS then writes),
; and an uninstaller that takes away what the installer wrote, by name, and
; nothing else. makensis -DVERSION=... -DSOURCE=<the zip's folder>
; -DINSTALLED=<its files, as a macro> -DLICENCES=... -DICON=... -DOUTFILE=...
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "${INSTALLED}"

Name "Tolvane"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
LicenseData "${LICENCES}"
InstallDir "$LOCALAPPDATA\Programs\Tolvane"
InstallDirRegKey HKCU "Software\Tolvane" "InstallDir"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Tolvane"
VIAddVersionKey "FileDescription" "Tolvane installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The Tolvane authors, MIT licence"

!define UNINSTALLS "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL "${UNINSTALLS}\Tolvane"

Page license
Page directory "" "" OwnFolder
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Makes the install folder one of the program's own: a folder named Tolvane,
; made inside the one picked where it is named otherwise, that is new, empty
; or where Tolvane was installed before. Another is refused: the uninstaller
; would take the folder away with it.
Function OwnFolder
    ${GetFileName} "$INSTDIR" $0
    StrCmp $0 "Tolvane" +2
        StrCpy $INSTDIR "$INSTDIR\Tolvane"
    ReadRegStr $0 HKCU "Software\Tolvane" "InstallDir"
    StrCmp $0 $INSTDIR done
    ${DirState} "$INSTDIR" $0
    IntCmp $0 1 0 done done
        MessageBox MB_ICONSTOP|MB_OK "The folder $INSTDIR already holds files that are not \
            Tolvane's. Choose another folder: Tolvane makes a folder of its own inside the one \
            you choose." /SD IDOK
        SetErrorLevel 2
        Abort
    done:
FunctionEnd

; Without pages, the folder given with /D is checked all the same.
Function .onInit
    IfSilent 0 +2
        Call OwnFolder
FunctionEnd

Section "Tolvane"
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKCU "Software\Tolvane" "InstallDir" "$INSTDIR"
    ; The list of installed programs may not be there yet: the uninstaller
    ; takes it away again only then, and only empty.
    ClearErrors
    EnumRegKey $0 HKCU "${UNINSTALLS}" 0
    IfErrors 0 +2
        WriteRegDWORD HKCU "Software\Tolvane" "MadeUninstallList" 1
    WriteRegStr HKCU "${UNINSTALL}" "DisplayName" "Tolvane"
    WriteRegStr HKCU "${UNINSTALL}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL}" "Publisher" "The Tolvane authors"
    WriteRegStr HKCU "${UNINSTALL}" "DisplayIcon" "$INSTDIR\tolvane.exe"
    WriteRegStr HKCU "${UNINSTALL}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL}" "EstimatedSize" $0
    WriteRegDWORD HKCU "${UNINSTALL}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL}" "NoRepair" 1
    ; The shortcut's working folder is the output path when it is made.
    SetOutPath "$DOCUMENTS"
    CreateShortCut "$SMPROGRAMS\Tolvane.lnk" "$INSTDIR\tolvane.exe"
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Tolvane.lnk"
    !insertmacro RemoveInstalled
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL}"
    ReadRegDWORD $0 HKCU "Software\Tolvane" "MadeUninstallList"
    IntCmp $0 1 0 +2 +2
        DeleteRegKey /ifempty HKCU "${UNINSTALLS}"
    DeleteRegKey HKCU "Software\Tolvane"
SectionEnd

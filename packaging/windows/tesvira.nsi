; Tesvira's Windows installer, made by scripts/package-windows.sh with Debian's
; makensis (-INPUTCHARSET UTF8). Per user, without administrator rights: the
; programs go into the user's programs folder (%LOCALAPPDATA%\Programs\
; Tesvira), the shortcuts into the user's Start menu and desktop, the
; uninstaller's entry into HKCU. The user's own folder, Documents\Tesvira
; (tesvira.ini, KAMUSTOK.TXT, Raporlar), is made with the program's first-start
; files where they are missing and is never removed or overwritten.
;
; Defined by the caller:
;   VERSION      the project's version (0.1), VERSION4 the same as a.b.c.d
;   STAGE        a folder with the programs (tesvira.com, and tesvira.exe when
;                built) and, in its subfolder klasor\, the files of the user's
;                folder (tesvira.ini, OKUBENI.txt) as the program writes them
;   OUTFILE      the installer to write
;   WINDOW       defined when the window program tesvira.exe is in STAGE
;   ICON         optional: the programs' icon (.ico)
;
; Silent use: /S installs with the defaults (desktop shortcut included);
; the uninstaller's /S leaves the stored password unless /SIFRESIL is given
; too. While a Tesvira program runs (it holds the mutex below, see
; src/platform/RunningMarker.h) both refuse, with exit status 2.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh

!define PRODUCT "Tesvira"
!define RUNNING_MARKER "Local\Tesvira-Calisiyor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tesvira"
!define UNINSTALLER "kaldir.exe"
!ifdef WINDOW
  !define MAIN_PROGRAM "tesvira.exe"
!else
  !define MAIN_PROGRAM "tesvira.com"
!endif

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Kurulumu"
UninstallCaption "${PRODUCT} Kaldırma"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tesvira"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "Bu program Tesvira ${VERSION} sürümünü bu Windows kullanıcısı için kuracak. Yönetici izni gerekmez.$\r$\n$\r$\nDaha önce kurulmuş bir Tesvira varsa yenisi onun yerine kurulur; Belgeler\Tesvira klasörünüzdeki ayarlar, liste ve raporlar olduğu gibi kalır.$\r$\n$\r$\nDevam etmeden önce Tesvira'yı kapatın."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef WINDOW
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_PROGRAM}"
  !define MUI_FINISHPAGE_RUN_TEXT "Tesvira'yı şimdi aç"
!endif
!define MUI_FINISHPAGE_TEXT "Tesvira kuruldu. Başlat menüsündeki $\"Tesvira$\" programı açar, $\"Tesvira Klasörü$\" ayarların, KAMUSTOK.TXT listesinin ve raporların klasörünü (Belgeler\Tesvira) açar.$\r$\n$\r$\nGüncel listeyi o klasöre KAMUSTOK.TXT adıyla koyun."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${PRODUCT} ${VERSION} Kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "Tesvira geliştiricileri"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "Tesvira geliştiricileri"

; Refuses (exit status 2) while a Tesvira program holds the running marker;
; interactively it asks to close it first and looks again.
!macro RefuseWhileRunning un
Function ${un}refuseWhileRunning
  Push $0
  look:
    ; SYNCHRONIZE access is enough to see whether the mutex exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MARKER}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Tesvira şu anda çalışıyor.$\r$\n$\r$\nTesvira'nın penceresini ve komut satırı programını kapatıp $\"Yeniden Dene$\"ye basın." /SD IDCANCEL IDRETRY look
      SetErrorLevel 2
      Quit
    ${EndIf}
  Pop $0
FunctionEnd
!macroend
!insertmacro RefuseWhileRunning ""
!insertmacro RefuseWhileRunning "un."

Function .onInit
  SetShellVarContext current
  ${IfNot} ${AtLeastWin7}
    MessageBox MB_OK|MB_ICONSTOP "Tesvira, Windows 7 ya da daha yeni bir Windows ister." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  Call refuseWhileRunning
FunctionEnd

Section "Tesvira (program)" SectionProgram
  SectionIn RO
  SetShellVarContext current
  ; Once more: it may have been started while the pages showed.
  Call refuseWhileRunning

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${STAGE}/tesvira.com"
!ifdef WINDOW
  File "${STAGE}/tesvira.exe"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The user's folder, with the files the program writes at its first start
  ; where they are missing: an existing one is the user's and stays.
  CreateDirectory "$DOCUMENTS\Tesvira"
  SetOutPath "$DOCUMENTS\Tesvira"
  SetOverwrite off
  File "${STAGE}/klasor/tesvira.ini"
  File "${STAGE}/klasor/OKUBENI.txt"
  SetOverwrite on
  SetOutPath "$INSTDIR"

  ; The desktop shortcut is made again only when chosen again.
  Delete "$DESKTOP\Tesvira.lnk"
  CreateShortCut "$SMPROGRAMS\Tesvira.lnk" "$INSTDIR\${MAIN_PROGRAM}" "" "$INSTDIR\${MAIN_PROGRAM}" 0 \
    SW_SHOWNORMAL "" "KAMUSTOK.TXT listesindeki yeni ürünleri eczanenin veritabanına ekler"
  CreateShortCut "$SMPROGRAMS\Tesvira Klasörü.lnk" "$DOCUMENTS\Tesvira" "" "" 0 \
    SW_SHOWNORMAL "" "Tesvira'nın ayarları, KAMUSTOK.TXT listesi ve raporları"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tesvira geliştiricileri"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Masaüstü kısayolu" SectionDesktop
  SetShellVarContext current
  CreateShortCut "$DESKTOP\Tesvira.lnk" "$INSTDIR\${MAIN_PROGRAM}" "" "$INSTDIR\${MAIN_PROGRAM}" 0 \
    SW_SHOWNORMAL "" "KAMUSTOK.TXT listesindeki yeni ürünleri eczanenin veritabanına ekler"
SectionEnd

Function un.onInit
  SetShellVarContext current
  Call un.refuseWhileRunning
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.refuseWhileRunning

  ; The stored password: removed when asked (/SIFRESIL when silent), else
  ; it stays and the user is told where.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SIFRESIL" $R1
  ${If} ${Errors}
    StrCpy $R1 IDNO
  ${Else}
    StrCpy $R1 IDYES
  ${EndIf}
  ${If} ${Silent}
    StrCpy $R2 $R1
  ${Else}
    MessageBox MB_YESNO|MB_ICONQUESTION "Tesvira'nın Windows Kimlik Bilgileri Yöneticisi'nde kayıtlı veritabanı şifresi (SYSDBA) de silinsin mi?$\r$\n$\r$\nSilinmezse orada kalır; Tesvira yeniden kurulursa şifre sorulmaz." IDYES forget
    StrCpy $R2 IDNO
    Goto decided
    forget:
    StrCpy $R2 IDYES
    decided:
  ${EndIf}
  ${If} $R2 == IDYES
  ${AndIf} ${FileExists} "$INSTDIR\tesvira.com"
    nsExec::Exec '"$INSTDIR\tesvira.com" --forget-password'
    Pop $0
    ${If} $0 == 0
      DetailPrint "Kayıtlı şifre Windows Kimlik Bilgileri Yöneticisi'nden silindi (kayıtlı bir şifre varsa)."
    ${Else}
      DetailPrint "Kayıtlı şifre silinemedi (çıkış durumu $0)."
      MessageBox MB_OK|MB_ICONEXCLAMATION "Kayıtlı şifre silinemedi. Denetim Masası > Kimlik Bilgileri Yöneticisi > Windows Kimlik Bilgileri'nden $\"Tesvira/SYSDBA$\" kaydını elle silebilirsiniz." /SD IDOK
    ${EndIf}
  ${Else}
    DetailPrint "Kayıtlı şifre (varsa) Windows Kimlik Bilgileri Yöneticisi'nde kaldı: $\"Tesvira/SYSDBA$\"."
  ${EndIf}

  Delete "$INSTDIR\tesvira.exe"
  Delete "$INSTDIR\tesvira.com"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Tesvira.lnk"
  Delete "$SMPROGRAMS\Tesvira Klasörü.lnk"
  Delete "$DESKTOP\Tesvira.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  DetailPrint "Klasörünüz silinmedi: $DOCUMENTS\Tesvira"
  MessageBox MB_OK|MB_ICONINFORMATION "Tesvira kaldırıldı.$\r$\n$\r$\nAyarlarınızın, KAMUSTOK.TXT listesinin ve raporların bulunduğu klasör silinmedi:$\r$\n$DOCUMENTS\Tesvira$\r$\n$\r$\nGerekmiyorsa onu kendiniz silebilirsiniz." /SD IDOK
SectionEnd

; SPDX-License-Identifier: GPL-3.0-or-later
; The installer's options for a team's results folder, for every user of the PC:
;   /RESULTS=DIR     the results folder (made if need be, with the access list
;                    below) in HKLM\Software\kvirqel\kvirqel\results, "folder";
;   /PUBLICKEY=KEY   the practitioner's public key, the text of kvirqel-key.pub
;                    or the path of that file, in the same key, "publicKey":
;                    every answer is then written sealed for the practitioner.
; The folder's access list: Administrators and SYSTEM have it all; the users
; may list it and make files in it, and nothing more: each file is its
; maker's alone (CREATOR OWNER), so that a participant can neither read nor
; delete or replace another's answers.
!include "FileFunc.nsh"
!include "LogicLib.nsh"

Function KvirTrimLineEnd
  Exch $0
  Push $1
  loop:
    StrCpy $1 $0 1 -1
    ${If} $1 == "$\n"
    ${OrIf} $1 == "$\r"
    ${OrIf} $1 == " "
      StrCpy $0 $0 -1
      Goto loop
    ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

Function KvirResultsFolderOptions
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/RESULTS=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 != ""
    CreateDirectory "$R1"
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$R1" /inheritance:r /grant:r "*S-1-5-32-544:(OI)(CI)F" "*S-1-5-18:(OI)(CI)F" "*S-1-3-0:(OI)(CI)(IO)F" "*S-1-5-32-545:(RD,AD,WD,RA,REA,X,RC,S)"'
    Pop $R2
    ${If} $R2 != 0
      DetailPrint "icacls: $R2"
      MessageBox MB_OK|MB_ICONEXCLAMATION "Права доступа к папке результатов $R1 не установлены (icacls: $R2). Установите их вручную: участники могут только создавать файлы." /SD IDOK
    ${EndIf}
    WriteRegStr HKLM "Software\kvirqel\kvirqel\results" "folder" "$R1"
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/PUBLICKEY=" $R3
  ${IfNot} ${Errors}
  ${AndIf} $R3 != ""
    StrCpy $R4 $R3 21
    ${If} $R4 != "kvirqel-public-key-1:"
      ClearErrors
      FileOpen $R5 "$R3" r
      ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "Файл открытого ключа $R3 не открывается." /SD IDOK
        SetErrorLevel 2
        Abort
      ${EndIf}
      FileRead $R5 $R3
      FileClose $R5
    ${EndIf}
    Push $R3
    Call KvirTrimLineEnd
    Pop $R3
    WriteRegStr HKLM "Software\kvirqel\kvirqel\results" "publicKey" "$R3"
  ${EndIf}
FunctionEnd

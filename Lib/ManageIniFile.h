#pragma once
// INI access of the library (unit Lib.ManageIniFile), over the program's INI file class. Errors of
// file access propagate (the retrying routines of TUtils wrap them). Writes of this process and of
// other processes to one file are serialised, so that no key written at the same time is lost.

#include <QByteArray>
#include <QString>

class TManageIniFile {
public:
    // The default when the file does not exist; otherwise the file is read into memory first.
    static QString ReadIni(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                           const QString& AIdent, const QString& AValue);
    static QString ReadIni(const QByteArray& AFileStrm, const QString& ASection, const QString& AIdent,
                           const QString& AValue);
    // 0 when the text is no integer.
    static int ReadIniInt(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                          const QString& AIdent, const QString& AValue);
    // A number (0 false, others true) or "True"/"False"; false otherwise.
    static bool ReadIniBool(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                            const QString& AIdent, const QString& AValue);
    static bool WriteIni(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                         const QString& AIdent, const QString& AValue);
    // True only when the file existed and is gone.
    static bool ClearIni(const QString& AFilePath, const QString& AFileName);

    static QString FileOf(const QString& AFilePath, const QString& AFileName);
    // A number (0 false, others true) or "True"/"False" in any case; ADefault otherwise.
    static bool TextToBool(const QString& AText, bool ADefault = false);
};

#pragma once
// Root of the library's utility class chain (unit Lib.Utils): exceptions with fixed texts, paths,
// files, INI and JSON routines, texts, device functions and permissions. Class methods only; the
// desktop level (Lib/View/Utils.h) and the system level (Lib/Windows/Utils.h) derive from it.

#include "Lib/Exceptions.h"
#include "Lib/Permissions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>

class TDataSet;

namespace Lib {

class TUtils {
public:
    // --- Exceptions. None returns.
    [[noreturn]] static void DoCustomExecption(QObject* Sender, const std::exception& E);
    [[noreturn]] static void ThrowExceptionCouldNotFindTheResource(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionDeprecatedMethod(const QString& AOld, const QString& ANew);
    [[noreturn]] static void ThrowExceptionDuplicateDataAreNotAllowed();
    [[noreturn]] static void ThrowExceptionFileDoesntExist(const QString& AValue);
    [[noreturn]] static void ThrowExceptionForbidden();
    [[noreturn]] static void ThrowExceptionIncompatibleSystemVersion(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionIntegrityError(const QString& AValue);
    [[noreturn]] static void ThrowExceptionInvalidJsonValue(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionInvalidValue(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionInvalidValue(const QString& AName, const QString& AValue);
    [[noreturn]] static void ThrowExceptionMethodIsNotImplmented(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionNoConnectionInternet();
    [[noreturn]] static void ThrowExceptionNoConnectionToServer(const QString& AServerName);
    [[noreturn]] static void ThrowExceptionNoDataWasChanged();
    [[noreturn]] static void ThrowExceptionParamIsRequired(const QString& AValue);
    [[noreturn]] static void ThrowExceptionSomethingWentWrong(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionTheDatabaseIsNotReady(const QString& AValue = QString());
    [[noreturn]] static void ThrowExceptionTheFileIsCorrupted(const QString& AValue);
    [[noreturn]] static void ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction();
    [[noreturn]] static void
    ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(const QString& AStatus);
    [[noreturn]] static void
    ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(const QString& AAction,
                                                                      const QString& AStatus);
    [[noreturn]] static void ThrowExceptionTheSearchIsEmpty();
    [[noreturn]] static void ThrowExceptionTheSessionHasExpired();
    [[noreturn]] static void ThrowExceptionUserHasNoPassword();
    [[noreturn]] static void ThrowExceptionValueCantBeEmpty(const QString& AValue = QString());
    static QString GetValueCantBeEmptyStr(const QString& AValue);
    // The project name is not known to the library: raises.
    [[noreturn]] static QString ProjectName();

    // --- Class-wide state and start-up.
    static bool IsDebugMessaginModeActive();
    // Stores the switch and announces it (data-has-changed "Utils" / "IsDebugMessaginModeActive").
    static void SetIsDebugMessaginModeActive(bool AValue);
    // German process formats (decimal comma, "dd.mm.yyyy", "hh:nn", "hh:nn:ss.zzz").
    static void SetFormatSettings();

    // --- Paths. Folders end without a separator unless stated.
    static QString GetCurrentDir(); // with trailing "/"
    static QString GetCurrentDirLog(const QString& AExtraPath = QString());
    static QString GetCurrentDirImages(bool AForceDirectory);
    static QString GetCurrentDirImages(const QString& AFileName);
    // A literal file name is a name, not a Boolean.
    static QString GetCurrentDirImages(const char* AFileName) {
        return GetCurrentDirImages(QString::fromUtf8(AFileName));
    }
    static QString GetParentDir(const QString& Value);
    static QString GetDocumentsPath();
    // XDG public share folder (the home folder when there is none).
    static QString GetPublicPath();
    // XDG data home, in place of the roaming application-data folder.
    static QString GetHomePath();
    // The library's temporary folder of this user below the system's temporary folder; it never names
    // the shared temporary folder itself.
    static QString GetTempPublicPath(bool AForceDirectory = false);
    static QString ForceTempPublicPath();
    static QString GetTempDocumentsPath(bool AForceDirectory = false);
    // Deletes the library's temporary folder of this user; true when it no longer exists.
    static bool RemoveTempPublicPath();
    static QString GetIndySslLibDir();
    static QString Combine(const QString& APath1, const QString& APath2);
    static QString Combine(const QString& APath1, const QStringList& APath2);
    static QString RemovePathFromDir(const QString& APath, int ANumberToRemove);
    [[noreturn]] static QString GetSharedDocumentsPath();
    [[noreturn]] static QString GetTempSharedDocumentsPath();
    [[noreturn]] static bool RemoveTempSharedDocumentsPath();

    // --- Files.
    // Checks the TLS libraries beside the program ("libssl.so.3", "libcrypto.so.3" on this system).
    static bool IndyCheckSslLibFiles(QString& AResultStr);
    static QStringList SslLibFiles();
    static QString TxtToString(const QString& AFile); // UTF-8, else Windows-1252
    static void StringToTxt(const QString& AFile, const QString& AStr);
    static bool ClipboardCopyText(const QString& AValue);

    // --- INI files (folder and name). A failing access is retried every 100 ms, at most
    // IniRetryCount times; then ELibException is raised.
    static QString IniFileRead(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                               const QString& AIdent, const QString& AValue);
    static int IniFileReadInt(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                              const QString& AIdent, const QString& AValue);
    static bool IniFileReadBool(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                                const QString& AIdent, const QString& AValue);
    static bool IniFileWrite(const QString& AFilePath, const QString& AFileName, const QString& ASection,
                             const QString& AIdent, const QString& AValue);
    // True only when the file existed and is gone.
    static bool IniFileClear(const QString& AFilePath, const QString& AFileName);
    static int IniRetryCount;

    // --- JSON.
    static QString JsonNormalize(const QString& AJson);
    static QString JsonValueToResult(const QString& AValue);
    static QVariant JsonValueFromKey(const QString& AJson, const QString& AKey);
    // Records as an array of objects (field names in lower case, dates as day numbers since 30.12.1899);
    // with AValueRecords each record is an array of its values in field order. The datasets keep no
    // change log and have no nested datasets, so every record counts as updated and there are no
    // child records. Empty while the dataset is being edited.
    static QString JsonFromDataSet(TDataSet& ADs, bool AOnlyUpdatedRecords, bool AChildRecords,
                                   bool AValueRecords);
    static QString JsonFromDataSet(TDataSet& ADs);
    static QString JsonFromDataSet(TDataSet& ADs, bool AValueRecords);
    static QString JsonFromDataSetRecNo(TDataSet& ADs);
    // Appends the objects of an array (or one object) as records; members match fields by name.
    static QString JsonToDataSet(TDataSet& ADs, const QString& AJson);
    // Writes one object into the current record (appends when the dataset is empty).
    static QString JsonToDataSetRecNo(const QString& AJson, TDataSet& ADs);
    // Semicolon-separated, values quoted, quotes inside values doubled.
    static QString CsvFromDataSet(TDataSet& ADs);

    // --- Texts.
    static QString VarToStr(const QVariant& AValue);
    static QString JustNumber(const QString& AValue);
    static bool Contains(const QString& Value, const QStringList& AToCompare);
    static bool MatchText(const QString& AText, const QStringList& AValues);
    static QString FirstLetterUpperCase(const QString& AText, bool ALowerCaseAll = false);
    static QString FormatCurrency(const QString& AValue, int ADecimalLenght,
                                  bool ABackspaceIsPressedEdtCurrency);
    static QString LongDateFormat();
    static QString LongDateShortTimeFormat();
    static QString LongDateTimeFormat();

    // --- Permissions (granted at once on the desktop).
    static bool RequestPermission(const QList<TPermissionsType>& ATypes, std::function<void()> AGranted,
                                  std::function<void()> ANotGranted);
    static bool RequestPermissionCallPhone(std::function<void()> AGranted, std::function<void()> ANotGranted);
    static bool RequestPermissionCamera(std::function<void()> AGranted, std::function<void()> ANotGranted);
    static bool RequestPermissionPhoneState(std::function<void()> AGranted,
                                            std::function<void()> ANotGranted);
    static bool RequestPermissionReadWriteExternalStorage(std::function<void()> AGranted,
                                                          std::function<void()> ANotGranted);
    static bool IsPermissionGrantedPhoneState();
    static bool IsPermissionGrantedReadWriteExternalStorage();

    // --- Device functions of the desktop.
    static bool OpenUrl(const QString& AUrl);
    static bool OpenGooglePlayStore(const QString& APackageName);
    static bool OpenAppleStore(const QString& AAppId);
    [[noreturn]] static void OpenDeviceStore(const QString& APackageName);
    [[noreturn]] static void OpenExternalApp(const QString& AAppName);
    [[noreturn]] static void OpenMap(const QString& AAdsress);
    [[noreturn]] static void OpenMapShareSheet(double ALat, double ALong);
    [[noreturn]] static void OpenMapShareSheet(const QString& AAddress);
    [[noreturn]] static void OpenMapShareSheet(double ALat, double ALong, const QString& AAddress);
    static bool OpenApkFile(const QString& AFile);
    static bool IsAppInstalled(const QString& AAppName);
    static bool HasCallService();
    static bool CallNumber(const QString& AValue);
    static void SendEmail(const QStringList& ARecipient, const QString& ASubject);

    // The event log; see Lib/Utils_Thread.cpp.
    static void EventLog(const QString& AMsg, bool AIsForceBraodCast = false);
};

} // namespace Lib

#pragma once
// Root of the library's utility class chain (unit Lib.Utils): exceptions with fixed texts, paths,
// files, INI and JSON routines, texts, device functions and permissions. Class methods only; the
// desktop level (Lib/View/Utils.h) and the system level (Lib/Windows/Utils.h) derive from it.

#include "Lib/Exceptions.h"
#include "Lib/Permissions.h"
#include "Lib/ThreadCustom.h"

#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>

class TDataSet;

namespace Lib {

// Lets a worker notice that the object which started it has been destroyed. Read it on the object's
// thread (the main thread).
class TThreadOwnerWatch {
public:
    explicit TThreadOwnerWatch(QObject* AWatched) : FWatched(AWatched), FHasOwner(AWatched != nullptr) {}
    bool IsAlive() const { return !FWatched.isNull(); }
    // No owner counts as alive.
    bool OwnerAlive() const { return !FHasOwner || IsAlive(); }

private:
    QPointer<QObject> FWatched;
    bool FHasOwner;
};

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

    // --- Time. Date-times are local wall-clock values unless named UTC.
    static QDateTime NowToUniversalTime();
    // Whole seconds from 1970-01-01 00:00 to AValue, AValue taken as UTC.
    static qint64 DateTimeToUniversalTime(const QDateTime& AValue);
    static QDateTime FromUniversalTime(const QDateTime& ADateTime);
    static QDateTime ToLocalTime(const QDateTime& AValue);
    static QDateTime ToLocalTime(qint64 AValue);
    // "hhnnsszzz" and the digits of a random number below AMaxRandom; 64 bits hold any such id.
    static qint64 GetIdFromFormatedDateTime(int AMaxRandom);
    static QString GetIdFromFormatedFullDateTime(int AMaxRandom);

    // --- Versions and product texts.
    enum class TComparison { ctEqual, ctGreater, ctLesser };
    // Programs on Linux carry no version resource: raises for every file.
    static QString GetFileVersion(const QString& AFilePath);
    static QString GetFileVersionLongRec(const QString& AFilePath);
    // The application's version (QCoreApplication::applicationVersion), "vWindows" when there is none.
    static QString GetApplicationVersion();
    static QString GetCopyrightText();
    // Major, minor and patch number of the kernel.
    static QString GetOsVersion();
    static int GetOsVersionInt();
    // Parts compared as integers; a part that is no integer raises.
    static TComparison CheckVersion(const QString& AVersion1, const QString& AVersion2,
                                    const QString& ADelimiter);

    // --- Identity and central server.
    // Eight hexadecimal digits of the machine id (/etc/machine-id), "XXXX-XXXX".
    static QString GetDeviceId();
    static QString GetBaseUrlCentralServer();
    static QString GetBaseUrlCentralServerProduction();
    static QString GetBaseUrlCentralServerV2();
    static QString GetGUID();
    static QString GetGUIDAsComponentName();
    static bool IsGUID(const QString& AValue);

    // --- Network and addresses. Never raise.
    static bool IsPortFree(int APort);
    static bool CheckInternet(const QString& AHost, int APort, int ATimeOUt = -1);
    static bool CheckInternet(int ATimeOUt = -1);
    static bool IsHostValid(const QString& AHost);
    static bool IsUrlIpHost(const QString& AUrl);
    static bool IsUrlCloudCompanyValid(const QString& AUrl);
    static QString ExtractIP(const QString& AValue);
    static bool IsFormContentType(const QString& AContentType);

    // --- Memory, in MB rounded to 2 places (halves to even).
    static void MemoryUsage(double& ATotal, double& AAllocated, double& AFree);
    static quint64 MemoryAvailablePhysical();
    static quint64 MemoryAvailablePhysicalMB();

    // --- Archives (libzip), encodings and tokens.
    // Adds the file under its bare name, deflated; an entry of that name is replaced.
    static bool ZipFile(const QString& AZipFile, const QString& AFileName);
    // Refuses, before writing anything, an archive with an entry that would land outside the folder
    // (absolute names, "..").
    static bool UnZipFile(const QString& AZipFile, const QString& APathToExtract);
    static QString Encode64(const QString& AValue);
    static QString Decode64(const QString& AValue);
    static QString EncryptStr(const QString& AValue, const QString& AKey);
    static QString DecryptStr(const QString& AValue, const QString& AKey);
    static QString EncodePWDEx(const QString& AData, const QString& ASecurityString, int AMinV, int AMaxV);
    static QString DecodePWDEx(const QString& AData, const QString& ASecurityString);
    static QString MD5FromFile(const QString& AValue);
    static QString MD5FromStream(QIODevice& AStream);
    static QString MD5FromString(const QString& AValue);
    static QString UrlEncode(const QString& AValue);
    static QString UrlDecode(const QString& AValue);
    // The parts of a JSON web token are base64url without padding.
    static QString JwtTokenHeaderJson(const QString& AToken);
    static QString JwtTokenPayloadJson(const QString& AToken);

    // --- Worker threads. Callbacks other than AOnProcess run on the main thread, the worker waiting;
    // the main thread must keep processing events. The thread frees itself when it ends: the returned
    // pointer turns null then. An exception never leaves the thread: it goes to AOnError, or to the
    // event log when there is none. A destroyed AOwner silences show, complete and finally.
    using TThreadProc = std::function<void()>;
    using TThreadFinallyProc = std::function<void(bool ATerminated)>;
    using TThreadErrorProc = std::function<void(const std::exception& E)>;
    static QPointer<TThreadCustom> ThreadStart(TThreadProc AOnShow, TThreadProc AOnProcess,
                                               TThreadProc AOnComplete, TThreadFinallyProc AOnFinally,
                                               TThreadErrorProc AOnError, bool ADoCompleteWithErro = false,
                                               QObject* AOwner = nullptr);
    static bool ThreadIsTerminated(TThreadCustom* AThread);
    // From inside a worker: whether it was asked to terminate.
    static bool ThreadIsTerminated(QThread* AThread);
    // Whether the thread's run ended with an exception, and its message.
    static bool ThreadExcpetion(QObject* ASender, QString& AException);

    // --- Event log: the system log (syslog; the journal on a systemd machine); with the broadcast
    // flag also a service message (maServiceLogWriteSave) for a listening service.
    static void EventLog(const QString& AMsg, bool AIsForceBraodCast = false);
    static void EventLogIde(const QString& AMsg);
    static void EventLogConsole(const QString& AMsg);
    static void GrijjyLogSend(const QString& AMsg, const QString& AValue);
};

} // namespace Lib

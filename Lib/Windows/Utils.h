#pragma once
// System level of the utility class chain (unit Lib.Windows.Utils), rebuilt for Linux: programs start
// through QProcess with an argument list (administrator rights through polkit's pkexec), services
// through systemd's systemctl, processes through /proc, firewall port rules through nftables. The tool
// paths are settable (tests run fake tools). Also run parameters, text, CSV, rounding, account and
// reminder helpers.

#include "Lib/View/Utils.h"

#include <QDateTime>
#include <QLabel>
#include <QStringList>

class TDataSet;

namespace Lib::Windows {

class TUtils : public Lib::View::TUtils {
public:
    // Tools and the process table; settable for tests.
    static QString SystemctlPath;
    static QString PkexecPath;
    static QString NftPath;
    static QString PkillPath;
    static QString ProcDir;
    // Pause between two checks of a service state (the service routines check up to 10 times).
    static int ServicePollMs;
    // The command line's arguments; empty: those of the running program.
    static QStringList RunParams;

    // Starts AFileName (found in AFilePath when it is relative) with AParams (separated by blanks,
    // "double quotes" keep blanks) in AFilePath; with AIsAdm through pkexec. Without AWait: whether it
    // started. With AWait it waits, keeping the events flowing: false when it did not start, else true.
    static bool ShellExecute(const QString& AFileName, const QString& AFilePath, const QString& AParams,
                             int AShow, bool AIsAdm, bool AWait);
    static bool ShellExecute(const QString& AFileName, const QString& AFilePath, const QStringList& AArgs,
                             bool AIsAdm, bool AWait);

    // 0 unknown, 1 stopped, 2 start pending, 3 stop pending, 4 running, 5 continue pending (reloading),
    // 6 pause pending, 7 paused; from systemctl's LoadState/ActiveState. AMachine: a host for
    // systemctl -H, empty for this computer.
    static quint16 CheckWindowsServiceState(const QString& AMachine, const QString& AService);
    static bool CheckWindowsServiceIsInstalled(const QString& AMachine, const QString& AService,
                                               QLabel* ALblState = nullptr);
    static bool CheckWindowsServiceIsRunning(const QString& AMachine, const QString& AService,
                                             QLabel* ALblState = nullptr);
    static bool CheckWindowsServiceIsStopped(const QString& AMachine, const QString& AService,
                                             QLabel* ALblState = nullptr);
    static bool ServiceInstall(const QString& AName, const QString& ALocalPath, bool AIsAdm,
                               bool AIsSendAction);
    static bool ServiceStart(const QString& AName, bool AIsAdm, bool AIsSendAction, bool AIsWait);
    static bool ServiceStop(const QString& AName, bool AIsAdm, const QString& ATaskRelated,
                            bool AIsSendAction);
    static bool ServiceDelete(const QString& AName, bool AIsAdm, const QString& ATaskRelated,
                              bool AIsSendAction);

    // nftables rules in table "inet filter", chain "input", named by their comment; true only when the
    // tool succeeded. Per-program rules do not exist in nftables: FirewallAddRule returns false and says
    // so in LastMessage and the event log.
    static bool FirewallAddRule(const QString& ARuleName, const QString& AAppPath);
    static bool FirewallAddRulePort(const QString& ARuleName, int APort);
    static bool FirewallRemoveRule(const QString& ARuleName);
    static QString LastMessage;

    // Processes by their whole program name (ignoring case): the name of /proc/<pid>/comm or of the
    // executable.
    static int KillTask(const QString& AExeFileName, bool AIsAdm);
    static int TaskRunningCount(const QString& AExeFileName);
    static int TaskRunningCount(const QStringList& AExeFileName);
    static bool IsTaskRunning(const QString& AExeFileName);
    static QStringList TaskFullPath(const QStringList& AExeFileName, const QString& ADefultNoMetadataMsg);
    static bool IsApplicationActive();
    static void ConsoleCurrentScreenClear();

    static int GetRunParamCount();
    static QString GetRunParamStr(int AIndex);
    static QString GetRunParamValue(const QString& AParamName);
    static QString GetRunParamEncConfigIniFileFullPath(bool ARaiseException);
    // An existing folder with one trailing "/".
    static QString GetRunParamLogFilesPath(bool ARaiseException);

    // Programs on Linux carry no version resource: always empty.
    static QString GetFileDetail(const QString& AFilePath, const QString& AKey);
    static QString StripHtmlMarkup(const QString& ASource);
    static QString fPTag(const QString& s);
    static QString SetStingLength(const QString& AHtml);
    static QStringList mParseCSV(const QString& s, QChar ADelimiter, QChar AQuoteChar);
    // The data fields of the current record (or their names) separated by tabs.
    static QString mGetCSVStringFromdxMemData(bool bHeader, TDataSet& dxMemDataMailIndex);
    static QString mPunktRaus(const QString& s);

    // Half away from zero in extended precision; the core's amounts use the same routines.
    static long double RoundUp(long double AX);
    static long double RoundX(long double AValue, int ANk);
    static double MyRound(double AR);
    static void mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr);
    static QDateTime mGetErinnerungDateTime(int iIndex, const QDateTime& dtEndDate);

private:
    static int runTool(const QString& tool, const QStringList& args, bool admin, QString* output = nullptr);
    static bool waitForState(const QString& name, quint16 state);
};

} // namespace Lib::Windows

#pragma once
// Configuration model of the library (unit Lib.Model.Config): TConfig hands out one object per settings
// area on first use. Values are read from or written to their file each time a property is used.
// The library's own settings file is "vq73.ini" beside the executable; it holds INI sections
// (TFirebird, TService) and, in the same file name, the JSON document of TApp. The file holds the
// database password in the family's plain format, so it is kept readable by its owner only.

#include "Lib/Constants.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

enum class TClientServerSslConfigType { sslNone, sslAutomatic, sslManual };
enum class TClientServerSslAutomaticType { sslaNone, sslaZeroSSL };
enum class TClientServerSelectedConfigType { None, Normal, Nginx, Ngrok, CloudflareTunnel };

// Enumeration names as stored; a text that names no value gives ADefault.
QString CharSetToStr(TCharSetType v);
TCharSetType StrToCharSet(const QString& s, TCharSetType ADefault = TCharSetType::csWIN1252);
QString SslConfigToStr(TClientServerSslConfigType v);
TClientServerSslConfigType
StrToSslConfig(const QString& s,
               TClientServerSslConfigType ADefault = TClientServerSslConfigType::sslAutomatic);
QString SslAutomaticTypeToStr(TClientServerSslAutomaticType v);
TClientServerSslAutomaticType
StrToSslAutomaticType(const QString& s,
                      TClientServerSslAutomaticType ADefault = TClientServerSslAutomaticType::sslaNone);
QString SelectedConfigToStr(TClientServerSelectedConfigType v);
TClientServerSelectedConfigType StrToSelectedConfig(
    const QString& s,
    TClientServerSelectedConfigType ADefault = TClientServerSelectedConfigType::CloudflareTunnel);

// Lists of ports kept as text.
class TConfigUtils {
public:
    // Entries separated by "," and by blanks; quoted entries keep their blanks.
    static std::optional<QStringList> PortGetList(const QString& AValue);
    static int PortCount(const QString& AValue);
    // The entries joined with ",", without commas at either end.
    static QString PortJoin(const QStringList& AList);
    // The list's index error.
    [[noreturn]] static void ThrowIndexError(int AIndex);
};

// A settings object that sits on a folder.
class TItem {
public:
    virtual ~TItem() = default;
    virtual QString GetFilePath() const { return FFilePath; }
    // Refuses a folder that does not exist.
    virtual void SetFilePath(const QString& Value);
    static bool IsDECCipherFile(const QString& AFileFullPath);

protected:
    QString FFilePath;
};

// The library's settings file "vq73.ini" beside the executable.
QString LibSettingsFile();
// Values of the enciphered company settings file; this build never reads that file.
bool TryReadEncValue(const QString& AFile, const QString& ASection, QString& AValue, const QString& AKey);
// Path of the enciphered company file once found.
QString& EncConfigIniFilePath();

class TDatabase {
public:
    virtual ~TDatabase() = default;
    QString Host() const;
    void SetHost(const QString& v);
    int Port() const;
    void SetPort(int v);
    QString Database() const;
    void SetDatabase(const QString& v);
    QString UserName() const;
    void SetUserName(const QString& v);
    // Stored as the family's programs read it; the file is kept readable by its owner only.
    QString Password() const;
    void SetPassword(const QString& v);
    QString PathBin() const;
    void SetPathBin(const QString& v);

protected:
    explicit TDatabase(QString ASection) : FSection(std::move(ASection)) {}
    QString read(const QString& key, const QString& def) const;
    void write(const QString& key, const QString& value);
    QString FSection;
};

class TFirebird : public TDatabase {
public:
    TFirebird() : TDatabase(QStringLiteral("FIREBIRD")) {}
    TCharSetType CharSet() const;
    void SetCharSet(TCharSetType v);
    // "WIN1252", or "None".
    QString CharSetStr() const;
};

// Memory figures in MB: total, allocated, free.
using TMemoryMonitorProc = std::function<void(double ATotal, double AAllocated, double AFree)>;

class TService : public TItem {
public:
    TService();
    ~TService() override;
    QString PortStr() const;
    // Entries that are no integers are dropped.
    void SetPortStr(const QString& v);
    int GetPort(int AIndex) const;
    void SetPort(int AIndex, int Value);
    void PortAdd(int AValue);
    int PortCount() const;
    int MaxConnections() const;
    void SetMaxConnections(int v);
    QString ApiKeyPostman() const;
    // The callback runs on the main thread about once a second; nullptr only stops the monitor.
    void ThreadMemoryMonitorStart(TMemoryMonitorProc AProc);
    void ThreadMemoryMonitorStop();
    bool ThreadMemoryMonitorRunning() const;

private:
    QString readValue(const QString& key, const QString& def) const;
    QStringList ports() const;
    void writePorts(const QStringList& l);
    struct Monitor;
    std::shared_ptr<Monitor> FMonitor;
};

// The application settings document: one JSON object per section ("APP") in "vq73.ini". A write never
// replaces a file that holds something other than a JSON document (the INI sections of the same file
// name): it raises ELibException and the file stays as it is.
class TApp {
public:
    TApp();
    virtual ~TApp() = default;
    QString FilePath() const;

    int CustomerId() const;
    void SetCustomerId(int v);
    QString UrlBase() const;
    void SetUrlBase(const QString& v);
    QString UserNameLastLogin() const;
    void SetUserNameLastLogin(const QString& v);
    bool MemoryUsageMonitorEnabled() const;
    void SetMemoryUsageMonitorEnabled(bool v);
    bool IsLogActive() const;
    void SetIsLogActive(bool v);

    // In memory only.
    QString Token, AuthToken, AuthRefreshToken, UserName;
    int UserId = 0;
    QDateTime Expiration, ExpirationRefresh;

    void LogOut();
    virtual void ClearConfig();

    // The member's value as text (empty when missing).
    QString ReadJsonValue(const QString& ASection, const QString& AKey) const;
    // AValue is a JSON value text ("7", "\"x\"", "true").
    void WriteJsonValue(const QString& ASection, const QString& AKey, const std::string& AJsonValue);

protected:
    int readInt(const QString& key, int def) const;
    bool readBool(const QString& key, bool def) const;
    void writeBool(const QString& table, const QString& key, bool v);
    QString FSection = QStringLiteral("APP");

private:
    std::unique_ptr<std::mutex> FLock;
};

class TAppDomira24 : public TApp {
public:
    TAppDomira24();
    ~TAppDomira24() override;
    bool KeepLogged() const;
    void SetKeepLogged(bool v);
    bool FilterShowArchivedObjects() const;
    void SetFilterShowArchivedObjects(bool v);
    QString ServerVersionCentral() const { return FServerVersionCentral; }
    QString ServerVersionClient() const { return FServerVersionClient; }

private:
    QString FServerVersionCentral, FServerVersionClient;
    int FSubscription = -1;
};

class TDomiraItem : public TItem {
public:
    explicit TDomiraItem(const QString& AFilePath) { FFilePath = AFilePath; }
    // Writes the text and announces it (data-has-changed: folder, section, key).
    void WriteIniValue(const QString& AFileName, const QString& ASection, const QString& AValue,
                       const QString& AIdent);

protected:
    QString readText(const QString& file, const QString& section, const QString& key,
                     const QString& def) const;
    int readInt(const QString& file, const QString& section, const QString& key, int def) const;
    bool readBool(const QString& file, const QString& section, const QString& key, bool def) const;
};

class TBkPfad : public TDomiraItem {
public:
    using TDomiraItem::TDomiraItem;
#define LIB_BK_INT(Name, Key)                                                                                \
    int Name() const {                                                                                       \
        return readInt(File(), Section(), QStringLiteral(Key), 0);                                           \
    }                                                                                                        \
    void Set##Name(int v) {                                                                                  \
        WriteIniValue(File(), Section(), QString::number(v), QStringLiteral(Key));                           \
    }
#define LIB_BK_STR(Name, Key)                                                                                \
    QString Name() const {                                                                                   \
        return readText(File(), Section(), QStringLiteral(Key), QString());                                  \
    }                                                                                                        \
    void Set##Name(const QString& v) {                                                                       \
        WriteIniValue(File(), Section(), v, QStringLiteral(Key));                                            \
    }
    LIB_BK_INT(Ip1, "IP1")
    LIB_BK_INT(Ip2, "IP2")
    LIB_BK_INT(Ip3, "IP3")
    LIB_BK_INT(Ip4, "IP4")
    LIB_BK_STR(DatabaseName, "DATABASENAME")
    LIB_BK_STR(DataPFad, "DATAPFAD")
    LIB_BK_INT(Port, "Port")
    LIB_BK_STR(FTPDir, "FTP_DIR")
    LIB_BK_STR(FTPDir_QUANDEL, "FTP_DIR_QUANDEL")
#undef LIB_BK_INT
#undef LIB_BK_STR
    // The deployment's database credentials (TConstants), never from the file.
    QString UserName() const {
        return TConstants::FirebirdUsername();
    }
    QString Password() const {
        return TConstants::FirebirdPassword();
    }
    bool IsDECCipherFile();
    QString EncConfigIniFileFullPath() const {
        return EncConfigIniFilePath();
    }
    static QString File() {
        return QStringLiteral("BKPFAD.INI");
    }
    static QString Section() {
        return QStringLiteral("NETZ");
    }
};

class TDomiraIni : public TDomiraItem {
public:
    using TDomiraItem::TDomiraItem;
    static QString File() { return QStringLiteral("DOMIRA.INI"); }

#define LIB_DI_STR(Name, Sec, Key, Def)                                                                      \
    QString Name() const {                                                                                   \
        return readText(File(), QStringLiteral(Sec), QStringLiteral(Key), Def);                              \
    }                                                                                                        \
    void Set##Name(const QString& v) {                                                                       \
        WriteIniValue(File(), QStringLiteral(Sec), v, QStringLiteral(Key));                                  \
    }
#define LIB_DI_INT(Name, Sec, Key, Def)                                                                      \
    int Name() const {                                                                                       \
        return readInt(File(), QStringLiteral(Sec), QStringLiteral(Key), Def);                               \
    }                                                                                                        \
    void Set##Name(int v) {                                                                                  \
        WriteIniValue(File(), QStringLiteral(Sec), QString::number(v), QStringLiteral(Key));                 \
    }
#define LIB_DI_BOOL(Name, Sec, Key, Def)                                                                     \
    bool Name() const {                                                                                      \
        return readBool(File(), QStringLiteral(Sec), QStringLiteral(Key), Def);                              \
    }                                                                                                        \
    void Set##Name(bool v) {                                                                                 \
        WriteIniValue(File(), QStringLiteral(Sec), v ? QStringLiteral("True") : QStringLiteral("False"),     \
                      QStringLiteral(Key));                                                                  \
    }
#define LIB_DI_WIDTH(Name, Key, Def)                                                                         \
    int Get##Name(int MaxValue) const {                                                                      \
        return readWidth(QStringLiteral(Key), MaxValue, Def);                                                \
    }                                                                                                        \
    void Set##Name(int MaxValue, int Value) {                                                                \
        (void)MaxValue;                                                                                      \
        WriteIniValue(File(), QStringLiteral("Voreinstellungen"), QString::number(Value),                    \
                      QStringLiteral(Key));                                                                  \
    }

    // WebService
    LIB_DI_STR(ClientServerUrl, "WebService", "Url", QString())
    LIB_DI_STR(ClientServerPort, "WebService", "Port", QString())
    LIB_DI_STR(ClientServerMsgSocketPort, "WebService", "MsgSocketPort", QString())
    LIB_DI_STR(ClientServerNgrokFolder, "WebService", "NgrokFolder", QString())
    TClientServerSelectedConfigType ClientServerSelectedConfig() const;
    void SetClientServerSelectedConfig(TClientServerSelectedConfigType v);
    TClientServerSslConfigType ClientServerSslConfig() const;
    void SetClientServerSslConfig(TClientServerSslConfigType v);
    TClientServerSslAutomaticType ClientServerSslAutomaticType() const;
    void SetClientServerSslAutomaticType(TClientServerSslAutomaticType v);
    // With the automatic configuration the executable's "Cert/cert.pem".
    QString ClientServerSslPemPath() const;
    void SetClientServerSslPemPath(const QString& v);
    int ClientServerPortCount() const;
    int GetClientServerPortIndex(int AIndex) const;
    void SetClientServerPortIndex(int AIndex, int Value);
    int ClientServerMsgSocketPortCount() const;
    int GetClientServerMsgSocketPortIndex(int AIndex) const;
    void SetClientServerMsgSocketPortIndex(int AIndex, int Value);
    // Whole entries are compared: adding 81 to "8081" appends it, removing 80 from "80,8080" keeps 8080.
    void ClientServerMsgSocketPortAdd(int APort);
    void ClientServerMsgSocketPortRemove(int APort);

    // MAIL
    LIB_DI_STR(BrowseForFolder, "MAIL", "BrowseForFolder", QString())
    // Whole seconds since 1970 in UTC on disk, local time here; 0 seconds when not set.
    QDateTime EmailVorgangLastDownload() const;
    void SetEmailVorgangLastDownload(const QDateTime& v);
    LIB_DI_INT(EmailVorgangLastDownloadVersion, "MAIL", "EmailVorgangLastDownloadVersion", 0)
    // CRM
    LIB_DI_INT(CRMDateiAnsichtVorgang, "CRM", "DATEI_ANSICHT_VORGANG", 0)
    LIB_DI_BOOL(CRMEmailAutoAbfragen, "CRM", "EMAILAUTOABFRAGEN", false)
    LIB_DI_BOOL(CRMEmailVorgangHeader, "CRM", "EMAIL_VORGANG_HEADER", true)
    LIB_DI_BOOL(CRMEmailVorgangInBetreff, "CRM", "EMAIL_VORGANG_IN_BETREFF", true)
    LIB_DI_BOOL(CRMMailSearchInIMAPServer, "CRM", "MAIL_SEARCH_IMAP_SERVER", false)
    LIB_DI_BOOL(CRMVorgangDokumentenVorschau, "CRM", "VorgangDokumentenVorschau", false)
    LIB_DI_INT(CRMVorgangEditTxZoom, "CRMVORGANGEDIT", "TXZOOM", 100)
    LIB_DI_STR(DocuWareUsername, "DocuWare", "Username", QString())
    LIB_DI_STR(DtaPfadUeb, "DTA", "PfadUeb", QString())
    LIB_DI_BOOL(DtaPROBLZUEB, "DTA", "PROBLZUEB", false)
    LIB_DI_BOOL(EinstellungenUEBAUSWDLG_LISTEDRUCKEN, "EINSTELLUNGEN", "UEBAUSWDLG_LISTEDRUCKEN", false)
    LIB_DI_BOOL(EinstellungenUEBAUSWDLG_PAPIER, "EINSTELLUNGEN", "UEBAUSWDLG_PAPIER", false)
    LIB_DI_BOOL(EinstellungenUEBAUSWDLG_PAPIER_ALLEBANKEN, "EINSTELLUNGEN", "UEBAUSWDLG_PAPIER_ALLEBANKEN",
                false)
    LIB_DI_BOOL(EinstellungenUEBAUSWDLG_PAPIER_SEPA, "EINSTELLUNGEN", "UEBAUSWDLG_PAPIER_SEPA", false)
    LIB_DI_INT(KontakteHaus, "Kontakte", "Haus", 0)
    LIB_DI_INT(KontakteKategorie, "Kontakte", "Kategorie", 0)
    LIB_DI_INT(KontakteVIEW, "Kontakte", "VIEW", 0)
    LIB_DI_STR(ProxyServer, "ProxyInternet", "Server", QString())
    LIB_DI_STR(ProxyPort, "ProxyInternet", "Port", QStringLiteral("0"))
    LIB_DI_STR(ProxyUsername, "ProxyInternet", "Username", QString())
    // Stored as the family's programs read it; the file is then kept readable by its owner only.
    QString ProxyPassword() const;
    void SetProxyPassword(const QString& v);
    LIB_DI_BOOL(ProxyUseSSO, "ProxyInternet", "UseSSO", false)
    // A day number since 30.12.1899 in the process's number format; day 0 when not set.
    QDateTime AnalyticsLastQuestion() const;
    void SetAnalyticsLastQuestion(const QDateTime& v);
    // Voreinstellungen
    LIB_DI_INT(FB40_RemotePort, "Voreinstellungen", "FB40_RemotePort", 3056)
    LIB_DI_INT(FB50_RemotePort, "Voreinstellungen", "FB50_RemotePort", 3059)
    LIB_DI_BOOL(AbrStatus, "Voreinstellungen", "AbrStatus", false)
    LIB_DI_BOOL(Updatebuttonanzeigen, "Voreinstellungen", "Updatebuttonanzeigen", false)
    LIB_DI_BOOL(Verwaltungszeitraum, "Voreinstellungen", "Verwaltungszeitraum", false)
    LIB_DI_STR(NachweisPfad, "Voreinstellungen", "NACHWEISPFAD", QString())
    LIB_DI_BOOL(SbbSmtpAuthLoginDeakt, "Voreinstellungen", "SMTP_AUTHLOGIN_DEAKT", false)
    LIB_DI_BOOL(SbbSmtpLog, "Voreinstellungen", "SMTP_Log", false)
    LIB_DI_BOOL(SbbPop3APopDeakt, "Voreinstellungen", "POP3_APOP_DEAKT", false)
    LIB_DI_BOOL(SbbPop3Log, "Voreinstellungen", "POP3_LOG", false)
    LIB_DI_INT(SbbPop3MailMaxLineLength, "Voreinstellungen", "POP3_MAIL_MAXLINELENGTH_I", 0)
    LIB_DI_BOOL(SbbIsPop3MailMaxLineLength, "Voreinstellungen", "POP3_MAIL_MAXLINELENGTH_B", false)
    LIB_DI_BOOL(SbbImapAuthLoginAkt, "Voreinstellungen", "IMAP_AUTHLOGIN_AKT", false)
    LIB_DI_BOOL(SbbImapLog, "Voreinstellungen", "IMAP_LOG", false)
    LIB_DI_BOOL(SbbImapOnDemand, "Voreinstellungen", "IMAP_Alle30Tage", false)
    // Always false when read.
    bool SbbImapDump() const {
        return false;
    }
    void SetSbbImapDump(bool v) {
        WriteIniValue(File(), QStringLiteral("Voreinstellungen"),
                      v ? QStringLiteral("True") : QStringLiteral("False"), QStringLiteral("IMAP_DUMP"));
    }
    LIB_DI_BOOL(SbbRenegotiationAttackPreventionMode, "Voreinstellungen", "RenegotiationAttackPreventionMode",
                false)
    // -1 when missing or no integer.
    int GetCRMMailKontoStandard(int AIdMitarbeiter) const;
    void SetCRMMailKontoStandard(int AIdMitarbeiter, int Value);
    QString CRMVorgangDocRootPfad() const;
    QString CRMAufgabeDocRootPfad() const;

    // Column widths: a stored width only enlarges a column, up to MaxValue.
    LIB_DI_WIDTH(ObjWidthOnr, "ObjWidth_ONR", 30)
    LIB_DI_WIDTH(ObjWidthOBez, "ObjWidth_OBEZ", 166)
    LIB_DI_WIDTH(ObjWidthOStrasse, "ObjWidth_OSTRASSE", 184)
    LIB_DI_WIDTH(ObjWidthOPlzOrt, "ObjWidth_OPLZORT", 184)
    LIB_DI_WIDTH(ObjWidthArt, "ObjWidth_ART", 124)
    LIB_DI_WIDTH(ObjWidthVerwaltungsArt, "ObjWidth_VerwaltungsArt", 64)
    LIB_DI_WIDTH(ObjWidthHmName, "ObjWidth_HMNAME", 214)
    LIB_DI_WIDTH(ObjWidthHmTel, "ObjWidth_HMTEL", 124)
    LIB_DI_WIDTH(ObjWidthVerwalter, "ObjWidth_Verwalter", 64)
    LIB_DI_WIDTH(ObjWidthBKZeit, "ObjWidth_BKZeit", 124)
    LIB_DI_WIDTH(EinWidthEnr, "EinWidth_ENR", 44)
    LIB_DI_WIDTH(EinWidthEbez, "EinWidth_EBEZ", 154)
    LIB_DI_WIDTH(EinWidthBewStatus, "EinWidth_BewStatus", 64)
    LIB_DI_WIDTH(EinWidthBName, "EinWidth_BNAME", 200)
    LIB_DI_WIDTH(EinWidthBZusatz, "EinWidth_BZusatz", 124)
    LIB_DI_WIDTH(EinWidthEName, "EinWidth_ENAME", 200)
    LIB_DI_WIDTH(EinWidthEZusatz, "EinWidth_EZusatz", 124)
    LIB_DI_WIDTH(EinWidthArt, "EinWidth_ART", 124)
    LIB_DI_WIDTH(EinWidthBTel, "EinWidth_BTEL", 124)
    LIB_DI_WIDTH(EinWidthETel1, "EinWidth_ETEL1", 124)
    LIB_DI_WIDTH(EinWidthLEVBew, "EinWidth_LEVBew", 64)
    LIB_DI_WIDTH(EinWidthLEVEig, "EinWidth_LEVEig", 64)
    LIB_DI_WIDTH(EinWidthBewPostanschrift, "EinWidth_BEWPOSTANSCHRIFT", 64)
    LIB_DI_WIDTH(EinWidthEigPostanschrift, "EinWidth_EIGPOSTANSCHRIFT", 64)
    LIB_DI_WIDTH(EinWidthEMailBew, "EinWidth_EMailBew", 124)
    LIB_DI_WIDTH(EinWidthEMailEig, "EinWidth_EMailEig", 124)
    LIB_DI_WIDTH(EinWidthFrei1, "EinWidth_Frei1", 124)
    LIB_DI_WIDTH(EinWidthFrei2, "EinWidth_Frei2", 124)
    LIB_DI_WIDTH(EinWidthFrei3, "EinWidth_Frei3", 124)
    LIB_DI_WIDTH(EinWidthFrei4, "EinWidth_Frei4", 124)
    LIB_DI_WIDTH(EinWidthFrei5, "EinWidth_Frei5", 124)
#undef LIB_DI_STR
#undef LIB_DI_INT
#undef LIB_DI_BOOL
#undef LIB_DI_WIDTH
    // The spelling of the family's interface.
    void SetEinWidtBewPostanschrift(int MaxValue, int Value) {
        SetEinWidthBewPostanschrift(MaxValue, Value);
    }
    void SetEinWidtEigPostanschrift(int MaxValue, int Value) {
        SetEinWidthEigPostanschrift(MaxValue, Value);
    }

private:
    int readWidth(const QString& key, int MaxValue, int def) const;
    QStringList portList(const QString& key) const;
};

class TDomira {
public:
    TDomira();
    QString FilePath() const { return FFilePath; }
    QString PublicFilePath() const { return FPublicFilePath; }
    QString IniPath() const { return FIniPath; }
    QString IniPublicPath() const { return FIniPublicPath; }
    TDomiraIni& DomiraIni();
    TDomiraIni& DomiraIniPublic();
    TBkPfad& BkPfad();
    bool IsServer() const;
    // Created when missing.
    QString PublicFilePathTemp() const;

private:
    QString FFilePath, FPublicFilePath, FIniPath, FIniPublicPath;
    std::unique_ptr<TDomiraIni> FDomiraIni, FDomiraIniPublic;
    std::unique_ptr<TBkPfad> FBkPfad;
};

class TConfig {
public:
    TConfig();
    ~TConfig();
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    QString BaseUrl;
    // BaseUrl without slashes at either end, with one "/" appended; raises when it is blank.
    QString UrlBase() const;
    TFirebird& Firebird();
    TService& Service();
    TDomira& Domira();
    TApp& App();
    TAppDomira24& AppDomira24();

private:
    std::unique_ptr<TFirebird> FFirebird;
    std::unique_ptr<TService> FService;
    std::unique_ptr<TApp> FApp;
    std::unique_ptr<TAppDomira24> FAppDomira24;
    std::unique_ptr<TDomira> FDomira;
};

#pragma once
// A program folder of its own (fresh copies of the shipped databases, the deployment settings), a
// documents folder of its own and the program's global objects created in the program block's order,
// with the main window shown offscreen by the test.

#include "Lib/Constants.h"
#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/mcamain.h"
#include "core/uGlobaleObjekte.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/CrashReport.h"
#include "platform/sys/Paths.h"
#include "platform/sys/ProcessFormats.h"
#include "platform/ui/MsgDlg.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace maintest {

inline tsys::TReportingApplication& app() {
    static int argc = 1;
    static char name[] = "test_core_main";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the end of the process tears down Qt's own globals first.
    static auto* a = [] {
        auto* app = new tsys::TReportingApplication(argc, argv);
        tsys::SetProcessFormatSettings();
        return app;
    }();
    return *a;
}

// An embedded connection to a database file, for preparing and checking data from outside.
struct Direct {
    explicit Direct(const QString& path) : tr(&db) {
        db.DatabaseName = path;
        db.Params << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=")
                  << QStringLiteral("lc_ctype=UTF8");
        db.DefaultTransaction = &tr;
        db.Open();
    }
    void exec(const QString& sql) {
        db.ExecuteImmediate(sql, &tr);
        tr.CommitRetaining();
    }
    QVariant scalar(const QString& sql) {
        TIBQuery q(&db);
        q.SetSQL(sql);
        q.Open();
        const QVariant v = q.Eof() ? QVariant() : q.Fields(0).Value();
        q.Close();
        return v;
    }
    TIBDatabase db;
    TIBTransaction tr;
};

class MainTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(prog.isValid() && docs.isValid());
        progDir = prog.path() + QLatin1Char('/');
        QDir().mkpath(progDir + QStringLiteral("Daten"));
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            const QString target = progDir + QStringLiteral("Daten/") + QString::fromLatin1(f);
            ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(QString::fromLatin1(f)), target));
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        WriteDeployment(QStringLiteral("SYSDBA"), QString());
        tsys::SetProgramDir(progDir);
        qputenv("TARVION_DOCUMENTS_DIR", docs.path().toUtf8());
    }

    void TearDown() override {
        Destroy();
        tsys::SetProgramDir(QString());
        qunsetenv("TARVION_DOCUMENTS_DIR");
    }

    void WriteDeployment(const QString& user, const QString& password) {
        const QString file = progDir + QStringLiteral("deployment.ini");
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("Zugang"), QStringLiteral("FirebirdUsername"), user);
        ini.WriteString(QStringLiteral("Zugang"), QStringLiteral("FirebirdPasswordBK"), password);
        ini.WriteString(QStringLiteral("Zugang"), QStringLiteral("FirebirdPassword"), password);
        ini.WriteString(QStringLiteral("Zugang"), QStringLiteral("PkStr"), QStringLiteral("Test"));
        // No online services: a start sends nothing into the network.
        ini.WriteString(QStringLiteral("Web"), QStringLiteral("Basis"), QString());
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TConstants::SetDeploymentFile(file);
    }

    // The global objects in the program block's order; the main window is not shown yet.
    void Create() {
        CreateGlobConnection();
        mGlobaleObjekteErzeugen(true, true);
    }

    // Creates the objects and shows the main window, which runs the start sequence.
    void Start() {
        Create();
        Main->show();
    }

    void Destroy() {
        if (!Main && !Vars) return;
        mGlobaleObjekteFreigeben();
    }

    QString dataFile() const { return progDir + QStringLiteral("Daten/TARVION.FDB"); }
    QString iniFile() const { return docs.path() + QStringLiteral("/Tarvion/TARVION.INI"); }

    // Clicks a command (or a group header) of the navigation bar.
    static void ClickNav(const QString& group, const QString& caption = QString()) {
        QTreeWidgetItem* item = Main->NavItem(group, caption);
        ASSERT_NE(item, nullptr) << group.toStdString() << " / " << caption.toStdString();
        QTreeWidget* nav = Main->dxNavBarMain;
        QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(item).center());
    }

    QTemporaryDir prog;
    QTemporaryDir docs;
    QString progDir;
};

} // namespace maintest

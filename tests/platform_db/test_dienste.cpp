// The services manager through the test server: a backup the server streams to this program holds
// every row.

#include "platform/db/IBServices.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::Rows;

namespace {

QString testUser() {
    return qEnvironmentVariable("TARVION_TEST_FB_USER");
}
QString testPassword() {
    return qEnvironmentVariable("TARVION_TEST_FB_PASSWORD");
}
QString server() {
    return qEnvironmentVariable("TARVION_TEST_FB_HOST") + '/' + qEnvironmentVariable("TARVION_TEST_FB_PORT");
}

QStringList alleZeilen(const QString& name, const QString& user, const QString& password) {
    TIBDatabase db;
    TIBTransaction tr(&db);
    db.DefaultTransaction = &tr;
    db.DatabaseName = name;
    db.Params << "user_name=" + user << "password=" + password << "lc_ctype=UTF8";
    db.Open();
    TIBQuery q(&db, &tr);
    q.SetSQL("select ID, TXT from T order by ID");
    q.Open();
    QStringList r = Rows(q);
    q.Close();
    tr.Commit();
    db.Close();
    return r;
}

// A backup large enough that the server keeps this program waiting between its pieces ("not ready").
TEST(FirebirdServerDienste, StreamedBackupRestoresEveryRow) {
    TARVION_NEEDS_TEST_SERVER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString quelle = dir.path() + "/quelle.fdb";
    const QString ziel = dir.path() + "/ziel.fdb";
    // Made by the embedded engine in the test user's name: the user owns it and may back it up.
    TIBDatabase::CreateDatabase(quelle, testUser(), QString(), QStringLiteral("UTF8"), 8192);
    {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = quelle;
        db.Params << "user_name=" + testUser() << "lc_ctype=UTF8";
        db.Open();
        db.ExecuteImmediate("create table T (ID integer not null primary key, TXT varchar(200))", &tr);
        tr.Commit();
        tr.StartTransaction();
        db.ExecuteImmediate("execute block as declare i integer = 0; begin while (i < 60000) do begin "
                            "insert into T values (:i, uuid_to_char(gen_uuid()) || ' ' || "
                            "uuid_to_char(gen_uuid()) || ' ' || :i); i = i + 1; end end",
                            &tr);
        tr.Commit();
        db.Close();
    }
    const QStringList vorher = alleZeilen(quelle, testUser(), QString());
    ASSERT_EQ(vorher.size(), 60000);
    {
        // Each connection, the server's backup too, first waits a while: the server's first replies
        // have no data yet and say so.
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DefaultTransaction = &tr;
        db.DatabaseName = quelle;
        db.Params << "user_name=" + testUser() << "lc_ctype=UTF8";
        db.Open();
        db.ExecuteImmediate("create trigger LANGSAM on connect as declare t0 timestamp; begin t0 = "
                            "cast('NOW' as timestamp); while (datediff(millisecond from t0 to cast('NOW' as "
                            "timestamp)) < 2000) do t0 = t0; end",
                            &tr);
        tr.Commit();
        db.Close();
    }

    QByteArray sicherung;
    int stuecke = 0;
    {
        TIBBackupService b;
        b.ServerName = server();
        b.Params = {"user_name=" + testUser(), "password=" + testPassword()};
        b.DatabaseName = quelle;
        b.NoGarbageCollection = true;
        b.Attach();
        b.RunStream([&](const QByteArray& d) {
            sicherung += d;
            ++stuecke;
        });
        b.Detach();
    }
    EXPECT_GT(stuecke, 1);
    ASSERT_GT(sicherung.size(), 2 * 1024 * 1024);

    // Restored by gbak from the file this program wrote (the test user may not create databases).
    const QString datei = dir.path() + "/gestreamt.fbk";
    {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(sicherung), sicherung.size());
    }
    QProcess gbak;
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.setStandardInputFile(QProcess::nullDevice());
    gbak.start("gbak", {"-c", "-v", datei, ziel, "-user", "SYSDBA"});
    ASSERT_TRUE(gbak.waitForFinished(300000));
    const QString ausgabe = QString::fromLocal8Bit(gbak.readAll());
    ASSERT_EQ(gbak.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains("finishing, closing, and going home")) << ausgabe.right(2000).toStdString();
    EXPECT_EQ(alleZeilen(ziel, "SYSDBA", QString()), vorher);
}
} // namespace

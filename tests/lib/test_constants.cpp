// Deployment credentials and the library's fixed texts.

#include "Lib/Constants.h"
#include "Lib/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the static TConstants at one INI file after another and checks what its accessors return
// or throw. The path is static state shared by the whole test program, so the tests that set it
// put an empty QString back as their last step. The last test compares built-in texts and sets no
// path.
TEST(ConstantsTest, ReadsTheDeploymentFile) {
    QTemporaryDir dir;
    const QString f = dir.path() + "/deployment.ini";
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A comma inside a value must survive as part of one string, and a key with nothing after its
    // equals sign counts as present and empty.
    out.write(
        "[Zugang]\nFirebirdUsername=TARVION\nFirebirdPasswordBK=geheim,1\nFirebirdPassword=\nPkStr=abc\n");
    out.close();
    TConstants::SetDeploymentFile(f);
    EXPECT_EQ(TConstants::FirebirdUsername(), "TARVION");
    EXPECT_EQ(TConstants::FirebirdPasswordBK(), "geheim,1");
    EXPECT_EQ(TConstants::FirebirdPassword(), "");
    EXPECT_EQ(TConstants::PkStr(), "abc");
    EXPECT_EQ(TConstants::PkStr(), TConstants::PkStr());

    // Setting a path to an absent file does not throw here; the next read does, so values from the
    // previous file must not be served.
    TConstants::SetDeploymentFile(dir.path() + "/fehlt.ini");
    try {
        TConstants::FirebirdUsername();
        FAIL();
    } catch (const ELibException& e) {
        EXPECT_TRUE(e.Message().contains("fehlt"));
    }
    QFile part(dir.path() + "/teil.ini");
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("[Zugang]\nFirebirdUsername=X\n");
    part.close();
    TConstants::SetDeploymentFile(part.fileName());
    // The file exists but lacks this key, which throws, unlike the empty FirebirdPassword above.
    EXPECT_THROW(TConstants::PkStr(), ELibException);
    TConstants::SetDeploymentFile(QString());
}

TEST(ConstantsTest, TheBuildInstallsAnOwnerOnlyFile) {
    const QString f = QStringLiteral(TARVION_BUILD_DIR) + "/deployment.ini";
    ASSERT_TRUE(QFile::exists(f));
    const auto p = QFile::permissions(f);
    // The mask is non-zero as soon as either bit is set.
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TConstants::SetDeploymentFile(f);
    EXPECT_FALSE(TConstants::FirebirdUsername().isEmpty());
    EXPECT_FALSE(TConstants::PkStr().isEmpty());
    TConstants::SetDeploymentFile(QString());
}

TEST(ConstantsTest, FixedTexts) {
    // An empty argument is replaced by "Data"; other text is trimmed first.
    EXPECT_EQ(TConstants::GetMsgWouldYouLikeToRemoveData(""), "Möchten Sie dies wirklich löschen Data?");
    EXPECT_EQ(TConstants::GetMsgWouldYouLikeToRemoveData("  Mieter "),
              "Möchten Sie dies wirklich löschen Mieter?");
    EXPECT_EQ(TConstants::MinVersionAppDomira24ClientServer(), "2022.0.20");
    EXPECT_THROW(TConstants::MinVersionServer(), ELibException);
}

} // namespace

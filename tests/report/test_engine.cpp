// Generation: band kinds and their order, page breaks, stretch, groups and aggregates, the name
// hooks and events, load errors, parameters, and the template format's round trip.

#include "platform/db/IBQuery.h"
#include "platform/report/ReportModel.h"
#include "tests/report/ReportTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

using namespace reporttest;

namespace {

// Loads report templates from XML text, generates pages over the small fixture database and
// compares the texts, places and order of what was printed. Handlers are attached after FromXml
// and before Generate, which is when they take effect; what is wrong in the template alone is
// thrown by the first, what needs data or parameters by the second. This template holds every band
// kind and is shared by several tests, one of which alters it by text replacement, so a changed
// name, height or attribute order here reaches into them.
const char* const kAllBands = R"~(<?xml version="1.0" encoding="UTF-8"?>
<report name="Alle" title="Bandtest">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <dataset name="K"><sql>select ID, NAME, GRP from KOPF order by ID</sql></dataset>
  <dataset name="P"><sql>select KID, NR, TEXT, BETRAG from POS order by KID, NR</sql></dataset>
  <band kind="title" name="T" height="5"><label name="TL" caption="Titel"/></band>
  <band kind="pageheader" name="PH" height="5"><sysdata name="PN" data="pageofcount" caption="Seite "/></band>
  <band kind="columnheader" name="CH" height="5"><label name="CHL" caption="Spalten"/></band>
  <band kind="groupheader" name="G" height="5" master="D" expression="K.GRP" footer="GF">
    <expression name="GT" expression="'Gruppe ' + STR(K.GRP)"/></band>
  <band kind="detail" name="D" height="5" dataset="K"><field name="DN" dataset="K" field="NAME"/></band>
  <band kind="child" name="DC" height="5" parent="D"><label name="DCL" caption="Kind"/></band>
  <band kind="subdetailheader" name="SH" height="5"><label name="SHL" caption="Posten"/></band>
  <band kind="subdetail" name="S" height="5" dataset="P" master="D" link="KID=ID" header="SH" footer="SF" printIfEmpty="true">
    <field name="ST" dataset="P" field="TEXT"/>
    <field name="SB" left="40" dataset="P" field="BETRAG" mask="#,##0.00"/></band>
  <band kind="subdetailfooter" name="SF" height="5">
    <expression name="SS" expression="SUM(P.BETRAG)" mask="#,##0.00" reset="SF"/></band>
  <band kind="groupfooter" name="GF" height="5">
    <expression name="GS" expression="SUM(P.BETRAG)" mask="#,##0.00" reset="GF"/>
    <expression name="GC" left="40" expression="COUNT()" over="D" reset="GF"/></band>
  <band kind="summary" name="SU" height="5">
    <expression name="SUS" expression="SUM(P.BETRAG)" mask="#,##0.00"/>
    <expression name="SUN" left="40" expression="STR(COUNT(P.BETRAG)) + '/' + STR(MIN(P.BETRAG)) + '/' + STR(MAX(P.BETRAG)) + '/' + STR(AVG(P.BETRAG))"/>
    <sysdata name="SUD" left="80" data="detailno" caption="Zeilen: "/></band>
  <band kind="pagefooter" name="PF" height="5"><label name="PFL" caption="Fuß"/></band>
</report>)~";

// Every test gets a database of its own, so rows and procedures one test adds are not seen by the
// next.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override { m_db = FixtureDb(); }
    std::unique_ptr<testsupport::TestDatabase> m_db;
};

TEST_F(ReportEngineTest, EveryBandKindPrintsInItsPlace) {
    auto r = TReport::FromXml(kAllBands, "7");
    // Hooks into AfterPrint of the bands and therefore has to come before Generate; a band that a
    // test gives its own AfterPrint later would drop out of the log.
    auto log = RecordBands(*r);
    auto pages = Generate(*r, m_db->db());
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 1);
    // The group header comes only when K.GRP changes: before Anna and before Cora, not before
    // Bert, who shares group 1 with Anna. A group's footer follows the last sub-detail footer of
    // its last row and stands ahead of the next group header. The child band follows its detail
    // directly, before the positions begin.
    EXPECT_EQ(log->join(' '), "PH T CH G D DC SH S S S SF D DC SH S SF GF G D DC SH S S SF GF SU PF");
    const TReportPage& p = pages->pages[0];
    EXPECT_EQ(Texts(p, "PN"), QStringList{"Seite 1 von 1"});
    EXPECT_EQ(Texts(p, "GT"), (QStringList{"Gruppe 1", "Gruppe 2"}));
    EXPECT_EQ(Texts(p, "DN"), (QStringList{"Anna", "Bert", "Cora"}));
    // Bert has no rows: with print-if-empty his sub-detail prints once with empty fields.
    EXPECT_EQ(Texts(p, "ST"), (QStringList{"a1", "a2", "a3", "", "c1", "c2"}));
    EXPECT_EQ(Texts(p, "SB"), (QStringList{"10,00", "20,50", "0,25", "", "100,00", "-0,75"}));
    // The reset at SF starts the sum anew for each person: 10.00 + 20.50 + 0.25 = 30.75 for Anna,
    // 0 for Bert, 100.00 - 0.75 = 99.25 for Cora.
    EXPECT_EQ(Texts(p, "SS"), (QStringList{"30,75", "0,00", "99,25"}));
    // The same sum with its reset at GF runs on through a group, so group 1 holds Anna's 30.75 and
    // nothing from Bert.
    EXPECT_EQ(Texts(p, "GS"), (QStringList{"30,75", "99,25"}));
    // COUNT() over D counts detail rows and not positions: Anna and Bert make 2, Cora 1.
    EXPECT_EQ(Texts(p, "GC"), (QStringList{"2", "1"}));
    EXPECT_EQ(Texts(p, "SUS"), QStringList{"130,00"});
    // The empty line printed for Bert does not enter the aggregates: the count stays 5 and the
    // average is 130 / 5 = 26.
    EXPECT_EQ(Texts(p, "SUN"), QStringList{"5/-0,75/100/26"});
    EXPECT_EQ(Texts(p, "SUD"), QStringList{"Zeilen: 3"});
    // Title below the page header, page footer at the bottom margin.
    EXPECT_DOUBLE_EQ(Item(p, "PN")->rect.top(), 10);
    EXPECT_DOUBLE_EQ(Item(p, "TL")->rect.top(), 15);
    EXPECT_DOUBLE_EQ(Item(p, "CHL")->rect.top(), 20);
    // 282 mm: the footer is placed up from the bottom margin, however short the content above it
    // is.
    EXPECT_DOUBLE_EQ(Item(p, "PFL")->rect.top(), 297 - 10 - 5);
    EXPECT_DOUBLE_EQ(Item(p, "SB")->rect.left(), 10 + 40);
}

TEST_F(ReportEngineTest, SubDetailOverThreePagesRepeatsItsHeaders) {
    // Adds a4 to a25, 22 rows of 1.00 each, so that Anna has 25 positions and needs three pages.
    for (int n = 4; n <= 25; ++n)
        m_db->exec(QStringLiteral("insert into POS values (1, %1, 'a%1', 1.00)").arg(n));
    // The replacements below look for the exact text of the shared template. One that finds
    // nothing changes nothing and raises no error; the mistake then shows only as wrong page
    // contents further down.
    QString xml = kAllBands;
    xml.replace(R"~(<page width="210" height="297" left="10" top="10" right="10" bottom="10"/>)~",
                R"~(<page width="210" height="100" left="10" top="10" right="10" bottom="10"/>)~");
    xml.replace("from KOPF order by ID", "from KOPF where ID = 1");
    xml.replace(R"~(<band kind="pageheader" name="PH" height="5">)~",
                R"~(<band kind="pageheader" name="PH" height="10">)~");
    xml.replace(R"~(<band kind="detail" name="D" height="5")~",
                R"~(<band kind="detail" name="D" height="10")~");
    xml.replace(R"~(<band kind="pagefooter" name="PF" height="5">)~",
                R"~(<band kind="pagefooter" name="PF" height="10">)~");
    xml.replace(R"~(<band kind="child" name="DC" height="5" parent="D">)~",
                R"~(<band kind="child" name="DC" height="5" parent="D" enabled="false">)~");
    xml.replace(R"~(<band kind="title" name="T" height="5">)~",
                R"~(<band kind="title" name="T" height="5" enabled="false">)~");
    xml.replace(R"~(printIfEmpty="true")~", R"~(printIfEmpty="true" repeatHeader="true")~");
    auto r = TReport::FromXml(xml, "7");
    // Switched off in the loaded report instead of in the text. Without the group and summary
    // bands only the heights in the calculation below take up space.
    for (const char* band : {"G", "GF", "SU"})
        r->FindBand(band)->enabled = false;
    auto pages = Generate(*r, m_db->db());
    // Body ends at 100 − 10 − 10 (footer) = 80. Page 1: header 10–20, column header –25, detail –35,
    // sub-detail header –40, rows 40–80: a1…a8. Pages 2, 3: header, column header, sub-detail header
    // up to 30, ten rows: a9…a18, then a19…a25 and the sub-detail footer.
    ASSERT_EQ(pages->PageCount(), 3);
    QStringList rows[3];
    for (int i = 0; i < 3; ++i) {
        const TReportPage& p = pages->pages[i];
        EXPECT_EQ(Texts(p, "CHL"), QStringList{"Spalten"}) << "page " << i + 1;
        EXPECT_EQ(Texts(p, "SHL"), QStringList{"Posten"}) << "page " << i + 1;
        EXPECT_EQ(Texts(p, "PFL"), QStringList{"Fuß"}) << "page " << i + 1;
        // Every page carries the final total, the first one too, although the number of pages is
        // settled only when the last row has been placed.
        EXPECT_EQ(Texts(p, "PN"), QStringList{QStringLiteral("Seite %1 von 3").arg(i + 1)});
        rows[i] = Texts(p, "ST");
    }
    EXPECT_EQ(rows[0].join(','), "a1,a2,a3,a4,a5,a6,a7,a8");
    EXPECT_EQ(rows[1].join(','), "a9,a10,a11,a12,a13,a14,a15,a16,a17,a18");
    EXPECT_EQ(rows[2].join(','), "a19,a20,a21,a22,a23,a24,a25");
    EXPECT_EQ(Texts(pages->pages[2], "SS"), QStringList{"52,75"}); // 30.75 + 22 × 1.00
    // On a following page the sub-detail header comes after the 10 mm margin, the page header of
    // 10 mm and the column header of 5 mm: 25.
    EXPECT_DOUBLE_EQ(Item(pages->pages[1], "SHL")->rect.top(), 25);
}

TEST_F(ReportEngineTest, NewPageAndKeepTogether) {
    // The placeholder in the detail band takes the attributes of each case; everything else stays
    // the same, so any difference in the pages comes from them. The body reaches from 10 to 90 mm,
    // room for five bands of 15 mm with 5 mm left over.
    const char* xml = R"~(<report>
  <page width="210" height="100" left="10" top="10" right="10" bottom="10"/>
  <dataset name="K"><sql>select ID, NAME from KOPF order by ID</sql></dataset>
  <band kind="detail" name="D" height="15" dataset="K" %1><field name="DN" dataset="K" field="NAME"/></band>
  <band kind="child" name="DC" height="15" parent="D"><label name="DCL" caption="Kind"/></band>
  <band kind="summary" name="SU" height="5"><label name="SUL" caption="Ende"/></band>
</report>)~";
    // With keepTogether the detail and its child are placed as one block of 30 mm: Cora would
    // start at 70 and end at 100, past 90, so both move to the next page. With newPageBefore the
    // first row stays on page 1, so no empty page comes ahead of Anna.
    struct Case {
        const char* attrs;
        const char* pages; // per page the names, children and the summary, pages split by '|'
    } cases[] = {
        // 10–25 Anna, –40 child, –55 Bert, –70 child, –85 Cora; her child would end at 100 > 90.
        {"", "Anna Kind Bert Kind Cora|Kind Ende"},
        {R"~(keepTogether="true")~", "Anna Kind Bert Kind|Cora Kind Ende"},
        {R"~(newPageBefore="true")~", "Anna Kind|Bert Kind|Cora Kind Ende"},
        {R"~(newPageAfter="true")~", "Anna Kind|Bert Kind|Cora Kind Ende"}, // no empty page at the end
    };
    for (const Case& c : cases) {
        auto r = TReport::FromXml(QString::fromUtf8(xml).arg(QString::fromUtf8(c.attrs)), "7");
        auto pages = Generate(*r, m_db->db());
        QStringList perPage;
        for (const auto& p : pages->pages) {
            QStringList seq;
            for (const auto& it : p.items)
                if (it.kind == TPageItem::Kind::Text) seq << it.text;
            perPage << seq.join(' ');
        }
        EXPECT_EQ(perPage.join('|'), QString::fromUtf8(c.pages)) << c.attrs;
    }
}

TEST_F(ReportEngineTest, StretchedMemoGrowsItsBandAndMovesWhatFollows) {
    // The carriage returns are written as character references because an XML reader turns a
    // literal one into a line feed. The memo text so holds CR, LF, CR LF and LF CR in this order,
    // four breaks and five lines.
    const char* xml = R"~(<report>
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <band kind="title" name="T" height="10" stretch="true">
    <memo name="M" left="0" top="0" width="100" height="4" stretch="true">Zeile 1&#13;Zeile 2
Zeile 3&#13;
Zeile 4
&#13;Zeile 5</memo>
    <label name="L" left="0" top="5" width="50" height="5" caption="darunter"/>
    <label name="W" left="120" top="0" width="20" height="5" wordwrap="true" stretch="true" caption="ein recht langer Text in schmaler Spalte"/>
  </band>
  <band kind="summary" name="SU" height="5"><label name="SUL" caption="Ende"/></band>
</report>)~";
    auto r = TReport::FromXml(xml, "7");
    auto pages = Generate(*r, m_db->db());
    const TReportPage& p = pages->pages[0];
    // CR, LF, CR LF and LF CR each break one line.
    EXPECT_EQ(Texts(p, "M"), (QStringList{"Zeile 1", "Zeile 2", "Zeile 3", "Zeile 4", "Zeile 5"}));
    // Line heights depend on the fonts of the machine, so the expected places are calculated from
    // this one. At 4 mm, for example, the memo would grow from 4 to 20 mm and the label would move
    // down by 16, from 15 to 31 mm.
    const double lh = ReportMetrics::LineHeight(r->ElementFont(*r->FindElement("M")));
    ASSERT_GT(lh, 3);
    ASSERT_LT(lh, 5);
    // The memo grew by 5 lines − 4 mm; the label below it moved down by as much.
    EXPECT_NEAR(Item(p, "L")->rect.top(), 10 + 5 + (5 * lh - 4), 1e-9);
    const QStringList wrapped = Texts(p, "W");
    // Three lines or more prove that the text really wrapped; joined again with blanks they must
    // give the whole caption, so no word is lost at a break.
    ASSERT_GE(wrapped.size(), 3);
    EXPECT_EQ(wrapped.join(' '), "ein recht langer Text in schmaler Spalte");
    for (const QString& line : wrapped)
        EXPECT_LE(ReportMetrics::TextWidth(r->ElementFont(*r->FindElement("W")), line), 20.0);
    // The band ends below its tallest element: the summary follows there.
    const double bandBottom = 10 + std::max(5 + 5 + (5 * lh - 4), wrapped.size() * lh);
    EXPECT_NEAR(Item(p, "SUL")->rect.top(), bandBottom, 1e-9);
}

TEST_F(ReportEngineTest, HandlersChangingElementsBetweenRowsAreFollowed) {
    // Per row of KOPF: a wrapped label whose font a handler enlarges for Bert, a group number whose
    // mask it changes for Bert (Anna has the same number), and two elements of a stretching band whose
    // places it swaps for Cora (the memo then lies on top and pushes the label).
    const char* xml = R"~(<report>
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <dataset name="K"><sql>select ID, NAME, GRP from KOPF order by ID</sql></dataset>
  <band kind="detail" name="D" height="30" dataset="K" stretch="true">
    <field name="N" left="150" top="0" width="20" height="5" dataset="K" field="GRP" mask="0.00"/>
    <label name="A" left="0" top="0" width="50" height="5" caption="oben"/>
    <memo name="B" left="0" top="10" width="50" height="4" stretch="true">eins&#13;zwei&#13;drei</memo>
    <label name="W" left="100" top="0" width="40" height="5" wordwrap="true" stretch="true" caption="ein Text, der in der Spalte umbricht"/>
  </band>
</report>)~";
    auto r = TReport::FromXml(xml, "7");
    int row = 0;
    // The handler writes into the report's own elements, so it sets every property on every row,
    // in both directions. If it set only the special values, Bert's font and mask would still be
    // there when Cora is printed.
    r->FindBand("D")->BeforePrint = [&](TReportBand& band, bool&) {
        ++row;
        band.FindElement("W")->font.size = row == 2 ? 14 : 0;
        band.FindElement("N")->mask = row == 2 ? "0 \"Stück\"" : "0.00";
        band.FindElement("A")->top = row == 3 ? 10 : 0;
        band.FindElement("B")->top = row == 3 ? 0 : 10;
    };
    auto pages = Generate(*r, m_db->db());
    ASSERT_EQ(pages->PageCount(), 1);
    const TReportPage& p = pages->pages[0];
    // Works on a copy, so the fonts can be asked for without touching the report. The size is set
    // explicitly both times because the element still holds what the handler wrote for the last
    // row.
    TReportElement w = *r->FindElement("W");
    w.font.size = 0;
    const QFont normal = r->ElementFont(w);
    w.font.size = 14;
    const QFont large = r->ElementFont(w);
    const QStringList normalLines = ReportMetrics::BreakLines(normal, w.caption, 40, true);
    const QStringList largeLines = ReportMetrics::BreakLines(large, w.caption, 40, true);
    // Makes sure the larger font really breaks the caption into more lines; otherwise the next
    // check could not tell whether the new font was used for wrapping.
    ASSERT_GT(largeLines.size(), normalLines.size());
    EXPECT_EQ(Texts(p, "W"), normalLines + largeLines + normalLines);
    // Anna and Bert have the same number 1, yet it must read "1,00" and then "1 Stück". A text
    // kept from the row before because the value is unchanged would fail here.
    EXPECT_EQ(Texts(p, "N"), (QStringList{"1,00", "1 Stück", "2,00"}));
    // Each row's band is as high as its tallest column: 30 mm, or the large font's lines.
    const double lh = ReportMetrics::LineHeight(r->ElementFont(*r->FindElement("B")));
    // A row starts where the one before it ends. The band is at least 30 mm high and grows only if
    // the wrapped label needs more; the memo cannot decide it here unless its lines are unusually
    // high.
    const double top2 = 10 + std::max(30.0, normalLines.size() * ReportMetrics::LineHeight(normal));
    const double top3 = top2 + std::max(30.0, largeLines.size() * ReportMetrics::LineHeight(large));
    std::vector<double> labelTops, memoTops;
    for (const TPageItem& it : p.items) {
        if (it.element == "A") labelTops.push_back(it.rect.top());
        // Each line of a memo is an item of its own, so only the first line is taken, which gives
        // one place per row.
        if (it.element == "B" && it.text == "eins") memoTops.push_back(it.rect.top());
    }
    ASSERT_EQ(labelTops.size(), 3u);
    ASSERT_EQ(memoTops.size(), 3u);
    EXPECT_NEAR(labelTops[0], 10, 1e-9);
    EXPECT_NEAR(memoTops[1], top2 + 10, 1e-9);
    EXPECT_NEAR(memoTops[2], top3, 1e-9);
    // For Cora the memo lies on top and grows from 4 mm to three lines. The label at 10 moves down
    // by that growth: with lines of 4 mm that is 8, so it stands 18 mm below the top of the band.
    EXPECT_NEAR(labelTops[2], top3 + 10 + (3 * lh - 4), 1e-9);
}

TEST_F(ReportEngineTest, AdaptationFindsElementsAndBandsByName) {
    // The third argument is called with the loaded report before FromXml returns. Names are found
    // without regard to case, as "ch", "tl" and "Gt" show, and an unknown name gives a null
    // pointer, so a caller that is not sure of a name has to test the result.
    auto r = TReport::FromXml(kAllBands, "7", [](TReport& rep) {
        EXPECT_EQ(rep.FindElement("nope"), nullptr);
        EXPECT_EQ(rep.FindBand("nope"), nullptr);
        rep.FindBand("ch")->enabled = false;
        rep.FindElement("tl")->SetCaption("Neuer Titel");
        rep.FindElement("sb")->mask = "0.0 €";
        rep.FindElement("Gt")->expression = "'G' + STR(K.GRP)";
        rep.FindElement("ST")->visible = false;
        rep.FindElement("DCL")->enabled = false;
        rep.FindBand("DC")->height = 12;
        rep.FindElement("DN")->font.bold = true;
        rep.FindElement("dn")->alignment = Qt::AlignRight;
    });
    auto log = RecordBands(*r);
    // Counts the sub-detail rows of the whole report, not those of Anna alone; only the value 2
    // matters, and that is her a2.
    int startPages = 0, anna = 0;
    r->OnStartPage = [&](TReport&, int page) { startPages = page; };
    r->FindBand("S")->BeforePrint = [&](TReportBand&, bool& print) {
        // Suppress Anna's second position.
        if (++anna == 2) print = false;
    };
    auto pages = Generate(*r, m_db->db());
    const TReportPage& p = pages->pages[0];
    EXPECT_EQ(startPages, 1);
    EXPECT_FALSE(log->contains("CH"));
    EXPECT_TRUE(Texts(p, "CHL").isEmpty());
    EXPECT_EQ(Texts(p, "TL"), QStringList{"Neuer Titel"});
    // Only four amounts and Bert's empty one are left, as a2 is held back. One decimal is rounded
    // with halves away from zero: 0.25 gives 0,3 and -0.75 gives -0,8.
    EXPECT_EQ(Texts(p, "SB"), (QStringList{"10,0 €", "0,3 €", "", "100,0 €", "-0,8 €"}));
    EXPECT_EQ(Texts(p, "GT"), (QStringList{"G1", "G2"}));
    // An element that is invisible or disabled leaves no text, while its band still prints and
    // takes up its height, as the checks of DC below show.
    EXPECT_TRUE(Texts(p, "ST").isEmpty());
    EXPECT_TRUE(Texts(p, "DCL").isEmpty());
    EXPECT_TRUE(Item(p, "DN")->font.bold());
    EXPECT_TRUE(Item(p, "DN")->alignment == Qt::Alignment(Qt::AlignRight));
    // The child band still prints (12 mm, empty): Anna's header of positions starts 12 mm below her.
    EXPECT_EQ(log->mid(3, 4).join(' '), "D DC SH S");
    EXPECT_DOUBLE_EQ(Item(p, "SHL")->rect.top() - Item(p, "DN")->rect.top(), 5 + 12);
    // A suppressed row still counts in the sums.
    EXPECT_EQ(Texts(p, "SS").first(), "30,75");
}

TEST_F(ReportEngineTest, PageHeaderHandlerSeesTheRowOfTheNewPage) {
    // The program's own dataset, found by name; its handler shows a page number from the second
    // page of each account on and no header on an account's first page.
    for (int n = 4; n <= 25; ++n)
        m_db->exec(QStringLiteral("insert into POS values (1, %1, 'a%1', 1.00)").arg(n));
    // Opened and positioned by the test, not by the report. It is put on the last row so that the
    // check at the end can tell a restored position from one left wherever the generation stopped:
    // Last() gives record 3.
    TIBQuery master(&m_db->db());
    master.SetSQL("select ID, NAME from KOPF order by ID");
    master.Open();
    master.Last();
    // A dataset without SQL text has to be supplied by the caller under its name. The detail band
    // starts a new page for every account, and the positions are linked to it by KID=ID.
    const char* xml = R"~(<report>
  <page width="210" height="100" left="10" top="10" right="10" bottom="10"/>
  <dataset name="MasterDS"/>
  <dataset name="P"><sql>select KID, TEXT from POS order by KID, NR</sql></dataset>
  <band kind="pageheader" name="NKBAND3" height="10"><label name="SEITE" caption="?"/></band>
  <band kind="detail" name="D" height="10" dataset="MasterDS" newPageBefore="true"><field name="DN" dataset="MasterDS" field="NAME"/></band>
  <band kind="subdetail" name="S" height="5" dataset="P" master="D" link="KID=ID"><field name="ST" dataset="P" field="TEXT"/></band>
</report>)~";
    auto r = TReport::FromXml(xml, "12");
    // No row has the ID -1, so the very first page counts as the first page of an account.
    int ktoAlt = -1, seite = 0;
    r->FindBand("nkband3")->BeforePrint = [&](TReportBand& band, bool& print) {
        // Reads the caller's dataset directly, so the engine must already have moved it to the row
        // the new page starts with. If it still stood on Anna when Bert's page begins, the IDs
        // would match and his page would get the header "- Seite 3 -".
        const int id = master.FieldByName("ID").AsInteger();
        if (id == ktoAlt) {
            ++seite;
            band.FindElement("SEITE")->SetCaption(QStringLiteral("- Seite %1 -").arg(seite));
        } else {
            ktoAlt = id;
            seite = 1;
            // A header that is held back takes up no room either: the detail then starts at the
            // top margin of 10 mm, which leaves 20 to 90 for fourteen positions.
            print = false;
        }
    };
    // The resolver is asked by dataset name and returns null for a name it does not know.
    auto pages = Generate(*r, m_db->db(), {}, [&](const QString& name) -> TDataSet* {
        return name == "MasterDS" ? &master : nullptr;
    });
    // Anna: page 1 without header (detail 10–20, rows 20–90: a1…a14), page 2 with "- Seite 2 -"
    // (rows a15…a25); Bert page 3 and Cora page 4, both without header.
    ASSERT_EQ(pages->PageCount(), 4);
    EXPECT_TRUE(Texts(pages->pages[0], "SEITE").isEmpty());
    EXPECT_EQ(Texts(pages->pages[1], "SEITE"), QStringList{"- Seite 2 -"});
    EXPECT_TRUE(Texts(pages->pages[2], "SEITE").isEmpty());
    EXPECT_TRUE(Texts(pages->pages[3], "SEITE").isEmpty());
    EXPECT_EQ(Texts(pages->pages[0], "ST").size(), 14);
    EXPECT_EQ(Texts(pages->pages[1], "ST").first(), "a15");
    EXPECT_EQ(Texts(pages->pages[2], "DN"), QStringList{"Bert"});
    EXPECT_EQ(Texts(pages->pages[3], "ST"), (QStringList{"c1", "c2"}));
    // The caller's dataset is back on the row it stood on.
    EXPECT_EQ(master.RecNo(), 3);
}

TEST_F(ReportEngineTest, ReportEvents) {
    auto r = TReport::FromXml(kAllBands, "7");
    // Captured by reference, so the same handler first stops the report and lets it through after
    // the change below. A stopped report gives a null pointer and no exception, which callers have
    // to check before they use the pages.
    bool cancel = true;
    r->BeforePrint = [&](TReport&, bool& print) { print = !cancel; };
    EXPECT_EQ(Generate(*r, m_db->db()), nullptr);

    cancel = false;
    QStringList opened;
    // The handler may change the SQL text through the reference before the query is opened. K
    // passes unchanged; for P the condition removes Cora's c2 with -0.75, so the total rises from
    // 130.00 to 130.75.
    r->BeforeOpenDataset = [&](TReport&, TReportDatasetDef& ds, QString& sql) {
        opened << ds.name;
        if (ds.name == "P") sql = "select KID, NR, TEXT, BETRAG from POS where BETRAG > 0 order by KID, NR";
    };
    int afterPrintS = 0;
    r->FindBand("S")->AfterPrint = [&](TReportBand&) { ++afterPrintS; };
    auto pages = Generate(*r, m_db->db());
    // Each dataset is opened once, in the order of the template, even though P is run through anew
    // for every detail row.
    EXPECT_EQ(opened, (QStringList{"K", "P"}));
    EXPECT_EQ(Texts(*pages, "SUS"), QStringList{"130,75"}); // without the −0.75
    EXPECT_EQ(afterPrintS, 5);                              // four positions and Bert's empty one
}

// All of these are found by FromXml alone, without a database: broken XML, wrong names and
// references between bands, faulty expressions, and SQL text that is not one single SELECT. The
// second argument is the name by which the message calls the report.
TEST_F(ReportEngineTest, LoadErrorsNameTheTemplateAndTheReason) {
    // Opens the report element and gives it a dataset K; a case that uses it adds its faulty part
    // and closes the report.
    const QString head = R"~(<report><dataset name="K"><sql>select ID, NAME from KOPF</sql></dataset>)~";
    // The reason is compared in full, with line and column: the first text breaks off after 13
    // characters and is reported at column 13. Band names are compared without regard to case, so
    // "D" and "d" count as the same name twice.
    struct Case {
        QString xml;
        const char* reason;
    } cases[] = {
        // the reader's own English text stays out of the message
        {"<report><band",
         "XML-Fehler in Zeile 1, Spalte 13: der Text endet, bevor alle Elemente geschlossen sind"},
        {"<report>\n<band kind=\"title\" name=\"T\"></report>",
         "XML-Fehler in Zeile 2, Spalte 37: der Text ist kein gültiges XML"},
        {"<report>\n<band kind=\"title\" name=\"T\"><memo name=\"M\">a<b>c</memo></band></report>",
         "XML-Fehler in Zeile 2, Spalte 47: ein Element steht an einer Stelle, an der keines stehen darf"},
        {"<bericht/>", "das Wurzelelement ist nicht <report>"},
        {head + R"~(<band kind="bogus" name="B"/></report>)~", "unbekannter Wert „bogus“ für kind (Zeile 1)"},
        {head + R"~(<band kind="detail" name="D" dataset="X"/></report>)~",
         "„D“: Datenmenge „X“ ist nicht angelegt"},
        {head +
             R"~(<band kind="detail" name="D" dataset="K"/><band kind="detail" name="d" dataset="K"/></report>)~",
         "der Bandname „d“ kommt doppelt vor"},
        {R"~(<report><dataset name="K"><sql>delete from KOPF</sql></dataset></report>)~",
         "die Abfrage „K“ ist keine SELECT-Abfrage"},
        {R"~(<report><dataset name="K"><sql>execute block as begin end</sql></dataset></report>)~",
         "die Abfrage „K“ ist keine SELECT-Abfrage"},
        {R"~(<report><dataset name="K"><sql>select 1 from rdb$database; delete from KOPF</sql></dataset></report>)~",
         "die Abfrage „K“ enthält mehr als eine Anweisung"},
        {head +
             R"~(<band kind="title" name="T"><expression name="E" expression="SUM(K.ID"/></band></report>)~",
         "„E“: Ausdruck „SUM(K.ID“: „)“ fehlt"},
        {head +
             R"~(<band kind="title" name="T"><expression name="E" expression="Z.X + 1"/></band></report>)~",
         "„E“: Ausdruck „Z.X + 1“: unbekanntes Feld „Z.X“"},
        {head + R"~(<band kind="subdetail" name="S" dataset="K" master="M"/></report>)~",
         "Band „S“: Hauptband „M“ gibt es nicht"},
        {head +
             R"~(<band kind="child" name="C1" parent="C2"/><band kind="child" name="C2" parent="C1"/></report>)~",
         "die Kindbänder von „C1“ bilden einen Kreis"},
        {head + R"~(<band kind="title" name="T"><label name="L" width="abc"/></band></report>)~",
         "„abc“ ist keine Zahl (Attribut width, Zeile 1)"},
        {head + R"~(<band kind="title" name="T"><label name="L" colour="#ff0000"/></band></report>)~",
         "unbekanntes Attribut „colour“ an <label> (Zeile 1)"},
    };
    for (const Case& c : cases) {
        try {
            // Expected to throw. Reaching the next line means that a faulty template was accepted,
            // and that is recorded as a failure without stopping the remaining cases.
            TReport::FromXml(c.xml, "12");
            ADD_FAILURE() << c.xml.toStdString() << " loaded";
        } catch (const EReportError& e) {
            EXPECT_EQ(e.Message(), "Bericht 12 ist fehlerhaft: " + QString::fromUtf8(c.reason))
                << c.xml.toStdString();
        }
    }
}

// These templates load without complaint, because their faults show only against what a run brings
// along: the caller's datasets, the columns a query really returns, and the parameter values. The
// missing parameter has a wording of its own, as the caller is at fault there and not the
// template.
TEST_F(ReportEngineTest, RunErrorsNameTheTemplateAndTheReason) {
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"~(<report><dataset name="NKMasterIBDataSet"/><band kind="detail" name="D" dataset="NKMasterIBDataSet"/></report>)~",
         "Bericht 12 ist fehlerhaft: Datenmenge „NKMasterIBDataSet“ ist unbekannt"},
        {R"~(<report><dataset name="K"><sql>select ID from KOPF</sql></dataset>
            <band kind="detail" name="D" dataset="K"><field name="F" dataset="K" field="NOPE"/></band></report>)~",
         "Bericht 12 ist fehlerhaft: „F“: Feld „K.NOPE“ gibt es nicht"},
        {R"~(<report><dataset name="K"><sql>select ID from KOPF where ID = :X</sql></dataset></report>)~",
         "Bericht 12 ist fehlerhaft: Abfrage „K“: Parameter „X“ hat keinen Wert"},
        {R"~(<report><parameter name="N" type="integer"/></report>)~",
         "Für den Bericht 12 fehlt der Parameter „N“."},
    };
    for (const Case& c : cases) {
        // Stands outside the try block on purpose: an exception while loading would be a different
        // error and must not be taken for the expected one.
        auto r = TReport::FromXml(QString::fromUtf8(c.xml), "12");
        try {
            Generate(*r, m_db->db());
            ADD_FAILURE() << c.xml << " generated";
        } catch (const EReportError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    // The engine's refusals of a query: the query named and the cause in German; the engine's own
    // (English) text goes with the fault as its detail, never into the message. The connection is the
    // database owner's, as on a workstation without a reader of its own: only the read-only
    // transaction stops a row lock.
    const struct {
        const char* sql;
        const char* grund;
    } refusals[] = {
        {"select ID from KOPF with lock", "Ein Bericht darf nur Daten lesen."},
        {"select ID from KOPF where ID = 1 for update with lock", "Ein Bericht darf nur Daten lesen."},
        {"select NOPE from KOPF", "Sie nennt eine Spalte, die es in der Datenbank nicht gibt."},
        {"select ID from GIBTSNICHT", "Sie nennt eine Tabelle, die es in der Datenbank nicht gibt."},
        {"select ID from KOPF where ID = = 1", "Ihr SQL-Text ist fehlerhaft."},
        {"select cast(NAME as integer) as N from KOPF", "Ein Wert passt nicht zu seinem Datentyp."},
    };
    // Whole words that the database's own messages use. The word boundaries keep German words that
    // merely contain one of them from matching.
    const QRegularExpression english(
        QStringLiteral("\\b(attempted|update|transaction|read-only|column|unknown|token|table|error|"
                       "conversion|string|SQL error code)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Most of these are refused when the statement is prepared or run. The cast is valid SQL and
    // fails only when a row is read, because 'Anna' is no number, so errors while fetching need
    // the same German wording.
    for (const auto& f : refusals) {
        SCOPED_TRACE(f.sql);
        // The band has no elements, so a column missing for a field cannot be the cause of the
        // error; only the query can fail.
        auto r = TReport::FromXml(QStringLiteral("<report><dataset name=\"K\"><sql>%1</sql></dataset>"
                                                 "<band kind=\"detail\" name=\"D\" dataset=\"K\"/></report>")
                                      .arg(QString::fromLatin1(f.sql)),
                                  "12");
        try {
            Generate(*r, m_db->db());
            ADD_FAILURE() << "generated";
        } catch (const EReportError& e) {
            EXPECT_EQ(e.Message(), "Bericht 12 ist fehlerhaft: Abfrage „K“: " + QString::fromUtf8(f.grund));
            EXPECT_FALSE(english.match(e.Message()).hasMatch()) << e.Message().toStdString();
            // The technical text of the database must still be available to whoever has to look
            // into the fault.
            EXPECT_FALSE(e.Detail().isEmpty());
        }
    }
}

TEST_F(ReportEngineTest, QueriesReadOnlyWithBoundParameters) {
    const char* xml = R"~(<report>
  <parameter name="N" type="text"/>
  <dataset name="K"><sql>select ID, NAME from KOPF where NAME = :N order by ID</sql></dataset>
  <band kind="detail" name="D" dataset="K"><field name="DN" dataset="K" field="NAME"/></band>
</report>)~";
    auto r = TReport::FromXml(xml, "7");
    // The pages live only until the end of this statement. That is enough here because Texts
    // returns copies; a pointer from Item would dangle afterwards.
    EXPECT_EQ(Texts(*Generate(*r, m_db->db(), {{"N", "Anna"}}), "DN"), QStringList{"Anna"});
    // The value is bound, never pasted into the statement.
    EXPECT_TRUE(Texts(*Generate(*r, m_db->db(), {{"N", "x' or '1'='1"}}), "DN").isEmpty());
    try {
        // A parameter that the template does not declare is refused, even though the declared one
        // is supplied correctly.
        Generate(*r, m_db->db(), {{"N", "Anna"}, {"IONR", "997"}});
        ADD_FAILURE() << "unknown parameter accepted";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "Der Bericht 7 kennt keinen Parameter „IONR“.");
    }
    // A handler that swaps in a writing statement is refused, and nothing is written.
    r->BeforeOpenDataset = [](TReport&, TReportDatasetDef&, QString& sql) {
        // Starts from the same template that just ran, so the check for a SELECT must be made on
        // the text the handler leaves behind and not only while loading.
        sql = "update KOPF set NAME = 'x'";
    };
    try {
        Generate(*r, m_db->db(), {{"N", "Anna"}});
        ADD_FAILURE() << "update ran";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "Bericht 7 ist fehlerhaft: die Abfrage „K“ ist keine SELECT-Abfrage");
    }
    // A selectable procedure that writes fails in the read-only transaction.
    m_db->exec("create procedure SCHREIBT returns (ID integer) as begin update KOPF set NAME = 'y'; ID = 1; "
               "suspend; end");
    // Replaces the handler from above. This text is a proper SELECT and passes the check of the
    // wording; the write is hidden inside the procedure, so only the transaction can stop it.
    r->BeforeOpenDataset = [](TReport&, TReportDatasetDef&, QString& sql) {
        // Returns a column called NAME because the detail band prints one. Without it the report
        // would fail for a missing field, and the exception below would prove nothing about
        // writing.
        sql = "select ID, ID as NAME from SCHREIBT";
    };
    EXPECT_THROW(Generate(*r, m_db->db(), {{"N", "Anna"}}), EReportError);
    // Looks for the values of both attempts, 'x' from the update and 'y' from the procedure, so it
    // covers the two refusals together.
    EXPECT_EQ(m_db->scalar("select count(*) from KOPF where NAME in ('x', 'y')").toInt(), 0);
}

TEST(ReportFormat, TemplatesLoadAndSaveBackToTheSameText) {
    QFile f(TARVION_SOURCE_DIR "/reports/probe.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString probe = QString::fromUtf8(f.readAll());
    // Compared as text and not by content: a template that is loaded and saved without changes
    // must not differ in a single character, including order of attributes, indentation and line
    // ends.
    EXPECT_EQ(TReport::FromXml(probe, "probe.xml")->ToXml(), probe);

    // Every element kind and attribute, a memo with CR, LF and LF CR, an embedded image.
    QImage img(2, 2, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Must be spelled exactly as ToXml writes it, since the saved text is compared with this one.
    // Whoever adds an attribute to the format has to put it here at the place where the writer
    // puts it. The single placeholder takes the image as Base64 text.
    const QString all = QStringLiteral(R"~(<?xml version="1.0" encoding="UTF-8"?>
<report name="Alle" title="Titel „€“">
  <page width="297" height="210" left="10" top="12.5" right="10" bottom="8" firstPageHeader="false" lastPageFooter="false"/>
  <font family="DejaVu Sans" size="8.5"/>
  <parameter name="IONR" type="integer" default="997" caption="Haus"/>
  <parameter name="AB" type="date"/>
  <dataset name="NKMasterIBDataSet"/>
  <dataset name="Q">
    <sql>select * from KOPF
where ID &lt; :IONR and NAME &lt;&gt; 'a&amp;b'</sql>
    <param name="IONR">Param.IONR + 1</param>
  </dataset>
  <band kind="detail" name="NKBAND1" height="20.25" enabled="false" newPageBefore="true" newPageAfter="true" keepTogether="true" stretch="true" dataset="Q">
    <label name="L" left="1" top="2" width="3" height="4" font-family="Liberation Serif" font-size="12" font-style="bold italic underline strikeout" color="#112233" background="#ffffcc" frame="left top right bottom" frame-width="0.5" frame-color="#ff0000" align="right" wordwrap="true" autosize="true" stretch="true" enabled="false" visible="false" caption="Text &quot;x&quot;"/>
    <field name="F" left="0" top="0" width="30" height="5" align="center" dataset="Q" field="NAME" mask="#,##0.00 €;-#,##0.00 €;'-'"/>
    <expression name="E" left="0" top="0" width="30" height="5" expression="SUM(Q.ID) / 2" mask="0.00" reset="NKBAND1" over="NKBAND1"/>
    <sysdata name="S" left="0" top="0" width="30" height="5" data="pageofcount" caption="Seite "/>
    <memo name="M" left="0" top="0" width="30" height="5">a&#13;b
c
&#13;d</memo>
    <shape name="R" left="0" top="0" width="30" height="5" shape="roundrect" pen="0.4" radius="3"/>
    <shape left="0" top="0" width="30" height="5" shape="hline"/>
    <image name="I" left="0" top="0" width="30" height="5" keepAspect="false">%1</image>
    <image name="IB" left="0" top="0" width="30" height="5" dataset="Q" field="BILD"/>
    <richtext name="RT" left="0" top="0" width="30" height="5">&lt;b&gt;fett&lt;/b&gt;</richtext>
  </band>
  <band kind="subdetail" name="NKBAND2" height="10" printIfEmpty="true" repeatHeader="true" dataset="Q" master="NKBAND1" link="ID=ID;NAME=NAME" header="H" footer="FU"/>
  <band kind="subdetailheader" name="H" height="10"/>
  <band kind="subdetailfooter" name="FU" height="10"/>
  <band kind="groupheader" name="G" height="10" master="NKBAND1" expression="Q.ID" footer="GF"/>
  <band kind="groupfooter" name="GF" height="10"/>
  <band kind="child" name="C" height="10" parent="NKBAND1"/>
</report>
)~")
                            .arg(QString::fromLatin1(png.toBase64()));
    auto r = TReport::FromXml(all, "7");
    // The CR characters survive because they are written as character references; as plain
    // characters they would come back as line feeds and the mixed breaks would be lost.
    EXPECT_EQ(r->FindElement("M")->lines, "a\rb\nc\n\rd");
    EXPECT_EQ(r->FindElement("L")->caption, "Text \"x\"");
    // The element holds the decoded bytes of the PNG, not the Base64 text from the template.
    EXPECT_EQ(r->FindElement("I")->imageData, png);
    EXPECT_EQ(r->ToXml(), all);
}

} // namespace

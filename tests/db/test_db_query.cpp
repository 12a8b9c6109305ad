// Statements through TpFIBQuery: parameters of every type with NULLs, Cyrillic text round trips,
// blobs, selectable and executable procedures, generators.
#include "dbtest.h"

#include <QRandomGenerator>

using dbtest::Connection;

namespace {

class QueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Connection c;
        c.exec(QStringLiteral(
            "create table QT_TYPES (ID integer not null primary key, S smallint, I integer, B bigint, "
            "N numeric(15,2), N4 numeric(9,4), D double precision, F float, DT date, TM time, TS timestamp, "
            "BO boolean, VC varchar(40), CH char(10), MEMO blob sub_type text, BIN blob sub_type binary)"));
    }
    Connection c;
};

} // namespace

TEST_F(QueryTest, CyrillicTextRoundTripsThroughVarcharCharAndTextBlob) {
    const QString text = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. Ёё №1");
    TpFIBQuery ins;
    ins.setDatabase(c.db.get());
    ins.setSQL(QStringLiteral("insert into QT_TYPES (ID, VC, CH, MEMO) values (:ID, :VC, :CH, :MEMO)"));
    ins.paramByName(QStringLiteral("ID")).setValue(1);
    ins.paramByName(QStringLiteral("VC")).setValue(text.left(40));
    ins.paramByName(QStringLiteral("CH")).setValue(QStringLiteral("Ёлка"));
    ins.paramByName(QStringLiteral("MEMO")).setValue(text);
    ins.execQuery();
    c.tr->commit();

    TpFIBQuery sel;
    sel.setDatabase(c.db.get());
    sel.setSQL(QStringLiteral("select VC, CH, MEMO, char_length(VC) L, octet_length(VC) OL from QT_TYPES where ID = 1"));
    sel.execQuery();
    ASSERT_FALSE(sel.eof());
    EXPECT_EQ(sel.fieldByName(QStringLiteral("VC")).asString(), text.left(40));
    EXPECT_EQ(sel.fieldByName(QStringLiteral("CH")).asString(), QStringLiteral("Ёлка"));  // trailing blanks trimmed
    EXPECT_EQ(sel.fieldByName(QStringLiteral("MEMO")).asString(), text);
    // The server holds one byte per character: WIN1251, not UTF-8 taken as bytes.
    EXPECT_EQ(sel.fieldByName(QStringLiteral("L")).asInteger(), 40);
    EXPECT_EQ(sel.fieldByName(QStringLiteral("OL")).asInteger(), 40);
    sel.close();
    // Searching by a Cyrillic parameter finds the row on the server side.
    sel.setSQL(QStringLiteral("select count(*) from QT_TYPES where CH = :CH"));
    sel.paramByName(QStringLiteral("CH")).setValue(QStringLiteral("Ёлка"));
    sel.execQuery();
    EXPECT_EQ(sel.field(0).asInteger(), 1);
}

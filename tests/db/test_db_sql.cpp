// Statements a dataset generates, the edit-conflict check of updates and the sources of statement
// parameters (no server needed).
#include "internal/datasetsql.h"
#include "internal/fbcore.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace fib::detail;

void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A table as the groups window writes it, with columns named by reserved words.
WriteTarget groupTable() {
    WriteTarget t;
    t.table = QStringLiteral("ST_GROUP");
    t.columns = {{QStringLiteral("CODE"), QStringLiteral("CODE")},
                 {QStringLiteral("NO"), QStringLiteral("NO")},
                 {QStringLiteral("OFFSET"), QStringLiteral("OFFSET")},
                 {QStringLiteral("Name"), QStringLiteral("Name")},
                 {QStringLiteral("ST_COUNT"), QStringLiteral("CNT")}};
    t.keys = {{QStringLiteral("CODE"), QStringLiteral("CODE")}};
    return t;
}

} // namespace

TEST(GeneratedStatements, ReservedAndMixedCaseNamesQuotedInEveryStatement) {
    const WriteTarget t = groupTable();
    EXPECT_EQ(generateInsert(t), QStringLiteral("insert into ST_GROUP (CODE, \"NO\", \"OFFSET\", \"Name\", ST_COUNT)\n"
                                                "values (:CODE, :NO, :OFFSET, :\"Name\", :CNT)"));
    EXPECT_EQ(generateUpdate(t), QStringLiteral("update ST_GROUP set\n  CODE = :CODE,\n  \"NO\" = :NO,\n  \"OFFSET\" = :OFFSET,\n"
                                                "  \"Name\" = :\"Name\",\n  ST_COUNT = :CNT\nwhere CODE = :OLD_CODE"));
    EXPECT_EQ(generateDelete(t), QStringLiteral("delete from ST_GROUP where CODE = :OLD_CODE"));
    EXPECT_EQ(generateRefresh(t), QStringLiteral("select CODE as CODE, \"NO\" as \"NO\", \"OFFSET\" as \"OFFSET\", "
                                                 "\"Name\" as \"Name\", ST_COUNT as CNT from ST_GROUP where CODE = :OLD_CODE"));
    EXPECT_EQ(generateExists(t), QStringLiteral("select 1 from ST_GROUP where CODE = :OLD_CODE"));

    // A key column named by a reserved word, a table named by one.
    WriteTarget r;
    r.table = QStringLiteral("order");
    r.columns = {{QStringLiteral("NO"), QStringLiteral("NO")}, {QStringLiteral("VALUE"), QStringLiteral("VALUE")}};
    r.keys = {{QStringLiteral("NO"), QStringLiteral("NO")}};
    EXPECT_EQ(generateDelete(r), QStringLiteral("delete from \"ORDER\" where \"NO\" = :OLD_NO"));
    EXPECT_EQ(generateUpdate(r), QStringLiteral("update \"ORDER\" set\n  \"NO\" = :NO,\n  \"VALUE\" = :VALUE\nwhere \"NO\" = :OLD_NO"));

    for (const char *w : {"NO", "offset", "Order", "VALUE", "ROWS", "USER", "RDB$DB_KEY"})
        EXPECT_TRUE(isReservedWord(QString::fromLatin1(w))) << w;
    for (const char *w : {"CODE", "NAME", "ST_GROUP", "NOTE", "OFFSETS"})
        EXPECT_FALSE(isReservedWord(QString::fromLatin1(w))) << w;
}

TEST(GeneratedStatements, NothingWithoutTableKeysOrColumns) {
    WriteTarget t = groupTable();
    t.keys.clear();
    EXPECT_FALSE(generateInsert(t).isEmpty());  // an insert needs no key
    EXPECT_TRUE(generateUpdate(t).isEmpty());
    EXPECT_TRUE(generateDelete(t).isEmpty());
    EXPECT_TRUE(generateRefresh(t).isEmpty());
    t = groupTable();
    t.columns.clear();
    EXPECT_TRUE(generateInsert(t).isEmpty());
    EXPECT_TRUE(generateUpdate(t).isEmpty());
    EXPECT_FALSE(generateDelete(t).isEmpty());
    t = groupTable();
    t.table = QStringLiteral("ST_GROUP; drop table X");
    EXPECT_TRUE(generateInsert(t).isEmpty());
    EXPECT_TRUE(generateDelete(t).isEmpty());
}

TEST(ConflictCheck, AssignedColumnsComparedWithTheirValuesAsRead) {
    const auto fields = [](const QString &p) {
        return p == QLatin1String("NO") || p == QLatin1String("NAME") || p == QLatin1String("Name") ||
               p == QLatin1String("CNT");
    };
    struct Case {
        const char *sql;
        const char *expected;  // nullptr: unchanged
    };
    const Case cases[] = {
        // The generated form, reduced to the assigned columns.
        {"update ST_GROUP set\n  \"NO\" = :NO,\n  ST_COUNT = :CNT\nwhere CODE = :OLD_CODE",
         "update ST_GROUP set\n  \"NO\" = :NO,\n  ST_COUNT = :CNT\nwhere (CODE = :OLD_CODE)\n"
         "  and \"NO\" is not distinct from :OLD_NO\n  and ST_COUNT is not distinct from :OLD_CNT"},
        // A given statement: expressions and parameters that are not fields are not compared; an OR
        // in the condition keeps its meaning; RETURNING stays at the end.
        {"update G set NAME = upper(:NAME), \"Name\" = :\"Name\", STAMP = :P where A = :OLD_A or B = 1 returning STAMP",
         "update G set NAME = upper(:NAME), \"Name\" = :\"Name\", STAMP = :P where (A = :OLD_A or B = 1)\n"
         "  and \"Name\" is not distinct from :\"OLD_Name\"\nreturning STAMP"},
        {"update G set G.NAME=:name where ID=:OLD_ID;", "update G set G.NAME=:name where (ID=:OLD_ID)\n"
                                                        "  and G.NAME is not distinct from :OLD_NAME;"},
        // Nothing to compare, no row condition, a positioned update, not an update: unchanged.
        {"update G set STAMP = :P where ID = :OLD_ID", nullptr},
        {"update G set NAME = :NAME", nullptr},
        {"update G set NAME = :NAME where current of C", nullptr},
        {"execute procedure SET_NAME(:ID, :NAME)", nullptr},
        {"insert into G (NAME) values (:NAME)", nullptr},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(addUpdateConflictCheck(sql, fields), c.expected ? QString::fromUtf8(c.expected) : sql) << c.sql;
    }
}

TEST(ParamLookup, WriteAndSelectParametersFindTheirSources) {
    // Fields F and OLD_X (a field whose name starts like a prefix), parameter P, master field M.
    ParamNames names;
    names.isField = [](const QString &n) {
        return n.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 || n == QLatin1String("OLD_X");
    };
    names.isParam = [](const QString &n) { return n.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0; };
    names.isMasterField = [](const QString &n) {
        return n == QLatin1String("M") || n == QLatin1String("MAS_M") || n == QLatin1String("F");
    };
    using S = ParamSource;
    struct Case {
        const char *name;
        bool refresh;
        ParamLookup expected;
    };
    const Case write[] = {
        {"OLD_F", false, {S::OldValue, "F"}},
        {"old_f", false, {S::OldValue, "f"}},
        {"OLD_F", true, {S::NewValue, "F"}},  // a refresh after a post finds the record as written
        {"NEW_F", false, {S::NewValue, "F"}},
        {"F", false, {S::NewValue, "F"}},     // a field wins over the master's field of the same name
        {"OLD_X", false, {S::NewValue, "OLD_X"}},
        {"MAS_M", false, {S::Master, "M"}},
        {"M", false, {S::Master, "M"}},
        {"P", false, {S::DataSetParam, "P"}},
        {"NONE", false, {S::None, ""}},
    };
    for (const Case &c : write) {
        const ParamLookup got = lookupWriteParam(QString::fromLatin1(c.name), c.refresh, names);
        EXPECT_EQ(int(got.source), int(c.expected.source)) << c.name;
        EXPECT_EQ(got.name, c.expected.name) << c.name;
    }
    // The select: the master's fields while it is open; MAS_ names are NULL while it is closed.
    EXPECT_EQ(lookupSelectParam(QStringLiteral("M"), true, true, names), (ParamLookup{S::Master, "M"}));
    EXPECT_EQ(lookupSelectParam(QStringLiteral("MAS_M"), true, true, names), (ParamLookup{S::Master, "MAS_M"}));
    EXPECT_EQ(lookupSelectParam(QStringLiteral("MAS_M"), true, false, names), (ParamLookup{S::Null, "MAS_M"}));
    EXPECT_EQ(lookupSelectParam(QStringLiteral("P"), true, false, names), (ParamLookup{S::DataSetParam, "P"}));
    EXPECT_EQ(lookupSelectParam(QStringLiteral("M"), false, false, names).source, S::None);
}

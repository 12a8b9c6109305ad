// The personnel records under the current person of TfrmPersonnel: family, education, foreign
// languages, teaching and work experience, leaves; the lengths of service in words.
#include "PersonnelUnit.h"

#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "TpFIBDataSet.h"
#include "actions.h"
#include "clock.h"
#include "kwAccounts.h"
#include "kwLayout.h"
#include "kwModuleDef.h"
#include "kwUtils.h"
#include "numberwords.h"
#include "tag.h"

#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace kw;

const LookupList kEduType{.name = "fdsEduType", .select = "SELECT\nEDU.ID,\nEDU.NAME\nFROM\nEDUTYPE EDU", .table = "EDUTYPE"};
// Lookup source for the Level column of kEducation: the OK$IN rows with faset 30, ordered by VAL.
// An education row's L is matched against VAL, and NAME is shown.
const LookupList kLevel{.name = "fdsLevel", .select = "select * from ok$in where faset=30\norder by val", .table = "OK$IN"};

// Family members of the current person, reloaded through masterLinks whenever dsPerson moves.
// Unlike the other record sets it gives no insert or update text: FID comes from GEN_FAMILY_ID,
// and only modified fields are sent. PAYER starts at 0, which the grid's check box shows as
// unticked.
const DataSetDef kFamily{.name = "fdsFamily",
                         .source = "DataSource2",
                         .select = "SELECT\n*\nFROM\nFAMILY\nwhere HUMAN_ID=:ID",
                         .refreshWhere = "FID = :OLD_FID",
                         .table = "FAMILY",
                         .keys = "FID",
                         .onlyModified = true,
                         .generator = "GEN_FAMILY_ID",
                         .master = "dsPerson",
                         .masterLinks = "HUMAN_ID=ID",
                         .fields = {{.name = "FID", .label = "Номер записи", .hidden = true},
                                    {.name = "HUMAN_ID", .label = "Сотрудник", .hidden = true},
                                    {.name = "PAYER", .defaultValue = "0"}}};

// Foreign languages of the current person. A row is identified by the person and the two codes
// OK$IN_04 and OK$IN_05. The update matches the old values of all three, so changing a code
// rewrites that row rather than adding one. The select orders by the third column descending, then
// the second.
const DataSetDef kLanguages{
    .name = "pFIBDataSet2",
    .source = "DataSource3",
    .select = "SELECT\n*\nFROM\nOKIN_04\nwhere PERSON_ID=:ID\norder by 3 desc, 2",
    .refreshWhere = "OK$IN_04 = :OLD_OK$IN_04 and OK$IN_05 = :OLD_OK$IN_05",
    .table = "OKIN_04",
    .keys = "PERSON_ID;OK$IN_04;OK$IN_05",
    .insertSQL = "insert into OKIN_04 (PERSON_ID, OK$IN_04, OK$IN_05) values (:PERSON_ID, :OK$IN_04, :OK$IN_05)",
    .updateSQL = "update OKIN_04 set PERSON_ID = :PERSON_ID, OK$IN_04 = :OK$IN_04, OK$IN_05 = :OK$IN_05 "
                 "where PERSON_ID = :OLD_PERSON_ID and OK$IN_04 = :OLD_OK$IN_04 and OK$IN_05 = :OLD_OK$IN_05",
    .master = "dsPerson",
    .masterLinks = "PERSON_ID=ID",
    .fields = {{.name = "PERSON_ID", .hidden = true}, {.name = "ACTUAL", .hidden = true}}};

// L (the level, edited through Level) and DOC_ORIGINAL are written with the rest.
const DataSetDef kEducation{
    .name = "fdsEducation",
    .source = "DataSource4",
    .select = "SELECT\n*\nFROM\nEDUCATION\nwhere PERSON_ID=:ID\norder by exit_year desc",
    .refreshWhere = "VUZ_NAME = :OLD_VUZ_NAME and EXIT_YEAR = :OLD_EXIT_YEAR",
    .table = "EDUCATION",
    .keys = "PERSON_ID;VUZ_NAME;EXIT_YEAR",
    .insertSQL = "insert into EDUCATION (PERSON_ID, VUZ_NAME, DOC_NAME, DOC_SER, DOC_NUMBER, EXIT_YEAR, QUALIFICATION, "
                 "PROFESSION, L, AFTERVUZ, DOC_DATE, DOC_ORIGINAL) values (:PERSON_ID, :VUZ_NAME, :DOC_NAME, :DOC_SER, "
                 ":DOC_NUMBER, :EXIT_YEAR, :QUALIFICATION, :PROFESSION, :L, :AFTERVUZ, :DOC_DATE, :DOC_ORIGINAL)",
    .updateSQL = "update EDUCATION set PERSON_ID = :PERSON_ID, VUZ_NAME = :VUZ_NAME, DOC_NAME = :DOC_NAME, "
                 "DOC_SER = :DOC_SER, DOC_NUMBER = :DOC_NUMBER, EXIT_YEAR = :EXIT_YEAR, QUALIFICATION = :QUALIFICATION, "
                 "PROFESSION = :PROFESSION, L = :L, AFTERVUZ = :AFTERVUZ, DOC_DATE = :DOC_DATE, "
                 "DOC_ORIGINAL = :DOC_ORIGINAL where PERSON_ID = :OLD_PERSON_ID and VUZ_NAME = :OLD_VUZ_NAME and "
                 "EXIT_YEAR = :OLD_EXIT_YEAR",
    .master = "dsPerson",
    .masterLinks = "PERSON_ID=ID",
    .fields = {{.name = "PERSON_ID", .hidden = true},
               {.name = "VUZ_NAME", .label = "Учебное заведение", .size = 500},
               {.name = "L", .hidden = true},
               {.name = "AFTERVUZ", .defaultValue = "0"},
               {.name = "DOC_DATE", .format = "dd.mm.yyyy"},
               {.name = "DOC_ORIGINAL", .defaultValue = "0"}},
    .lookups = {{.name = "Level", .label = "Образование|уровень", .key = "L", .list = &kLevel, .listKey = "VAL",
                 .result = "NAME", .size = 250},
                {.name = "EduTypeName", .label = "Образование|Послевузовское", .key = "AFTERVUZ", .list = &kEduType,
                 .listKey = "ID", .result = "NAME", .size = 100}}};

// Teaching periods of the current person, keyed by person and START_DATE. S comes only from the
// select: it is neither inserted nor updated, and its grid footer sums it.
const DataSetDef kPedagogic{
    .name = "fdsPedagogic",
    .source = "DataSource5",
    .select = "SELECT\n*\nFROM\nPEDAGOGIC\nwhere person_id=:id\norder by 2,3",
    .refreshWhere = "START_DATE = :OLD_START_DATE",
    .table = "PEDAGOGIC",
    .keys = "PERSON_ID;START_DATE",
    .insertSQL = "insert into PEDAGOGIC (PERSON_ID, START_DATE, STOP_DATE, VUZNAME) values (:PERSON_ID, :START_DATE, "
                 ":STOP_DATE, :VUZNAME)",
    .updateSQL = "update PEDAGOGIC set PERSON_ID = :PERSON_ID, START_DATE = :START_DATE, STOP_DATE = :STOP_DATE, "
                 "VUZNAME = :VUZNAME where PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE",
    .master = "dsPerson",
    .masterLinks = "PERSON_ID=ID",
    .fields = {{.name = "PERSON_ID", .hidden = true},
               {.name = "START_DATE", .format = "dd.mm.yyyy"},
               {.name = "STOP_DATE", .format = "dd.mm.yyyy"},
               {.name = "S", .format = "#,##0.00", .readOnly = true},
               {.name = "VUZNAME", .size = 100}}};

// A corrected start of a period is written by the row's old key.
const DataSetDef kExperience{
    .name = "fdsExperience",
    .source = "DataSource6",
    .select = "SELECT\nPERSON_ID,\nSTART_DATE,\nSTOP_DATE, s, byspec\nFROM\nexperience\nwhere person_id=:id\norder by 2,3",
    .refreshWhere = "START_DATE = :OLD_START_DATE",
    .table = "EXPERIENCE",
    .keys = "PERSON_ID;START_DATE",
    .insertSQL = "insert into EXPERIENCE (PERSON_ID, START_DATE, STOP_DATE, BYSPEC) values (:PERSON_ID, :START_DATE, "
                 ":STOP_DATE, :BYSPEC)",
    .updateSQL = "update EXPERIENCE set START_DATE = :START_DATE, STOP_DATE = :STOP_DATE, BYSPEC = :BYSPEC "
                 "where PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE",
    .master = "dsPerson",
    .masterLinks = "PERSON_ID=ID",
    .fields = {{.name = "PERSON_ID", .hidden = true},
               {.name = "START_DATE", .format = "dd.mm.yyyy"},
               {.name = "STOP_DATE", .format = "dd.mm.yyyy"},
               {.name = "S", .format = "#,##0.00", .readOnly = true},
               {.name = "BYSPEC", .defaultValue = "1"}},
    .calculated = {{.name = "Стаж", .label = "Стаж", .type = TFieldType::ftString, .size = 100}},
    .OnCalcFields = &TfrmPersonnel::fdsExperienceCalcFields};

// Leaves of the current person, newest first. Only the two dates are written; DAYS is read-only
// and comes from the select.
const DataSetDef kLeaves{
    .name = "fdsLO",
    .source = "DataSource7",
    .select = "SELECT\n*\nFROM\nlo\nwhere person_id=:id\norder by start_date desc",
    .refreshWhere = "START_DATE = :OLD_START_DATE",
    .table = "LO",
    .keys = "PERSON_ID;START_DATE",
    .insertSQL = "insert into LO (PERSON_ID, START_DATE, STOP_DATE) values (:PERSON_ID, :START_DATE, :STOP_DATE)",
    .updateSQL = "update LO set START_DATE = :START_DATE, STOP_DATE = :STOP_DATE "
                 "where PERSON_ID = :OLD_PERSON_ID and START_DATE = :OLD_START_DATE",
    .master = "dsPerson",
    .masterLinks = "PERSON_ID=ID",
    .fields = {{.name = "PERSON_ID", .hidden = true},
               {.name = "START_DATE", .format = "dd.mm.yyyy"},
               {.name = "STOP_DATE", .format = "dd.mm.yyyy"},
               {.name = "DAYS", .readOnly = true}}};

// Footer kind for the S columns of the teaching and experience grids. The experience sum is what
// DBGridEh3GetFooterParams turns into years, months and days.
constexpr auto kSum = TFooterValueType::fvtSum;

// Family grid. PAYER is a check box whose values "1" and "0" are separated by a carriage return,
// matching the data set's default of 0.
const GridDef kFamilyGrid{.name = "DBGridEhFamily",
                          .dataSet = "fdsFamily",
                          .columns = {{.field = "OK$IN_11", .width = 110},
                                      {.field = "BIRTH_YEAR", .width = 60},
                                      {.field = "F", .width = 110},
                                      {.field = "I", .width = 90},
                                      {.field = "O", .width = 110},
                                      {.field = "WORK_PLACE", .width = 200},
                                      {.field = "POST", .width = 140},
                                      {.field = "PAYER", .width = 60, .checkBoxes = "1\r0"}}};

// Education grid. EduTypeName and Level are the lookup columns of kEducation, shown after the
// stored columns.
const GridDef kEducationGrid{.name = "DBGridEhEducation",
                             .dataSet = "fdsEducation",
                             .columns = {{.field = "VUZ_NAME", .width = 220},
                                         {.field = "DOC_NAME", .width = 110},
                                         {.field = "DOC_SER", .width = 50},
                                         {.field = "DOC_NUMBER", .width = 70},
                                         {.field = "EXIT_YEAR", .width = 50},
                                         {.field = "QUALIFICATION", .width = 110},
                                         {.field = "PROFESSION", .width = 140},
                                         {.field = "DOC_DATE", .width = 76},
                                         {.field = "DOC_ORIGINAL", .width = 60, .checkBoxes = "1\r0"},
                                         {.field = "EduTypeName", .width = 110},
                                         {.field = "Level", .width = 150}}};

const GridDef kLanguageGrid{.name = "DBGridEhFL", .dataSet = "pFIBDataSet2"};

// Teaching-service grid with one footer row, in which S shows its column sum.
const GridDef kPedagogicGrid{.name = "DBGridEh2",
                             .dataSet = "fdsPedagogic",
                             .footerRows = 1,
                             .columns = {{.field = "START_DATE", .width = 130},
                                         {.field = "STOP_DATE", .width = 170},
                                         {.field = "S", .width = 70, .footer = kSum},
                                         {.field = "VUZNAME", .width = 300}}};

// Experience grid. Стаж is the calculated field filled by fdsExperienceCalcFields. Its footer is
// static text: createRecords seeds it with "сумма...", and DBGridEh3GetFooterParams replaces that
// with the S sum in words.
const GridDef kExperienceGrid{.name = "DBGridEh3",
                              .dataSet = "fdsExperience",
                              .footerRows = 1,
                              .columns = {{.field = "START_DATE", .width = 130},
                                          {.field = "STOP_DATE", .width = 170},
                                          {.field = "S", .width = 70, .footer = kSum},
                                          {.field = "Стаж", .width = 200, .footer = TFooterValueType::fvtStaticText,
                                           .readOnly = true},
                                          {.field = "BYSPEC", .width = 100, .checkBoxes = "1\r0"}}};

const GridDef kLeaveGrid{.name = "DBGridEh1",
                         .dataSet = "fdsLO",
                         .columns = {{.field = "START_DATE", .width = 90},
                                     {.field = "STOP_DATE", .width = 90},
                                     {.field = "DAYS", .width = 60}}};

// Adds a page to the tab widget and tags it. ViewExecute shows or hides every page whose tag
// equals the tag of the column-group action being run, so a page tagged 0 matches no group.
QWidget *page(QTabWidget *pages, const char *name, const char *caption, int tag) {
    QWidget *p = AddPage(pages, name, caption);
    SetTag(p, tag);
    return p;
}

} // namespace

// Builds the record data sets, hooks their events and adds one page per kind of record to
// PageControl1. It must run after dsPerson, the actions and PageControl1 exist. The data sets name
// dsPerson as their master, and the accounts page puts aListAccounts, aNewAccount and aAssociate
// on its toolbar.
void TfrmPersonnel::createRecords() {
    fdsFamily = AddDataSet(this, kFamily);
    pFIBDataSet2 = AddDataSet(this, kLanguages);
    fdsEducation = AddDataSet(this, kEducation);
    fdsPedagogic = AddDataSet(this, kPedagogic);
    fdsExperience = AddDataSet(this, kExperience);
    fdsLO = AddDataSet(this, kLeaves);
    for (TpFIBDataSet *ds : {fdsFamily, pFIBDataSet2, fdsEducation, fdsPedagogic, fdsExperience, fdsLO})
        ds->setUseFieldsRepository(true);
    fdsFamily->AfterOpen = [this](TpFIBDataSet &ds) { fdsFamilyAfterOpen(ds); };
    fdsFamily->AfterInsert = [this](TpFIBDataSet &ds) { fdsFamilyAfterInsert(ds); };
    fdsEducation->AfterOpen = [this](TpFIBDataSet &ds) { fdsEducationAfterOpen(ds); };
    // Teaching and experience periods share two settings. S is edited as plain "0.00" but
    // displayed with thousands grouping. An empty STOP_DATE, an open period, is rendered by
    // StopDateText.
    for (TpFIBDataSet *ds : {fdsPedagogic, fdsExperience}) {
        ds->fieldDef(QStringLiteral("S")).setEditFormat(QStringLiteral("0.00"));
        ds->fieldDef(QStringLiteral("STOP_DATE")).OnGetText = [](const TFIBField &f, bool displayText) {
            return StopDateText(f.value(), displayText);
        };
    }

    // Tag 2 ties the family page to aFam.
    tsFamily = page(PageControl1, "tsFamily", "Состав семьи", 2);
    DBNavigator1 = AddNavigator(tsFamily, "DBNavigator1", "fdsFamily");
    DBGridEhFamily = AddGrid(tsFamily, kFamilyGrid);
    DBGridEhFamily->setToolTip(QStringLiteral("Состав семьи"));

    // Tag 4 ties this page, the languages page and Педстаж to aEducation.
    tsEducation = page(PageControl1, "tsEducation", "Образование", 4);
    DBGridEhEducation = AddGrid(tsEducation, kEducationGrid);
    DBGridEhEducation->setToolTip(QStringLiteral("Образование"));

    TabSheetFL = page(PageControl1, "TabSheetFL", "Иностранные языки", 4);
    DBGridEhFL = AddGrid(TabSheetFL, kLanguageGrid);
    DBGridEhFL->setToolTip(QStringLiteral("Иностранные языки"));
    DBGridEhFL->SetAutoFitColWidths(true);

    // Tag 10 ties the accounts page to aLogin. Its ListBox1 is also the list that
    // dsPersonCalcFields checks logins against.
    TabSheet1 = page(PageControl1, "TabSheet1", "Учетные записи", 10);
    ToolBar2 = new QToolBar(TabSheet1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (TAction *a : {aListAccounts, aNewAccount, aAssociate})
        ToolBar2->addAction(a);
    TabSheet1->layout()->addWidget(ToolBar2);
    ListBox1 = new TkwAccountListBox(TabSheet1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    TabSheet1->layout()->addWidget(ListBox1);

    TabSheet2 = page(PageControl1, "TabSheet2", "Педстаж", 4);
    DBGridEh2 = AddGrid(TabSheet2, kPedagogicGrid);
    DBGridEh2->setToolTip(QStringLiteral("Педагогический стаж"));

    // Tag 0: the experience page and the leaves page match no column group, so ViewExecute never
    // hides them.
    TabSheet3 = page(PageControl1, "TabSheet3", "Стаж", 0);
    DBGridEh3 = AddGrid(TabSheet3, kExperienceGrid);
    DBGridEh3->setToolTip(QStringLiteral("Трудовой стаж"));
    // The design text of the Стаж footer. It stays whenever the S footer cannot be read as a
    // number.
    DBGridEh3->Columns().ColumnByName(QStringLiteral("Стаж"))->Footer().Value = QStringLiteral("сумма...");
    DBGridEh3->OnGetFooterParams = [this](TDBGridEh &g, TColumnEh *c, TFooterParamsEh &p) { DBGridEh3GetFooterParams(g, c, p); };

    Отпуска = page(PageControl1, "Отпуска", "Отпуска", 0);
    DBGridEh1 = AddGrid(Отпуска, kLeaveGrid);

    // The education and language grids reuse the person grid's handlers. Required fields get bold
    // titles, and rows are greyed when the current person has no posts.
    for (TDBGridEh *g : {DBGridEhEducation, DBGridEhFL}) {
        g->OnGetBtnParams = [this](TDBGridEh &gr, TColumnEh *c, TTitleParamsEh &p) { DBGridPersonGetBtnParams(gr, c, p); };
        g->GetCellParams = [this](TDBGridEh &gr, TColumnEh *c, TCellParamsEh &p) { DBGridPersonGetCellParams(gr, c, p); };
    }
}

void TfrmPersonnel::fdsFamilyAfterOpen(TpFIBDataSet &) {
    FillOkinColumns(DBGridEhFamily);
}

void TfrmPersonnel::fdsFamilyAfterInsert(TpFIBDataSet &ds) {
    // A new family row starts with the current person's surname. With no current person, F stays
    // empty.
    if (dsPerson->active() && !dsPerson->isEmpty())
        ds.fieldByName(QStringLiteral("F")).setValue(dsPerson->fieldValue(QStringLiteral("F")));
}

// Opening the education data set also fills the classifier columns of the language grid, whose
// data set has no AfterOpen handler of its own.
void TfrmPersonnel::fdsEducationAfterOpen(TpFIBDataSet &) {
    FillOkinColumns(DBGridEhEducation);
    FillOkinColumns(DBGridEhFL);
}

// Fills the calculated Стаж text of one experience row. An empty start clears it. A period with no
// STOP_DATE is measured up to today, so its text changes from day to day.
void TfrmPersonnel::fdsExperienceCalcFields(TpFIBDataSet &ds) {
    const TFIBField &start = ds.fieldByName(QStringLiteral("START_DATE"));
    const TFIBField &stop = ds.fieldByName(QStringLiteral("STOP_DATE"));
    TFIBField &length = ds.fieldByName(QStringLiteral("Стаж"));
    if (start.isNull()) {
        length.clear();
        return;
    }
    const QDate end = stop.isNull() ? kalmora::clock::today() : stop.asDate();
    length.setValue(PeriodToStr(start.asDate(), end, true));
}

void TfrmPersonnel::DBGridEh3GetFooterParams(TDBGridEh &grid, TColumnEh *column, TFooterParamsEh &p) {
    // Only the footer of the Стаж column is rewritten; the other footers stay as they are.
    if (column->FieldName() != QStringLiteral("Стаж"))
        return;
    try {
        TColumnEh *s = grid.Columns().FindColumnByName(QStringLiteral("S"));
        // Without an S column, the footer keeps "сумма...".
        if (!s)
            return;
        bool ok = false;
        // The S footer is the sum of the period lengths in years. If it does not convert to a
        // number, ok stays false and the design text remains.
        const double years = grid.FooterValue(s, p.FooterRow).toDouble(&ok);
        if (ok)
            p.Text = ExperienceTotal(years);
    } catch (...) {
        // The footer keeps its design text.
    }
}

// Splits a total in years into whole years, months and days, with a month counted as a twelfth of
// a year and a year as 365.25 days.
QString TfrmPersonnel::ExperienceTotal(double years) {
    // The lengths are kept in hundredths of a year: counted in whole hundredths, a total such as
    // 12.75 cannot come out as 12.7499... and lose a month.
    const qint64 hundredths = std::llround(years * 100);
    const qint64 whole = hundredths / 100;
    const qint64 rest = hundredths % 100;            // frac(s) in hundredths
    // Example: 3.40 gives hundredths 340, whole 3 and rest 40. Months are 480 / 100 = 4, and days
    // are (480 − 400) · 36525 / 120000 = 24. This equals (0.40 − 4/12) · 365.25 = 24.35 truncated,
    // so the result is 3 years, 4 months and 24 days.
    const qint64 months = rest * 12 / 100;           // trunc(frac(s) * 12)
    // trunc((frac(s) - months / 12) * 365.25) = trunc((rest * 12 - months * 100) * 365.25 / 1200)
    const qint64 days = (rest * 12 - months * 100) * 36525 / 120000;
    // NounForm picks the noun after the year and day counts from the three forms given; the months
    // keep the fixed "мес".
    return QStringLiteral("%1 %2 %3 мес %4 %5")
        .arg(whole)
        .arg(NounForm(whole, QStringLiteral("год"), QStringLiteral("года"), QStringLiteral("лет")))
        .arg(months)
        .arg(days)
        .arg(NounForm(days, QStringLiteral("день"), QStringLiteral("дня"), QStringLiteral("дней")));
}

// Text of a STOP_DATE cell. A valid date prints as dd.MM.yyyy. An empty or invalid value is an
// open period: with displayText set it shows today's date marked "(наст. время)", and otherwise it
// yields an empty string.
QString TfrmPersonnel::StopDateText(const QVariant &stopDate, bool displayText) {
    if (!stopDate.isNull() && stopDate.toDate().isValid())
        return stopDate.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (!displayText)
        return QString();
    return kalmora::clock::today().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" (наст. время)");
}

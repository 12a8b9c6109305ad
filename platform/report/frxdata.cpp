/*
 * Implements the data sources used by the report engine. Fields can be looked up by
 * case-insensitive name. An in-memory source filters its rows by the parameters whose names match
 * fields. A query source re-runs its SQL through the report's default connection each time it is
 * opened. A user data set resolves to an external source registered on the report.
 */
#include "frxdata.h"

// Returns the first field matching without regard to case, or -1 when none matches.
int TfrxDataSource::fieldIndex(const QString &name) const {
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TfrxMemoryDataSource::open(const QVariantMap &params) {
    m_params = params;
    m_visible.clear();
    QVector<QPair<int, QVariant>> filters;
    for (auto it = params.begin(); it != params.end(); ++it) {
        // A parameter whose name is not a field is kept in m_params but does not filter.
        const int f = fieldIndex(it.key());
        if (f >= 0)
            filters.append({f, it.value()});
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        bool ok = true;
        for (const auto &[f, v] : filters)
            if (m_rows[r].value(f).toString() != v.toString()) {
                ok = false;
                break;
            }
        if (ok)
            m_visible.append(r);
    }
    m_open = true;
    ++m_openCount;
}

QVariant TfrxMemoryDataSource::value(int row, int field) const {
    // A row outside the visible range gives a null value.
    if (row < 0 || row >= m_visible.size())
        return {};
    return m_rows[m_visible[row]].value(field);
}

TfrxParamItem *TfrxDataSet::addParam(const QString &name, const QString &expression) {
    // The new parameter is parented to the data set, which owns it.
    auto p = new TfrxParamItem(this);
    p->setName(name);
    p->setExpression(expression);
    return p;
}

// The rows of the last run of the query; reopened with new parameter values for each master row.
class TfrxFIBQuery::Source : public TfrxDataSource {
public:
    Source(TfrxFIBQuery *owner, TfrxDatabaseConnection *connection) : m_owner(owner), m_connection(connection) {}
    QStringList fieldNames() const override { return m_rows ? m_rows->fieldNames() : QStringList(); }
    void open(const QVariantMap &params) override {
        if (!m_connection)
            throw EfrxError(QStringLiteral("Набору данных \"%1\" не задано соединение с базой данных").arg(m_owner->name()));
        // Each open runs the query again with the given parameters and replaces the previous
        // result set, which the unique_ptr frees.
        m_rows = m_connection->query(m_owner->sql(), params);
        if (!m_rows->isOpen())
            m_rows->open();
    }
    // After close, isOpen is false, rowCount is 0 and value returns null.
    void close() override { m_rows.reset(); }
    bool isOpen() const override { return m_rows != nullptr; }
    int rowCount() const override { return m_rows ? m_rows->rowCount() : 0; }
    QVariant value(int row, int field) const override { return m_rows ? m_rows->value(row, field) : QVariant(); }

private:
    TfrxFIBQuery *m_owner;
    TfrxDatabaseConnection *m_connection;
    std::unique_ptr<TfrxDataSource> m_rows;
};

TfrxFIBQuery::TfrxFIBQuery(QObject *parent) : TfrxDataSet(parent) {}
TfrxFIBQuery::~TfrxFIBQuery() = default;

TfrxDataSource *TfrxFIBQuery::source(TfrxReport *report) {
    // Each call replaces the previous Source, so a pointer returned by an earlier call no longer
    // points to a live object.
    m_source = std::make_unique<Source>(this, report ? report->defaultConnection() : nullptr);
    return m_source.get();
}

void TfrxFIBQuery::releaseSource() { m_source.reset(); }

TfrxDataSource *TfrxUserDataSet::source(TfrxReport *report) {
    if (!report)
        return nullptr;
    // The source name is lowercased before lookup, so only sources registered under lowercase keys
    // can be found.
    return report->externalDataSources().value(m_sourceName.toLower());
}

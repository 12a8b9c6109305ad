#pragma once
// Report-side data: the abstract data source the engine reads rows from, a source fed from
// memory, the connection interface that runs SQL for the template's datasets, and the
// template's dataset components.
#include "frxclass.h"

#include <QDateTime>
#include <QVector>

// Field values of a row are QVariant: null for SQL NULL, QByteArray for blobs, QString,
// qint64/double for numbers, QDate/QDateTime for dates.
class TfrxDataSource {
public:
    virtual ~TfrxDataSource() = default;
    virtual QStringList fieldNames() const = 0;
    // (Re)opens with parameter values; a source without parameters ignores them.
    virtual void open(const QVariantMap &params = {}) = 0;
    virtual void close() {}
    virtual bool isOpen() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;
    int fieldIndex(const QString &name) const;   // case-insensitive; -1 when absent
};

// Rows kept in memory. When opened with parameters, only the rows whose field of the same
// name equals the parameter's value are visible (master-detail over memory data).
class TfrxMemoryDataSource : public TfrxDataSource {
public:
    explicit TfrxMemoryDataSource(QStringList fields = {}) : m_fields(std::move(fields)) {}
    void setFields(const QStringList &fields) { m_fields = fields; }
    void addRow(const QVariantList &row) { m_rows.append(row); }
    void clearRows() { m_rows.clear(); }
    QStringList fieldNames() const override { return m_fields; }
    void open(const QVariantMap &params = {}) override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int rowCount() const override { return m_visible.size(); }
    QVariant value(int row, int field) const override;
    // The parameters of the last open (for checks).
    QVariantMap lastParams() const { return m_params; }
    int openCount() const { return m_openCount; }

private:
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    QVector<int> m_visible;
    QVariantMap m_params;
    bool m_open = false;
    int m_openCount = 0;
};

// Runs a query of a report dataset on the program's connection.
class TfrxDatabaseConnection {
public:
    virtual ~TfrxDatabaseConnection() = default;
    // Executes the select with the named parameters (":NAME" in the text) and returns its
    // rows, fetched whole. Throws EfrxError with the database's message on failure.
    virtual std::unique_ptr<TfrxDataSource> query(const QString &sql, const QVariantMap &params) = 0;
    // The same for the designer's check of a statement: run in a transaction of its own that is
    // rolled back whatever the statement did, so that nothing it changes stays and the program's
    // own transaction is not touched.
    virtual std::unique_ptr<TfrxDataSource> checkQuery(const QString &sql, const QVariantMap &params) = 0;
};

// A parameter of a report dataset: its value is an expression evaluated when the dataset
// opens (a variable, a master field, a literal).
class TfrxParamItem : public TfrxPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(QString Expression READ expression WRITE setExpression)
public:
    Q_INVOKABLE explicit TfrxParamItem(QObject *parent = nullptr) : TfrxPersistent(parent) {}
    QString name() const { return objectName(); }
    void setName(const QString &v) { setObjectName(v); }
    QString expression() const { return m_expression; }
    void setExpression(const QString &v) { m_expression = v; }

private:
    QString m_expression;
};

// Base of the datasets stored in a template.
class TfrxDataSet : public TfrxComponent {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ userName WRITE setUserName)
public:
    explicit TfrxDataSet(QObject *parent = nullptr) : TfrxComponent(parent) {}
    // The name templates use for it ("Students" in <Students."NAME">); defaults to Name.
    QString userName() const { return m_userName.isEmpty() ? name() : m_userName; }
    void setUserName(const QString &v) { m_userName = v; }
    // The source to read, made for one run; the engine opens it.
    virtual TfrxDataSource *source(TfrxReport *report) = 0;
    virtual void releaseSource() {}
    QList<TfrxParamItem *> params() const { return findChildren<TfrxParamItem *>(QString(), Qt::FindDirectChildrenOnly); }
    TfrxParamItem *addParam(const QString &name, const QString &expression);

private:
    QString m_userName;
};

// A dataset of the template with its SQL run on the report's default connection (the
// program's database; `frxFIBComponents1` sets it).
class TfrxFIBQuery : public TfrxDataSet {
    Q_OBJECT
    Q_PROPERTY(QString SQL READ sql WRITE setSql)
public:
    Q_INVOKABLE explicit TfrxFIBQuery(QObject *parent = nullptr);
    ~TfrxFIBQuery() override;
    QString description() const override { return QStringLiteral("FIB query"); }
    QString sql() const { return m_sql; }
    void setSql(const QString &v) { m_sql = v; }
    TfrxDataSource *source(TfrxReport *report) override;
    void releaseSource() override;

private:
    class Source;
    QString m_sql;
    std::unique_ptr<Source> m_source;
};

// A dataset of the template that names a data source registered by the program.
class TfrxUserDataSet : public TfrxDataSet {
    Q_OBJECT
    Q_PROPERTY(QString SourceName READ sourceName WRITE setSourceName)
public:
    Q_INVOKABLE explicit TfrxUserDataSet(QObject *parent = nullptr) : TfrxDataSet(parent) {}
    QString description() const override { return QStringLiteral("User dataset"); }
    QString sourceName() const { return m_sourceName; }
    void setSourceName(const QString &v) { m_sourceName = v; }
    TfrxDataSource *source(TfrxReport *report) override;

private:
    QString m_sourceName;
};

#pragma once
// Expressions and the template's script, run in QJSEngine.
//
// Expression language: JavaScript, with these additions so that templates read like report
// templates: '...' is a text literal in which '' stands for one apostrophe (a backslash is
// itself); <Name> is a report variable (any letters, spaces and underscores) or a system
// variable; <DataSet."FIELD"> (or <DataSet.FIELD>) is a field of the current row; a variable
// or dataset whose name is an identifier can be used bare. SUM, COUNT, AVG, MIN and MAX over a
// band are aggregates (see TfrxEngine). Registered functions are global JavaScript functions.
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TfsScript;

// The call handler of a script function module: gets the method name in upper case and the
// argument values; returns the result.
using TfsCallMethod = std::function<QVariant(const QString &methodName, const QVariantList &params)>;

struct TfsMethodInfo {
    QString name;          // as declared
    QString declaration;   // exact declaration text
    QString description;
    QString category;
    QStringList paramTypes;   // lower-case type names from the declaration
    QString resultType;
    TfsCallMethod handler;
};

// A module of script functions (and classes). Modules are listed once per process; every
// script created afterwards makes an instance of each module, whose constructor adds its
// functions to that script.
class TfsRTTIModule {
public:
    explicit TfsRTTIModule(TfsScript *script) : Script(script) {}
    virtual ~TfsRTTIModule() = default;

protected:
    TfsScript *Script;
};

using TfsRTTIModuleFactory = std::function<std::unique_ptr<TfsRTTIModule>(TfsScript *)>;

class TfsRTTIModules {
public:
    // Adds a module; returns an id for remove().
    static int add(TfsRTTIModuleFactory factory);
    static void remove(int id);
    template <class T> static int add() {
        return add([](TfsScript *s) { return std::unique_ptr<TfsRTTIModule>(new T(s)); });
    }
};

// The functions and classes a script knows: the engine's own ones and those of every module.
class TfsScript {
public:
    TfsScript();
    ~TfsScript();
    // Adds a function from its declaration, e.g. "function MoneyToStr(d: double):string".
    // Throws EfrxError when the declaration cannot be read.
    void AddMethod(const QString &declaration, TfsCallMethod handler, const QString &category = {},
                   const QString &description = {});
    // Declares a report class to scripts (name and ancestor).
    void AddClass(const QString &className, const QString &ancestor);
    const QList<TfsMethodInfo> &methods() const { return m_methods; }
    const TfsMethodInfo *findMethod(const QString &name) const;
    QStringList categories() const;
    QHash<QString, QString> classes() const { return m_classes; }

private:
    QList<TfsMethodInfo> m_methods;
    QHash<QString, QString> m_classes;
    std::vector<std::unique_ptr<TfsRTTIModule>> m_modules;
};

// Parses "function Name(a: type; b, c: type): result" into the name, parameter types and
// result type. Returns false when it is not a declaration.
bool fsParseDeclaration(const QString &declaration, QString &name, QStringList &paramTypes, QString &resultType);

// Value conversions shared by the engine and the exports.
QString frxValueToText(const QVariant &value);
// Splits text with [expression] fragments; a fragment "[[" is not an expression start.
struct TfrxTextPart {
    bool expression = false;
    QString text;
};
QList<TfrxTextPart> frxSplitExpressions(const QString &text, QChar open = u'[', QChar close = u']');

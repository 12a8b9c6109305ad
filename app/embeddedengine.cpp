#include "embeddedengine.h"

#include "TpFIBDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The engine's character sets, as the configuration folder names them (the system's fbintl.conf
// says "$(root)/intl/fbintl").
const QLatin1String kCharsetModule("/intl/libfbintl.so");
// A function of that library, to ask the system where the loaded library is.
const char *const kCharsetFunction = "LD_lookup_charset";

} // namespace

QString UserLockFolder(const QString &path, QString *problem) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("cannot create %1: %2").arg(path, systemError(errno));
        return {};
    }
    // A folder in /tmp may have been made by anybody: it is used only when it is this user's own
    // folder (the sticky /tmp lets no one else rename or remove it afterwards).
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        *problem = QStringLiteral("cannot read %1: %2").arg(path, systemError(errno));
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        *problem = QStringLiteral("%1 is not a folder").arg(path);
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        *problem = QStringLiteral("%1 belongs to another user").arg(path);
        return {};
    }
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        *problem = QStringLiteral("cannot make %1 private: %2").arg(path, systemError(errno));
        return {};
    }
    return path;
}

QString ProgramEngineConfig(const QString &dir, QString *problem) {
    const QString root = QDir(dir).filePath(QStringLiteral("firebird"));
    if (!QFileInfo(root + QStringLiteral("/firebird.conf")).isFile()) {
        *problem = QStringLiteral("%1/firebird.conf is missing").arg(root);
        return {};
    }
    // The engine loads its character sets from the folder's intl/, which leads to the system's
    // library, and accepts the library only when the system says it is loaded from where it was
    // asked for. Loaded first from its real place, the library is the one the engine then gets,
    // under that name.
    const QString asked = root + kCharsetModule;
    const QString real = QFileInfo(asked).canonicalFilePath();
    if (real.isEmpty()) {
        *problem = QStringLiteral("%1 leads nowhere").arg(asked);
        return {};
    }
    static void *const held = ::dlopen(QFile::encodeName(real).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!held) {
        *problem = QStringLiteral("cannot load %1: %2").arg(real, QString::fromLocal8Bit(::dlerror()));
        return {};
    }
    // What the engine will do, done once here: the library it gets must say it is the real one.
    void *again = ::dlopen(QFile::encodeName(asked).constData(), RTLD_NOW | RTLD_LOCAL);
    bool same = again == held;
    if (again) {
        Dl_info info{};
        void *function = ::dlsym(again, kCharsetFunction);
        same = same && function && ::dladdr(function, &info) != 0 && info.dli_fname
               && QFile::decodeName(info.dli_fname) == real;
        ::dlclose(again);
    }
    if (!same) {
        *problem = QStringLiteral("%1 is not loaded as %2").arg(asked, real);
        return {};
    }
    return root;
}

namespace {
std::optional<EmbeddedEngine> prepared;
} // namespace

EmbeddedEngine PreparedEmbeddedEngine() { return prepared.value_or(EmbeddedEngine()); }

EmbeddedEngine PrepareEmbeddedEngine() {
    if (prepared)
        return *prepared;
    EmbeddedEngine engine;
    if (TpFIBDatabase::clientStarted()) {
        // Too late: the client has read its configuration.
        engine.problem = QStringLiteral("the database client was started before");
        prepared = engine;
        return engine;
    }
    QStringList problems;
    engine.lockFolder = qEnvironmentVariable("FIREBIRD_LOCK");
    if (engine.lockFolder.isEmpty()) {
        QString problem;
        engine.lockFolder =
            UserLockFolder(QStringLiteral("/tmp/kalmora-firebird-%1").arg(::geteuid()), &problem);
        if (engine.lockFolder.isEmpty())
            problems << problem;
        else
            qputenv("FIREBIRD_LOCK", QFile::encodeName(engine.lockFolder));
    }
    // The shared server mode needs one lock folder for every process that opens the database:
    // without the user's own folder the system's configuration stays, which opens it for one.
    if (qEnvironmentVariableIsEmpty("FIREBIRD") && !engine.lockFolder.isEmpty()) {
        QString problem;
        engine.configFolder = ProgramEngineConfig(QCoreApplication::applicationDirPath(), &problem);
        if (engine.configFolder.isEmpty())
            problems << problem;
        else
            qputenv("FIREBIRD", QFile::encodeName(engine.configFolder));
    }
    engine.problem = problems.join(QStringLiteral("; "));
    prepared = engine;
    return engine;
}

} // namespace kalmora

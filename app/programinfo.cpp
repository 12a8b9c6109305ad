/*
 * Answers the command line before any application object exists. AnswerInformationSwitch looks
 * only at the first argument: for "--help" or "--version" it writes UTF-8 text to standard output.
 * DisplayMissing decides from three environment variables and Qt's platform and display arguments
 * whether a GUI could start. AnswerMissingDisplay then prints a hint to the error output. Both
 * answer functions return -1 to mean "start as usual", and main stops only on a status of zero or
 * more.
 */
#include "programinfo.h"

#include "versionrecord.h"

#include <cstdio>
#include <cstring>
#include <string_view>

QString ProgramUsageText() {
    return QStringLiteral(
        "Использование: kalmora [ПСЕВДОНИМ | /silent | /a | H]\n"
        "Velmont Kalmora — программа администрации колледжа или университета: студенты и группы,\n"
        "абитуриенты, приказы, оплаты, общежитие, кадры, штат, учебные планы, нагрузка, библиотека.\n"
        "\n"
        "Программа читает только первый аргумент:\n"
        "  ПСЕВДОНИМ   псевдоним базы данных (по умолчанию kalmora — встроенная демонстрационная\n"
        "              база ~/.local/share/Ferrand/kalmora/kalmora.fdb, создаётся при первом\n"
        "              запуске); псевдонимы баз на сервере хранятся в ~/.config/Ferrand/aliases.ini\n"
        "  /silent     не открывать окна модулей, открытые в прошлом сеансе\n"
        "  /a          показать окно «О программе»\n"
        "  H           открыть историю версий после подключения\n"
        "  --help      показать эту справку и выйти\n"
        "  --version   показать версию программы и выйти\n"
        "\n"
        "Переменные окружения:\n"
        "  ISC_USER, ISC_PASSWORD   пользователь и пароль сервера баз данных (иначе их спросит\n"
        "                           окно входа)\n"
        "  FIREBIRD_LOCK            папка блокировок встроенного сервера для демонстрационной\n"
        "                           базы (по умолчанию /tmp/kalmora-firebird-UID)\n"
        "\n"
        "Программе нужен экран: сеанс рабочего стола или виртуальный экран (xvfb-run).\n"
        "\n"
        "Настройки: ~/.config/Ferrand/kalmora.ini (обновления программы — раздел [Update]).\n");
}

QString ProgramVersionText() {
    const VersionRecord &v = programVersion();
    return QStringLiteral("%1 %2.%3.%4.%5\n%6\n")
        .arg(v.productName)
        .arg(v.major)
        .arg(v.minor)
        .arg(v.release)
        .arg(v.build)
        .arg(v.legalCopyright);
}

int AnswerInformationSwitch(int argc, char **argv) {
    // With no arguments at all, argv[1] is never read.
    if (argc < 2)
        return -1;
    QString text;
    if (std::strcmp(argv[1], "--help") == 0)
        text = ProgramUsageText();
    else if (std::strcmp(argv[1], "--version") == 0)
        text = QStringLiteral("Версия: ") + ProgramVersionText();
    else
        return -1;
    // The text is encoded as UTF-8 explicitly, whatever the locale, and written as raw bytes.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Status 1 reports that the output could not be flushed, for example to a closed pipe.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool DisplayMissing(int argc, char **argv) {
    // Any one of these set to a non-empty value counts as a display; QT_QPA_PLATFORM does because
    // it names a platform of its own choosing.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return false;
    // Qt's own arguments, with one dash or two, each followed by its value.
    for (int i = 1; i + 1 < argc; ++i) {
        // The i + 1 < argc bound guarantees that each switch is followed by a value to check.
        std::string_view argument(argv[i]);
        // "--display" becomes "-display", so one comparison covers both spellings.
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        // An empty value, as in "-display ''", does not count as choosing a display.
        if ((argument == "-platform" || argument == "-display") && argv[i + 1][0] != '\0')
            return false;
    }
    return true;
}

QString MissingDisplayText(const QString &program) {
    return QStringLiteral(
               "%1: нет экрана, на котором программа могла бы показать окна (не заданы DISPLAY и "
               "WAYLAND_DISPLAY).\n"
               "Запустите её в сеансе рабочего стола или на виртуальном экране, например:\n"
               "    xvfb-run -a -s '-screen 0 1600x1000x24' %1\n")
        .arg(program);
}

int AnswerMissingDisplay(int argc, char **argv) {
    if (!DisplayMissing(argc, argv))
        return -1;
    // When argc is 0, the hint names the program "kalmora".
    const QByteArray bytes = MissingDisplayText(QString::fromLocal8Bit(argc > 0 ? argv[0] : "kalmora")).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    // Status 2 keeps this outcome apart from the 0 and 1 of the information switches.
    return kNoDisplayStatus;
}

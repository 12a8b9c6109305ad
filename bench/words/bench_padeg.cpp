// Declensions per second for full names and for posts through the adapter (all six cases of
// each text), and the load time of the declension library. Each figure is printed beside a
// baseline measured in the same run: the same adapter calls answered by a stand-in library
// that only copies its input (so the difference is the declension itself), and the load time
// of that stand-in.
//
//   bench_padeg [seconds per figure, default 1]
#include "padegFIO.h"

#include <QCoreApplication>
#include <QList>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kNames[] = {
    "Иванов Иван Иванович", "Петрова Анна Сергеевна", "Толстой Лев Николаевич", "Осадчая Галина Петровна",
    "Шевченко Тарас Григорьевич", "Глинка Михаил Иванович", "Римский-Корсаков Николай Андреевич",
    "Мамедов Рашид Гейдар оглы", "Орлова Любовь Петровна", "Репин Илья Ефимович", "Черных Пётр Семёнович",
    "Кузнецова Ирина Юрьевна", "Бонч-Бруевич Владимир Дмитриевич", "Сидоров И.И.", "Вознесенская Наталья Игоревна",
    "Зозуля Пётр Иванович",
};
const char *const kPosts[] = {
    "доцент кафедры высшей математики", "заведующий кафедрой", "проректор по учебной работе",
    "старший преподаватель", "главный бухгалтер", "ведущий научный сотрудник", "ведущий инженер-программист",
    "дежурный по общежитию", "медицинская сестра", "исполняющий обязанности заведующего кафедрой",
    "секретарь учёного совета", "заместитель директора по учебной работе", "уборщица", "вице-ректор",
    "научно-педагогический работник", "педагог дополнительного образования",
};

using Op = QByteArray (PadegLibrary::*)(const QByteArray &, qint32);

// Declensions per second: each text in all six cases, repeated for about `seconds`.
double declensionsPerSecond(PadegLibrary &lib, Op op, const QList<QByteArray> &texts, double seconds) {
    long long done = 0;
    volatile qsizetype sink = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        for (const QByteArray &t : texts)
            for (int c = 1; c <= 6; ++c) {
                sink = sink + (lib.*op)(t, c).size();
                ++done;
            }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return double(done) / elapsed;
}

// Microseconds to load a library, find its export and decline one text, then unload it.
double loadMicroseconds(const QString &file, double seconds) {
    long long done = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        PadegLibrary lib(file);
        lib.fioPadeg("a", 1);
        ++done;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return elapsed * 1e6 / double(done);
}

void row(const char *what, double ours, double base, const char *unit) {
    std::printf("%-40s %14.1f %-16s baseline %14.1f  ratio %.3f\n", what, ours, unit, base, ours / base);
}

// Microseconds of the first load in this process: open, relocate, look up, one call.
double firstLoadMicroseconds(const QString &file) {
    const auto start = Clock::now();
    PadegLibrary lib(file);
    lib.fioPadeg("a", 1);
    return std::chrono::duration<double>(Clock::now() - start).count() * 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    QList<QByteArray> names, posts;
    for (const char *s : kNames) names << toWindows1251(QString::fromUtf8(s));
    for (const char *s : kPosts) posts << toWindows1251(QString::fromUtf8(s));

    // Load times first, while neither library is in the process yet.
    const QString realFile = QString::fromLatin1(PadegLibrary::defaultFileName);
    const QString echoFile = QStringLiteral(PADEG_FAKE_FILE);
    const double firstReal = firstLoadMicroseconds(realFile);
    const double firstEcho = firstLoadMicroseconds(echoFile);
    const double againReal = loadMicroseconds(realFile, seconds);
    const double againEcho = loadMicroseconds(echoFile, seconds);

    PadegLibrary real;
    PadegLibrary echo(echoFile);
    real.fioPadeg(names.first(), 2);   // load both before timing
    echo.fioPadeg("a", 1);

    std::printf("declension through the adapter; baseline: the same calls to a library that copies its input\n");
    row("full names (all six cases)", declensionsPerSecond(real, &PadegLibrary::fioPadeg, names, seconds),
        declensionsPerSecond(echo, &PadegLibrary::fioPadeg, names, seconds), "declensions/s");
    row("posts (all six cases)", declensionsPerSecond(real, &PadegLibrary::appointmentPadeg, posts, seconds),
        declensionsPerSecond(echo, &PadegLibrary::appointmentPadeg, posts, seconds), "declensions/s");
    std::printf("load, look up, one call, unload; baseline: the same with the copying library\n");
    row("library load time, first in the process", firstReal, firstEcho, "us");
    row("library load time, loaded again", againReal, againEcho, "us");
    return 0;
}

/*
 * Writes the table as a BIFF8 Excel workbook inside a compound file. WriteTable first builds the
 * cell formats (XF) and custom number formats. It then writes each sheet's records (column widths,
 * dimensions, titles and merges, data rows, footers on the last sheet, window settings) into one
 * Spool, sending texts to an SstWriter on a second Spool. Finally it builds the workbook globals
 * in memory and patches each sheet's stream offset into its BOUNDSHEET record. writeCompoundFile
 * then joins the globals, the string table, the globals EOF and the sheets into the single
 * Workbook stream.
 */
#include "DBGridEhExport.h"
#include "DBGridEhExportWriter.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace gridexport;

// ---------------------------------------------------------------------------------------------
// Excel: BIFF8 records in the "Workbook" stream of a compound file

namespace {

// Integers are written low byte first, as BIFF and the compound file both require.
void put16(QByteArray &b, quint16 v) {
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}
void put32(QByteArray &b, quint32 v) {
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}
// The double's bit pattern is copied through memcpy and stored as 8 little-endian bytes.
void putDouble(QByteArray &b, double v) {
    quint64 bits;
    memcpy(&bits, &v, 8);
    char d[8];
    qToLittleEndian(bits, d);
    b.append(d, 8);
}
// Each record is its type, the data length as 16 bits, then the data.
void record(QByteArray &stream, quint16 type, const QByteArray &data) {
    put16(stream, type);
    put16(stream, quint16(data.size()));
    stream += data;
}
void putUtf16(QByteArray &b, const QString &s) {
    for (QChar ch : s)
        put16(b, ch.unicode());
}
// XLUnicodeString (16-bit length) always stored as UTF-16.
QByteArray xlString(const QString &s) {
    QByteArray b;
    put16(b, quint16(s.size()));
    // Option byte 1 marks the characters as 16-bit; the compressed 8-bit form is not used.
    b += char(1);
    putUtf16(b, s);
    return b;
}
// ShortXLUnicodeString (8-bit length).
QByteArray xlShortString(const QString &s) {
    QByteArray b;
    // The length is cut to 8 bits; the callers here pass sheet names of at most 31 characters and
    // the font name.
    b += char(uchar(s.size()));
    b += char(1);
    putUtf16(b, s);
    return b;
}

constexpr quint16 rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D, rFONT = 0x0031,
                  rFORMAT = 0x041E, rXF = 0x00E0, rSTYLE = 0x0293, rBOUNDSHEET = 0x0085, rSST = 0x00FC,
                  rCONTINUE = 0x003C, rDIMENSIONS = 0x0200, rWINDOW2 = 0x023E, rLABELSST = 0x00FD, rNUMBER = 0x0203,
                  rBLANK = 0x0201, rMERGEDCELLS = 0x00E5, rCOLINFO = 0x007D, rDATEMODE = 0x0022;
// Largest data size of one record; the string table goes on in CONTINUE records past it.
constexpr int kMaxRecord = 8224;

QByteArray bof(quint16 kind) {
    QByteArray b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x00000006);
    return b;
}

QByteArray font(bool bold) {
    QByteArray b;
    put16(b, 200);        // 10 points, in twips
    put16(b, 0);          // attributes
    put16(b, 0x7FFF);     // automatic colour
    put16(b, bold ? 700 : 400);
    put16(b, 0);          // no super- or subscript
    b += char(0);         // no underline
    b += char(2);         // swiss family
    b += char(uchar(204));  // Cyrillic character set
    b += char(0);
    b += xlShortString(QStringLiteral("Arial"));
    return b;
}

enum XfAlign { AlGeneral = 0, AlLeft = 1, AlCentre = 2, AlRight = 3 };

// Builds one XF record. borders also moves the vertical alignment from bottom to centre and draws
// thin lines on all four sides; shaded adds a solid fill. Alignment, wrap and vertical alignment
// share one byte: for example, AlCentre with wrap and borders gives 2 | 0x08 | 0x10 = 0x1A.
QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, XfAlign align, bool wrap, bool borders, bool shaded) {
    QByteArray b;
    put16(b, fontIndex);
    put16(b, formatIndex);
    put16(b, style ? 0xFFF5 : 0x0001);  // locked; style XFs have no parent, cells have style 0
    const quint8 vcentre = 1 << 4, vbottom = 2 << 4;
    b += char(uchar(align | (wrap ? 0x08 : 0) | (borders ? vcentre : vbottom)));
    b += char(0);  // rotation
    b += char(0);  // indent
    b += char(uchar(style ? 0x00 : 0xFC));  // cell XFs give all their attributes
    const quint32 thin = 1;
    quint32 lines1 = 0, lines2 = 0;
    if (borders) {
        // dgLeft, dgRight, dgTop, dgBottom (4 bits each), then the left and right colours (7 bits each).
        lines1 = thin | (thin << 4) | (thin << 8) | (thin << 12) | (8u << 16) | (8u << 23);
        lines2 = 8u | (8u << 7);  // top and bottom colours
    }
    quint16 colours = 0x20C0;  // pattern colours: automatic
    if (shaded) {
        lines2 |= 1u << 26;  // solid fill
        colours = quint16(22 | (64 << 7));  // silver
    }
    put32(b, lines1);
    put32(b, lines2);
    put16(b, colours);
    return b;
}

// Serial days since 1899-12-30 (the 1900 date system).
double excelSerial(const QDate &d) {
    // For example, 1900-01-01 gives 2 and 2000-01-01 gives 36526.
    return double(QDate(1899, 12, 30).daysTo(d));
}
double excelSerial(const QTime &t) {
    // The time as a fraction of a day: 12:00 gives 0.5 and 06:00 gives 0.25.
    return t.msecsSinceStartOfDay() / 86400000.0;
}

// Records written to a temporary file in chunks and read back when the workbook is put together,
// so that a long grid does not have to fit in memory.
class Spool {
public:
    Spool() {
        // The temporary file is opened at construction and failure throws, so a constructed Spool
        // always has an open file.
        if (!m_file.open())
            throw std::runtime_error(
                QStringLiteral("Не удалось создать временный файл: %1").arg(m_file.errorString()).toStdString());
        // The reserve covers a full chunk plus records appended before the next spill call.
        m_buf.reserve(kChunk + 2 * kMaxRecord);
    }
    // Records are appended here; spill() moves them to the file once a chunk is full.
    QByteArray &buffer() { return m_buf; }
    // Writes to the file only once kChunk (256 KiB) bytes have gathered; less stays in memory.
    void spill() {
        if (m_buf.size() >= kChunk)
            flush();
    }
    void flush() {
        if (m_buf.isEmpty())
            return;
        if (m_file.write(m_buf) != m_buf.size())
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(m_file.errorString()).toStdString());
        m_written += m_buf.size();
        m_buf.resize(0);
    }
    // The logical size counts both the file and the buffer, so it is the stream offset of the next
    // appended byte.
    qint64 size() const { return m_written + m_buf.size(); }
    // Overwrites bytes already written (counts known only at the end).
    void patch(qint64 pos, const QByteArray &bytes) {
        // Flushing first puts every byte before m_written into the file; after overwriting, the
        // position returns to m_written so that later writes append.
        flush();
        if (!m_file.seek(pos) || m_file.write(bytes) != bytes.size() || !m_file.seek(m_written))
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(m_file.errorString()).toStdString());
    }
    void copyTo(QIODevice &out) {
        flush();
        if (!m_file.seek(0))
            throw std::runtime_error(QStringLiteral("Ошибка чтения: %1").arg(m_file.errorString()).toStdString());
        // Reads the m_written bytes back in pieces of at most kChunk, reusing m_buf; a short read
        // or write throws.
        qint64 left = m_written;
        while (left > 0) {
            m_buf.resize(qsizetype(std::min<qint64>(kChunk, left)));
            if (m_file.read(m_buf.data(), m_buf.size()) != m_buf.size())
                throw std::runtime_error(QStringLiteral("Ошибка чтения: %1").arg(m_file.errorString()).toStdString());
            if (out.write(m_buf) != m_buf.size())
                throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(out.errorString()).toStdString());
            left -= m_buf.size();
        }
        m_buf.resize(0);
    }

private:
    static constexpr int kChunk = 256 * 1024;
    QTemporaryFile m_file;
    QByteArray m_buf;
    qint64 m_written = 0;
};

// A piece of the workbook stream: bytes in memory or a spooled file.
struct StreamPart {
    const QByteArray *bytes = nullptr;
    Spool *spool = nullptr;
    // The caller sets one of the two pointers, and bytes wins when set. The spool size includes
    // bytes not yet flushed.
    qint64 size() const { return bytes ? bytes->size() : spool->size(); }
};

// The compound file (version 3, 512-byte sectors) holding one stream named "Workbook", given in
// parts written one after another.
void writeCompoundFile(QIODevice &out, const std::vector<StreamPart> &parts) {
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
    constexpr int kSector = 512;
    qint64 size = 0;
    for (const StreamPart &p : parts)
        size += p.size();
    // Streams below 4096 bytes would belong in the mini stream: pad instead.
    QByteArray padding;
    // A stream under 4096 bytes is zero-padded up to 4096; for example, 1000 bytes get 3096 zero
    // bytes.
    if (size < 4096)
        padding = QByteArray(int(4096 - size), '\0');
    // The size recorded in the directory includes this padding but not the rounding to sectors
    // below.
    const quint32 streamSize = quint32(size + padding.size());
    // Rounded up to whole sectors: 5000 bytes become 5120, that is, 10 sectors.
    if (streamSize % kSector)
        padding.append(QByteArray(kSector - int(streamSize % kSector), '\0'));
    // Sector layout: stream sectors 0 to nStream-1, then one directory sector, then the FAT
    // sectors, then the DIFAT sectors.
    const quint32 nStream = quint32((size + padding.size()) / kSector);
    quint32 nFat = 1, nDifat = 0;
    // Iterates until the counts are stable, since adding FAT or DIFAT sectors can raise the number
    // needed. Each FAT sector maps 128 sectors, the header lists 109 FAT sectors and each DIFAT
    // sector 127 more. For example, with nStream 1000: a total of 1002 needs 8 FAT sectors, then a
    // total of 1009 still needs 8, so the loop stops.
    for (;;) {
        const quint32 total = nStream + 1 + nFat + nDifat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == nFat && needDifat == nDifat)
            break;
        nFat = needFat;
        nDifat = needDifat;
    }
    const quint32 dirSector = nStream;
    const quint32 firstFat = nStream + 1;
    const quint32 firstDifat = firstFat + nFat;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 0x0009);
    put16(header, 0x0006);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);  // directory sectors (version 3)
    put32(header, nFat);
    put32(header, dirSector);
    put32(header, 0);
    put32(header, 0x1000);
    put32(header, kEnd);  // no mini FAT
    put32(header, 0);
    put32(header, nDifat ? firstDifat : kEnd);
    put32(header, nDifat);
    // The first 109 FAT sector numbers sit in the header; the rest go to the DIFAT sectors.
    for (quint32 i = 0; i < 109; ++i)
        put32(header, i < nFat ? firstFat + i : kFree);
    auto write = [&out](const QByteArray &b) {
        if (out.write(b) != b.size())
            throw std::runtime_error(QStringLiteral("Ошибка записи: %1").arg(out.errorString()).toStdString());
    };
    write(header);
    // The header is 512 bytes long, so the stream starts at sector 0 and occupies consecutive
    // sectors, as the FAT chain below assumes.
    for (const StreamPart &p : parts) {
        if (p.bytes)
            write(*p.bytes);
        else
            p.spool->copyTo(out);
    }
    write(padding);

    QByteArray dir;
    // Each directory entry is 128 bytes: the name (64 bytes), the name length in bytes including
    // the terminator, type, colour, both siblings, child, zeroed class, state and times, start
    // sector, size, and a zero upper size.
    auto entry = [&dir](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        putUtf16(e, name);
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e += char(type);
        e += char(type ? 1 : 0);  // black
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 8 + 8, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        dir += e;
    };
    // The root (type 5) has the Workbook entry (index 1) as its only child; the two empty entries
    // fill the directory sector to 4 × 128 = 512 bytes.
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    write(dir);

    // The FAT, written in pieces of a few sectors.
    QByteArray fat;
    quint32 entries = 0;
    auto fatEntry = [&](quint32 v) {
        put32(fat, v);
        ++entries;
        // FAT entries are written out every 64 sectors' worth to bound memory.
        if (fat.size() >= 64 * kSector) {
            write(fat);
            fat.resize(0);
        }
    };
    // Stream sectors are chained one after another, and the last one ends the chain.
    for (quint32 i = 0; i < nStream; ++i)
        fatEntry(i + 1 < nStream ? i + 1 : kEnd);
    fatEntry(kEnd);  // directory
    for (quint32 i = 0; i < nFat; ++i)
        fatEntry(kFatSect);
    for (quint32 i = 0; i < nDifat; ++i)
        fatEntry(kDifSect);
    // Padded with free entries to exactly nFat sectors of 128 entries each.
    while (entries < nFat * (kSector / 4))
        fatEntry(kFree);
    write(fat);

    // Each DIFAT sector holds 127 further FAT sector numbers, then the number of the next DIFAT
    // sector or the end mark.
    for (quint32 d = 0; d < nDifat; ++d) {
        QByteArray s;
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 k = 109 + d * 127 + i;
            put32(s, k < nFat ? firstFat + k : kFree);
        }
        put32(s, d + 1 < nDifat ? firstDifat + d + 1 : kEnd);
        write(s);
    }
}

// The shared string table, written as its strings come: SST with CONTINUE records (a string split
// between records goes on after a repeated option byte). Repeated texts share one entry while the
// index of known texts is within its budget; past it, new texts get entries of their own, so a
// long grid of distinct texts does not have to be held in memory.
class SstWriter {
public:
    explicit SstWriter(Spool &spool) : m_spool(spool) {
        // The total and unique counts stay zero until finish patches them at offset 4, just after
        // the SST record header; this works because the SST is the first record in its Spool.
        put32(m_rec, 0);  // the counts, patched at the end
        put32(m_rec, 0);
    }
    // Returns the string's index in the table; m_total counts every call and m_unique every entry.
    // Once the budget is used up, texts already indexed are still found, but a new text gets a
    // fresh entry on each call.
    quint32 add(const QString &s) {
        ++m_total;
        if (auto it = m_index.constFind(s); it != m_index.constEnd())
            return it.value();
        const quint32 i = m_unique++;
        if (m_budget > 0) {
            m_index.insert(s, i);
            // An indexed text costs two bytes per character plus 64; for example, a 10-character
            // text uses 84 bytes of the 2 MiB budget.
            m_budget -= s.size() * 2 + 64;
        }
        append(s);
        return i;
    }
    // Must come after the last add: it writes the open record and then patches the counts.
    void finish() {
        flushRecord();
        QByteArray counts;
        put32(counts, m_total);
        put32(counts, m_unique);
        m_spool.patch(4, counts);
        m_index.clear();
    }

private:
    void flushRecord() {
        record(m_spool.buffer(), m_type, m_rec);
        m_rec.resize(0);
        // Every record after the first is a CONTINUE.
        m_type = rCONTINUE;
        m_spool.spill();
    }
    void append(const QString &s) {
        // A new string needs its 2-byte length, its option byte and, unless it is empty, at least
        // one character in the same record; otherwise a new record is started.
        if (kMaxRecord - m_rec.size() < 3 + (s.isEmpty() ? 0 : 2))
            flushRecord();
        put16(m_rec, quint16(s.size()));
        m_rec += char(1);
        int i = 0;
        while (i < s.size()) {
            // room counts whole characters; with 5 bytes left, 2 characters fit, and the rest of
            // the string goes on in the next record.
            int room = (kMaxRecord - int(m_rec.size())) / 2;
            if (room == 0) {
                flushRecord();
                // The option byte is repeated at the start of the CONTINUE record before the split
                // string goes on.
                m_rec += char(1);
                room = (kMaxRecord - 1) / 2;
            }
            const int take = std::min(room, int(s.size()) - i);
            for (int k = 0; k < take; ++k)
                put16(m_rec, s.at(i + k).unicode());
            i += take;
        }
    }

    Spool &m_spool;
    QByteArray m_rec;
    quint16 m_type = rSST;
    quint32 m_total = 0;
    quint32 m_unique = 0;
    QHash<QString, quint32> m_index;
    qint64 m_budget = 2 << 20;  // bytes of texts kept for sharing
};

} // namespace

void TDBGridEhExportAsXLS::WriteTable(const TDBGridEhExportTable &t, QIODevice &out) {
    // A sheet takes at most 256 columns; any further columns are left out.
    const int n = std::min(t.ColumnCount(), 256);
    const int titleRows = t.TitleRowCount();
    const int footerRows = t.FooterRowCount();

    // Number formats (custom ones from 164 on) and the cell formats of the columns.
    QStringList customFormats;
    // Custom number formats are numbered from 164 in order of first appearance, so the second
    // distinct format gets 165; an empty format maps to 0.
    auto formatIndex = [&customFormats](const QString &f) -> quint16 {
        if (f.isEmpty())
            return 0;
        int i = int(customFormats.indexOf(f));
        if (i < 0) {
            customFormats << f;
            i = int(customFormats.size()) - 1;
        }
        return quint16(164 + i);
    };
    // XF 0-15: the style XFs and the default cell XF; 16: text cells; 17: titles; 18: footer text;
    // then one XF per column format for data cells and one for footer cells.
    QList<QByteArray> xfs;
    for (int i = 0; i < 15; ++i)
        xfs << xf(0, 0, true, AlGeneral, false, false, false);
    xfs << xf(0, 0, false, AlGeneral, false, false, false);
    const quint16 xfText = quint16(xfs.size());
    xfs << xf(0, 0, false, AlGeneral, false, true, false);
    const quint16 xfTitle = quint16(xfs.size());
    xfs << xf(1, 0, false, AlCentre, true, true, true);
    const quint16 xfFooterText = quint16(xfs.size());
    xfs << xf(1, 0, false, AlGeneral, false, true, true);
    QList<quint16> colXf, footXf;
    for (int c = 0; c < n; ++c) {
        const bool right = t.RightAligned(c);
        const quint16 fi = formatIndex(t.ColumnFormat(c));
        // Left-aligned text columns share the text XF; every other column gets its own XF with its
        // number format and alignment.
        if (t.ColumnKind(c) == TDBGridEhExportTable::TCellKind::Text && !right) {
            colXf << xfText;
        } else {
            colXf << quint16(xfs.size());
            xfs << xf(0, fi, false, right ? AlRight : AlGeneral, false, true, false);
        }
        // Footer cells carry the column's number format only in number columns.
        const quint16 ffi = t.ColumnKind(c) == TDBGridEhExportTable::TCellKind::Number ? fi : 0;
        footXf << quint16(xfs.size());
        xfs << xf(1, ffi, false, right ? AlRight : AlGeneral, false, true, true);
    }

    // Cells, sheet by sheet, into one spooled file; texts go to the shared string table, spooled too.
    Spool sheetSpool, sstSpool;
    SstWriter sst(sstSpool);
    auto stringIndex = [&](const QString &s) { return sst.add(s); };
    auto label = [&](QByteArray &sh, int r, int c, quint16 x, const QString &text) {
        // A cell holds at most 32,767 characters.
        const QString s = text.size() > 32767 ? text.left(32767) : text;
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, x);
        put32(d, stringIndex(s));
        record(sh, rLABELSST, d);
    };
    auto number = [&](QByteArray &sh, int r, int c, quint16 x, double v) {
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, x);
        putDouble(d, v);
        record(sh, rNUMBER, d);
    };
    auto blank = [&](QByteArray &sh, int r, int c, quint16 x) {
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, x);
        record(sh, rBLANK, d);
    };

    // Each sheet repeats the title rows, followed by up to perSheet data rows.
    const int perSheet = MaxSheetRows - titleRows;
    const int dataRows = t.RowCount();
    // For example, with perSheet 100 and 250 data rows: 3 sheets, the last holding 50 rows.
    int sheets = std::max(1, (dataRows + perSheet - 1) / perSheet);
    // The footers must fit under the last sheet's records.
    if (dataRows > 0 && dataRows - (sheets - 1) * perSheet + footerRows > perSheet)
        ++sheets;
    QList<qint64> sheetSizes;
    int next = 0;
    for (int s = 0; s < sheets; ++s) {
        QByteArray &sh = sheetSpool.buffer();
        const qint64 sheetStart = sheetSpool.size();
        const int from = next;
        // Only the last sheet leaves room for the footers; count is clamped at 0 wherever it is
        // used.
        const int count = std::min(perSheet - (s == sheets - 1 ? footerRows : 0), dataRows - from);
        next = from + std::max(0, count);
        const bool last = s == sheets - 1;
        const int rowsUsed = titleRows + std::max(0, count) + (last ? footerRows : 0);
        record(sh, rBOF, bof(0x0010));
        for (int c = 0; c < n; ++c) {
            QByteArray d;
            put16(d, quint16(c));
            put16(d, quint16(c));
            // Width in 1/256 of a character, taking 7 pixels per character, kept between 1 and 255
            // characters: 70 pixels give 2560.
            put16(d, quint16(std::clamp(t.ColumnWidth(c) * 256 / 7, 256, 255 * 256)));
            // Columns default to XF 15, the default cell XF.
            put16(d, 15);
            put16(d, 0);
            put16(d, 0);
            record(sh, rCOLINFO, d);
        }
        QByteArray dim;
        put32(dim, 0);
        // Row range from 0 up to one past the last used row; columns likewise from 0 up to n.
        put32(dim, quint32(rowsUsed));
        put16(dim, 0);
        put16(dim, quint16(n));
        put16(dim, 0);
        record(sh, rDIMENSIONS, dim);
        // Titles, with merged areas for groups and captions over several lines.
        QList<QByteArray> merges;
        // Titles and their merges are written again on every sheet; each title grid row is read
        // for columns 0 to n-1, so it needs at least n entries.
        const QList<QStringList> titleGrid = t.TitleGrid();
        for (int r = 0; r < titleRows; ++r)
            for (int c = 0; c < n; ++c) {
                const QString &text = titleGrid.at(r).at(c);
                // Empty title cells become BLANK records, so their title formatting still shows.
                if (text.isEmpty())
                    blank(sh, r, c, xfTitle);
                else
                    label(sh, r, c, xfTitle, text);
            }
        for (const auto &tc : t.TitleCells()) {
            // Groups that start past the last column are dropped, and wider ones are cut at it.
            if (tc.col >= n)
                continue;
            const int lastCol = std::min(n - 1, tc.col + tc.colSpan - 1);
            // Only areas larger than one cell become merges, each 8 bytes: first and last row,
            // then first and last column.
            if (tc.rowSpan > 1 || lastCol > tc.col) {
                QByteArray m;
                put16(m, quint16(tc.row));
                put16(m, quint16(tc.row + tc.rowSpan - 1));
                put16(m, quint16(tc.col));
                put16(m, quint16(lastCol));
                merges << m;
            }
        }
        for (int i = 0; i < count; ++i) {
            const int r = from + i;
            const int xr = titleRows + i;
            for (int c = 0; c < n; ++c) {
                const QVariant v = t.CellValue(r, c);
                // A null value becomes a formatted blank, whatever the column kind.
                if (v.isNull()) {
                    blank(sh, xr, c, colXf.at(c));
                    continue;
                }
                switch (t.ColumnKind(c)) {
                case TDBGridEhExportTable::TCellKind::Number: number(sh, xr, c, colXf.at(c), v.toDouble()); break;
                case TDBGridEhExportTable::TCellKind::Date: number(sh, xr, c, colXf.at(c), excelSerial(v.toDate())); break;
                case TDBGridEhExportTable::TCellKind::DateTime: {
                    const QDateTime dt = v.toDateTime();
                    // Date and time add up: 2000-01-01 12:00 gives 36526.5.
                    number(sh, xr, c, colXf.at(c), excelSerial(dt.date()) + excelSerial(dt.time()));
                    break;
                }
                case TDBGridEhExportTable::TCellKind::Time: number(sh, xr, c, colXf.at(c), excelSerial(v.toTime())); break;
                case TDBGridEhExportTable::TCellKind::Text: label(sh, xr, c, colXf.at(c), v.toString()); break;
                }
            }
            // Spilling after each data row keeps memory bounded on long sheets.
            sheetSpool.spill();
        }
        if (last)
            for (int f = 0; f < footerRows; ++f) {
                const int xr = titleRows + std::max(0, count) + f;
                for (int c = 0; c < n; ++c) {
                    const QVariant v = t.FooterValue(f, c);
                    if (v.isNull())
                        blank(sh, xr, c, footXf.at(c));
                    else if (v.typeId() == QMetaType::Double)
                        number(sh, xr, c, footXf.at(c), v.toDouble());
                    else
                        label(sh, xr, c, t.ColumnKind(c) == TDBGridEhExportTable::TCellKind::Number ? footXf.at(c) : xfFooterText,
                              v.toString());
                }
            }
        QByteArray w2;
        put16(w2, quint16((0x06B6 & ~0x0600) | (s == 0 ? 0x0600 : 0x0000)));
        put16(w2, 0);
        put16(w2, 0);
        put32(w2, 64);
        put16(w2, 0);
        put16(w2, 0);
        put32(w2, 0);
        record(sh, rWINDOW2, w2);
        // One MERGEDCELLS record holds at most 1026 areas (2 + 1026 × 8 = 8210 bytes, within
        // kMaxRecord), so more areas take several records.
        for (int i = 0; i < merges.size(); i += 1026) {
            QByteArray m;
            const int k = std::min(1026, int(merges.size()) - i);
            put16(m, quint16(k));
            for (int j = 0; j < k; ++j)
                m += merges.at(i + j);
            record(sh, rMERGEDCELLS, m);
        }
        record(sh, rEOF, {});
        // Each sheet's byte size is kept for the BOUNDSHEET offsets computed later.
        sheetSizes << sheetSpool.size() - sheetStart;
        sheetSpool.spill();
    }
    // Must run before sstSpool.size() is read below, so that the last SST or CONTINUE record is
    // counted.
    sst.finish();

    // The workbook globals, with the positions of the sheets patched in.
    QByteArray g;
    record(g, rBOF, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200);  // UTF-16
        record(g, rCODEPAGE, d);
    }
    {
        QByteArray d;
        put16(d, 0);
        put16(d, 0);
        put16(d, 0x4000);
        put16(d, 0x2000);
        put16(d, 0x0038);
        put16(d, 0);
        put16(d, 0);
        put16(d, 1);
        put16(d, 0x0258);
        record(g, rWINDOW1, d);
    }
    {
        QByteArray d;
        put16(d, 0);  // the 1900 date system
        record(g, rDATEMODE, d);
    }
    // The XFs refer to font 0 (regular) and font 1 (bold); the remaining three repeat the regular
    // font.
    record(g, rFONT, font(false));
    record(g, rFONT, font(true));
    record(g, rFONT, font(false));
    record(g, rFONT, font(false));
    record(g, rFONT, font(false));
    for (int i = 0; i < customFormats.size(); ++i) {
        QByteArray d;
        put16(d, quint16(164 + i));
        d += xlString(customFormats.at(i));
        record(g, rFORMAT, d);
    }
    for (const QByteArray &x : xfs)
        record(g, rXF, x);
    {
        QByteArray d;
        put16(d, 0x8000);  // built-in style "Normal" on XF 0
        d += char(0);
        d += char(uchar(0xFF));
        record(g, rSTYLE, d);
    }
    QList<int> sheetPosAt;
    for (int s = 0; s < sheets; ++s) {
        QByteArray d;
        put32(d, 0);  // patched below
        d += char(0);
        d += char(0);
        const QString caption = t.Caption().left(20).remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
        QString name = sheets == 1 ? (caption.isEmpty() ? QStringLiteral("Лист1") : caption)
                                   : QStringLiteral("%1 (%2)").arg(caption.isEmpty() ? QStringLiteral("Лист") : caption).arg(s + 1);
        d += xlShortString(name.left(31));
        // The 32-bit stream offset of the sheet sits right after this record's 4-byte header in g.
        sheetPosAt << int(g.size()) + 4;
        record(g, rBOUNDSHEET, d);
    }
    // The shared string table follows here, then the EOF of the globals.
    QByteArray globalsEnd;
    record(globalsEnd, rEOF, {});
    // The sheets follow the globals, the string table and the globals EOF, so the first sheet
    // starts at their combined size; for example, 2000 + 500 + 4 = 2504. Each later sheet adds the
    // size of the one before.
    quint32 pos = quint32(g.size() + sstSpool.size() + globalsEnd.size());
    for (int s = 0; s < sheets; ++s) {
        qToLittleEndian(pos, g.data() + sheetPosAt.at(s));
        pos += quint32(sheetSizes.at(s));
    }
    // The order of the parts must match the one the offsets above were computed for.
    writeCompoundFile(out, {StreamPart{&g}, StreamPart{nullptr, &sstSpool}, StreamPart{&globalsEnd},
                            StreamPart{nullptr, &sheetSpool}});
}

// Photos of people: the picture column of the grid (thumbnail scaled to fit), the photo
// commands over a dataset's blob field (open, save, clear, refusal of what is not a picture),
// the column's own pop-up menu and the photo window, on students of the run's database.
#include "DBGridEh.h"
#include "DataSource.h"
#include "FotoForm.h"
#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"
#include "kwPhoto.h"
#include "messages.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Connection {
    TpFIBDatabase db;
    TpFIBTransaction tr;
    Connection() {
        const auto c = kalmora::test::sysdba();
        db.setDatabaseName(kalmora::test::database());
        db.setConnectParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1251"});
        tr.setTRParams({"write", "nowait", "rec_version", "read_committed"});
        tr.setDefaultDatabase(&db);
        db.setDefaultTransaction(&tr);
        db.open();
    }
};

Connection &conn() {
    static Connection *c = new Connection;
    return *c;
}

QByteArray jpeg(QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 95);
    return bytes;
}

QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = QDir(kalmora::test::privateDir()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

// Students of this test: one with a portrait photo, one with a landscape photo, one without, one
// whose PHOTO holds bytes that are not a picture.
struct Students {
    QList<int> ids;
    Students() {
        TpFIBDatabase &db = conn().db;
        const QString group = db.queryValue("select first 1 CODE from STUDENT_GROUP order by CODE").toString();
        const QByteArray photos[] = {jpeg({60, 80}, Qt::red), jpeg({400, 50}, Qt::blue), QByteArray(), QByteArray("not a picture")};
        for (int i = 0; i < 4; ++i) {
            const int id = db.queryValue("select gen_id(GEN_PERSON_ID, 1) from RDB$DATABASE").toInt();
            db.execute("insert into STUDENT (ID, GROUP_CODE, F, I, O, PHOTO) values (:ID, :G, :F, 'Фото', 'Тестович', :P)",
                       {{"ID", id}, {"G", group}, {"F", QString("Фотографов%1").arg(i)},
                        {"P", photos[i].isEmpty() ? QVariant() : QVariant(photos[i])}});
            ids << id;
        }
        conn().tr.commit();
    }
    ~Students() {
        for (int id : ids)
            conn().db.execute("delete from STUDENT where ID = :ID", {{"ID", id}});
        conn().tr.commit();
    }
    QString where() const {
        QStringList s;
        for (int id : ids)
            s << QString::number(id);
        return "ID in (" + s.join(',') + ")";
    }
};

// A window with the students' grid: a picture column about 120 pixels wide, rows about 40 high.
struct PhotoGrid {
    Students students;
    QWidget window;
    TpFIBDataSet ds;
    TDataSource src;
    TDBGridEh *grid;
    TColumnEh *photo;
    PhotoGrid() {
        window.resize(600, 400);
        ds.setDatabase(&conn().db);
        ds.setSelectSQL("select ID, F, PHOTO from STUDENT where " + students.where() + " order by ID");
        ds.autoUpdateOptions().UpdateTableName = "STUDENT";
        ds.autoUpdateOptions().KeyFields = "ID";
        ds.setAutoCommit(true);
        kw::SetupPhotoField(&ds, "PHOTO");
        src.SetDataSet(&ds);
        auto *lay = new QVBoxLayout(&window);
        grid = new TDBGridEh(&window);
        lay->addWidget(grid);
        grid->SetDataSource(&src);
        grid->Columns().Add("ID");
        grid->Columns().Add("F");
        photo = grid->Columns().Add("PHOTO");
        photo->BlobImage = true;
        photo->SetWidth(120);
        ds.open();
        grid->verticalHeader()->setDefaultSectionSize(40);
        for (int r = 0; r < ds.recordCount(); ++r)
            grid->setRowHeight(r, 40);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QByteArray stored(int row) const {
        return conn().db.queryValue("select PHOTO from STUDENT where ID = :ID", {{"ID", students.ids[row]}}).toByteArray();
    }
    QRect cell(int row) const { return grid->visualRect(grid->model()->index(row, grid->logicalOf(photo))); }
};

void answer(QMessageBox::StandardButton b, QStringList *seen) {
    setMessageHook([b, seen](const TMessageInfo &i) {
        *seen << i.text;
        return b;
    });
}

} // namespace

TEST(Photo, PictureRectFitsTheCellKeepingProportionsFromItsTopLeftCorner) {
    const struct {
        QSize image;
        QRect cell;
        QRect expected;
    } cases[] = {
        {{300, 400}, {10, 20, 200, 40}, {10, 20, 30, 40}},   // portrait in a wide cell: full height
        {{400, 100}, {0, 0, 100, 40}, {0, 0, 100, 25}},      // landscape: full width
        {{10, 10}, {5, 5, 50, 20}, {5, 5, 20, 20}},          // small: enlarged to fill one side
        {{640, 480}, {0, 0, 64, 48}, {0, 0, 64, 48}},        // same proportions: the whole cell
        {{0, 0}, {0, 0, 64, 48}, {}},                        // no picture
    };
    for (const auto &c : cases)
        EXPECT_EQ(TColumnEh::BlobImageRect(c.image, c.cell), c.expected) << c.image.width() << "x" << c.image.height();
}

TEST(Photo, GridCellDrawsTheThumbnailAndNothingForNoOrBrokenPicture) {
    PhotoGrid g;
    ASSERT_EQ(g.ds.recordCount(), 4);
    // The field's text: "Фото" with a picture (also for bytes that are none), empty without.
    EXPECT_EQ(g.grid->CellText(0, g.photo), "Фото");
    EXPECT_EQ(g.grid->CellText(2, g.photo), "");
    EXPECT_FALSE(g.grid->model()->flags(g.grid->model()->index(0, g.grid->logicalOf(g.photo))) & Qt::ItemIsEditable);
    g.grid->setCurrentIndex(g.grid->model()->index(3, 0));  // keep the highlight off the photo rows
    const QImage shot = g.grid->viewport()->grab().toImage();
    // Portrait 60x80 in a 120 pixels wide cell: full height, proportional width, at the left.
    const QRect c0 = g.cell(0);
    ASSERT_GE(c0.height(), 38);
    ASSERT_GE(c0.width(), 118);
    const QRect p0 = TColumnEh::BlobImageRect({60, 80}, c0);
    EXPECT_EQ(p0.topLeft(), c0.topLeft());
    EXPECT_EQ(p0.height(), c0.height());
    EXPECT_EQ(p0.width(), int(std::lround(60.0 * c0.height() / 80)));
    EXPECT_TRUE(near(shot.pixelColor(p0.center()), Qt::red));
    EXPECT_TRUE(near(shot.pixelColor(p0.left() + 2, p0.top() + 2), Qt::red));
    EXPECT_TRUE(near(shot.pixelColor(p0.right() - 2, p0.bottom() - 2), Qt::red));
    EXPECT_FALSE(near(shot.pixelColor(p0.right() + 6, p0.center().y()), Qt::red));
    EXPECT_FALSE(near(shot.pixelColor(c0.right() - 4, c0.center().y()), Qt::red));
    // Landscape 400x50 (wider than the cell, whose width follows the grid font): the full width, at the top.
    const QRect c1 = g.cell(1);
    const QRect p1 = TColumnEh::BlobImageRect({400, 50}, c1);
    EXPECT_EQ(p1.width(), c1.width());
    EXPECT_EQ(p1.height(), int(std::lround(50.0 * c1.width() / 400)));
    EXPECT_EQ(p1.topLeft(), c1.topLeft());
    EXPECT_TRUE(near(shot.pixelColor(p1.center()), Qt::blue));
    EXPECT_FALSE(near(shot.pixelColor(c1.center().x(), c1.bottom() - 3), Qt::blue));
    // No photo and bytes that are not a picture: the cell keeps its background, nothing drawn.
    for (int row : {2, 3}) {
        const QRect c = g.cell(row);
        const QColor bg = shot.pixelColor(c.left() + 2, c.top() + 2);
        EXPECT_EQ(shot.pixelColor(c.center()), bg) << row;
        EXPECT_FALSE(near(bg, Qt::red) || near(bg, Qt::blue)) << row;
    }
}

TEST(Photo, OpenSaveAndClearKeepTheBytesAndRefuseWhatIsNotAPicture) {
    PhotoGrid g;
    QStringList seen;
    g.ds.setCurrentRow(2);  // no photo yet
    const QByteArray picture = jpeg({48, 64}, Qt::darkGreen);
    const QString file = writeFile("photo.jpg", picture);
    ASSERT_TRUE(kw::LoadPhotoFile(&g.ds, "PHOTO", file));
    EXPECT_EQ(g.stored(2), picture);  // committed, byte for byte
    EXPECT_EQ(g.ds.fieldByName("PHOTO").displayText(), "Фото");
    EXPECT_EQ(kw::PhotoImage(&g.ds, "PHOTO").size(), QSize(48, 64));
    // Saved back byte-equal.
    const QString out = QDir(kalmora::test::privateDir()).filePath("back.jpg");
    ASSERT_TRUE(kw::SavePhotoFile(&g.ds, "PHOTO", out));
    QFile back(out);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), picture);
    // A file that is not a picture (text, an empty file, a truncated JPEG) is refused with a
    // message; the stored photo stays.
    const struct {
        const char *name;
        QByteArray bytes;
    } bad[] = {{"notes.jpg", "просто текст"}, {"empty.jpg", ""}, {"cut.jpg", picture.left(20)}};
    for (const auto &b : bad) {
        seen.clear();
        answer(QMessageBox::Ok, &seen);
        EXPECT_FALSE(kw::LoadPhotoFile(&g.ds, "PHOTO", writeFile(b.name, b.bytes))) << b.name;
        setMessageHook(kalmora::test::answerUnattended);
        ASSERT_EQ(seen.size(), 1) << b.name;
        EXPECT_TRUE(seen[0].contains(b.name)) << seen[0].toStdString();
        EXPECT_EQ(g.ds.state(), TpFIBDataSet::State::Browse);
        EXPECT_EQ(g.stored(2), picture) << b.name;
    }
    // A missing file: an error, nothing stored.
    seen.clear();
    answer(QMessageBox::Ok, &seen);
    EXPECT_FALSE(kw::LoadPhotoFile(&g.ds, "PHOTO", "/nonexistent/photo.jpg"));
    setMessageHook(kalmora::test::answerUnattended);
    EXPECT_EQ(seen.size(), 1);
    // Clearing asks; No keeps the photo, Yes clears it.
    seen.clear();
    answer(QMessageBox::No, &seen);
    EXPECT_FALSE(kw::ClearPhoto(&g.ds, "PHOTO"));
    EXPECT_EQ(seen, QStringList{"Удалить фотографию?"});
    EXPECT_EQ(g.stored(2), picture);
    answer(QMessageBox::Yes, &seen);
    EXPECT_TRUE(kw::ClearPhoto(&g.ds, "PHOTO"));
    setMessageHook(kalmora::test::answerUnattended);
    EXPECT_TRUE(g.stored(2).isEmpty());
    EXPECT_EQ(g.ds.fieldByName("PHOTO").displayText(), "");
    // Without a photo there is nothing to save.
    EXPECT_FALSE(kw::SavePhotoFile(&g.ds, "PHOTO", out));
}

TEST(Photo, DialogsLoadTheChosenFileAndProposeTheName) {
    PhotoGrid g;
    g.ds.setCurrentRow(2);
    const QByteArray picture = jpeg({30, 40}, Qt::yellow);
    const QString file = writeFile("chosen.jpg", picture);
    QString filter;
    QTimer::singleShot(0, [&] {
        auto *dlg = qApp->findChild<QFileDialog *>("OpenPictureDialog1");
        if (!dlg)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == "OpenPictureDialog1")
                    dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(dlg);
        filter = dlg->nameFilters().join("|");
        dlg->selectFile(file);
        QMetaObject::invokeMethod(dlg, "accept");
    });
    ASSERT_TRUE(kw::OpenPhoto(&g.ds, "PHOTO", &g.window));
    EXPECT_EQ(filter, "JPEG Image File (*.jpg *.jpeg)");
    EXPECT_EQ(g.stored(2), picture);
    QString proposed;
    const QString out = QDir(kalmora::test::privateDir()).filePath("Фотографов2 Фото Тестович");
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<QFileDialog *>(w); dlg && dlg->objectName() == "SavePictureDialog1") {
                proposed = dlg->selectedFiles().value(0);
                dlg->selectFile(out);
                QMetaObject::invokeMethod(dlg, "accept");
            }
    });
    ASSERT_TRUE(kw::SavePhoto(&g.ds, "PHOTO", "Фотографов2 Фото Тестович", &g.window));
    EXPECT_TRUE(QFileInfo(proposed).completeBaseName() == "Фотографов2 Фото Тестович") << proposed.toStdString();
    QFile saved(out + ".jpg");  // the default extension
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), picture);
}

TEST(Photo, ColumnMenuOpensOnItsCellsAndMakesTheRowCurrent) {
    PhotoGrid g;
    QMenu photoMenu, gridMenu;
    photoMenu.addAction("Посмотреть фотографию");
    gridMenu.addAction("Вставить");
    g.photo->PopupMenu = &photoMenu;
    g.grid->PopupMenu = &gridMenu;
    g.ds.setCurrentRow(0);
    auto rightClick = [&](QPoint at) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, g.grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g.grid->viewport(), &e);
    };
    rightClick(g.cell(1).center());
    EXPECT_TRUE(photoMenu.isVisible());
    EXPECT_FALSE(gridMenu.isVisible());
    EXPECT_EQ(g.ds.currentRow(), 1);
    EXPECT_EQ(photoMenu.property("PopupComponent").value<QObject *>(), g.grid);
    photoMenu.hide();
    // Other columns keep the grid's menu.
    const QRect id = g.grid->visualRect(g.grid->model()->index(2, g.grid->logicalOf(g.grid->Columns().ColumnByName("ID"))));
    rightClick(id.center());
    EXPECT_TRUE(gridMenu.isVisible());
    EXPECT_FALSE(photoMenu.isVisible());
    gridMenu.hide();
}

TEST(Photo, PhotoWindowShowsThePictureInItsSizeWithTheCaption) {
    PhotoGrid g;
    g.ds.setCurrentRow(0);
    QString caption;
    QSize client, picture;
    QRect drawn;
    bool onTop = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *foto = qobject_cast<TfrmFoto *>(w); foto && foto->isVisible()) {
                caption = foto->windowTitle();
                client = foto->size();
                picture = foto->Image1->Picture().size();
                drawn = foto->Image1->PictureRect();
                onTop = foto->windowFlags() & Qt::WindowStaysOnTopHint;
                foto->close();
            }
    });
    ASSERT_TRUE(TfrmFoto::ViewPhoto(&g.ds, "PHOTO", "Фотографов0 Фото Тестович", &g.window));
    EXPECT_EQ(caption, "Фотографов0 Фото Тестович");
    EXPECT_EQ(picture, QSize(60, 80));
    EXPECT_EQ(client, QSize(60, 80));
    EXPECT_EQ(drawn, QRect(0, 0, 60, 80));
    EXPECT_TRUE(onTop);
    QApplication::processEvents();
    // Closing destroyed it.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrmFoto *>(w) && w->isVisible());
    // No photo: nothing happens; bytes that are not a picture: a message, no window.
    g.ds.setCurrentRow(2);
    EXPECT_FALSE(TfrmFoto::ViewPhoto(&g.ds, "PHOTO", "x", &g.window));
    QStringList seen;
    answer(QMessageBox::Ok, &seen);
    g.ds.setCurrentRow(3);
    EXPECT_FALSE(TfrmFoto::ViewPhoto(&g.ds, "PHOTO", "x", &g.window));
    setMessageHook(kalmora::test::answerUnattended);
    EXPECT_EQ(seen.size(), 1);
}

/*
 * Ties a dataset's blob field to picture files: loading checks that the bytes decode as an image
 * before storing them, saving writes the stored bytes through a save file that replaces the target
 * only on success, and clearing asks first. Every entry point first checks that the dataset is
 * open and has a record. The edit-then-post sequences cancel the edit and rethrow when writing the
 * field or posting fails. OpenPhoto and SavePhoto put non-native Qt file dialogs, whose filters
 * come from NameFilters, in front of LoadPhotoFile and SavePhotoFile.
 */
#include "kwPhoto.h"

#include "TFIBField.h"
#include "TpFIBDataSet.h"
#include "messages.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace kw {

const char *const kPhotoFilter = "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg";
const char *const kPhotoClearQuestion = "Удалить фотографию?";

namespace {

// A null, closed or empty dataset has no current record, so every caller returns early on it.
bool hasRecord(const TpFIBDataSet *ds) { return ds && ds->active() && ds->recordCount() > 0; }

} // namespace

QStringList NameFilters(const QString &delphiFilter) {
    const QStringList parts = delphiFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps through description/mask pairs; a trailing description without a mask is dropped.
    // Example: "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg" splits into two parts and gives one
    // filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const QString patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // The description usually names its masks in parentheses already; Qt reads the patterns there.
        static const QRegularExpression named(QStringLiteral("\\(([^()]*)\\)\\s*$"));
        const QRegularExpressionMatch m = named.match(description);
        // Strips the description's own "(*.jpg;*.jpeg)", so the example becomes "JPEG Image File
        // (*.jpg *.jpeg)" rather than carrying two parenthesised groups.
        if (m.hasMatch())
            description = description.left(m.capturedStart()).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

void SetupPhotoField(TpFIBDataSet *ds, const QString &field) {
    if (!ds)
        return;
    // The second argument is ignored; only whether the field is null decides the text.
    ds->fieldDef(field).OnGetText = [](const TFIBField &f, bool) {
        return f.isNull() ? QString() : QStringLiteral("Фото");
    };
}

bool IsPicture(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    // Reads the whole image, not only its format, so the bytes must actually decode.
    return reader.read(&image) && !image.isNull();
}

QImage PhotoImage(const TpFIBDataSet *ds, const QString &field) {
    if (!hasRecord(ds))
        return {};
    const TFIBField &f = ds->fieldByName(field);
    if (f.isNull())
        return {};
    QImage image;
    // A stored blob that no plugin decodes gives a null image, just as an empty field does.
    if (!image.loadFromData(f.asBytes()))
        return {};
    return image;
}

bool LoadPhotoFile(TpFIBDataSet *ds, const QString &field, const QString &fileName, QWidget *parent) {
    if (!hasRecord(ds))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowErrorText(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, file.errorString()), parent);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!IsPicture(bytes)) {
        MessageDlg(QStringLiteral("Файл \"%1\" не является изображением. Фотография не сохранена.")
                       .arg(QFileInfo(fileName).fileName()),
                   TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, parent);
        return false;
    }
    // The edit starts only after the file has passed both checks, so a refused file never puts the
    // dataset into edit mode.
    ds->edit();
    try {
        ds->fieldByName(field).setAsBytes(bytes);
        ds->post();
    } catch (...) {
        // Tested first because the dataset may no longer be editing when the exception arrives.
        if (ds->isEditing())
            ds->cancel();
        throw;
    }
    return true;
}

bool SavePhotoFile(const TpFIBDataSet *ds, const QString &field, const QString &fileName) {
    if (!hasRecord(ds))
        return false;
    const TFIBField &f = ds->fieldByName(field);
    if (f.isNull())
        return false;
    const QByteArray bytes = f.asBytes();
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(fileName);
    // A short write counts as a failure, just like failing to open or to commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    return true;
}

bool ClearPhoto(TpFIBDataSet *ds, const QString &field, QWidget *parent) {
    if (!hasRecord(ds))
        return false;
    if (MessageDlg(QString::fromUtf8(kPhotoClearQuestion), TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::NoButton, parent) != QMessageBox::Yes)
        return false;
    ds->edit();
    try {
        ds->fieldByName(field).clear();
        ds->post();
    } catch (...) {
        if (ds->isEditing())
            ds->cancel();
        throw;
    }
    return true;
}

bool OpenPhoto(TpFIBDataSet *ds, const QString &field, QWidget *parent) {
    if (!hasRecord(ds))
        return false;
    QFileDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilters(NameFilters(QString::fromUtf8(kPhotoFilter)));
    // A cancelled dialog returns false without any message.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    return LoadPhotoFile(ds, field, dlg.selectedFiles().constFirst(), parent);
}

bool SavePhoto(const TpFIBDataSet *ds, const QString &field, const QString &proposedName, QWidget *parent) {
    // Checked before the dialog, so no dialog appears when there is nothing to save.
    if (!hasRecord(ds) || ds->fieldByName(field).isNull())
        return false;
    QFileDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("SavePictureDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilters(NameFilters(QString::fromUtf8(kPhotoFilter)));
    // Appends "jpg" when the user types a name without an extension.
    dlg.setDefaultSuffix(QStringLiteral("jpg"));
    dlg.selectFile(proposedName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    return SavePhotoFile(ds, field, dlg.selectedFiles().constFirst());
}

} // namespace kw

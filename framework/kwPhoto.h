#pragma once
// Photos of people kept in a blob field of a dataset (STUDENT.PHOTO, PERSON.PHOTO): the field's
// text, loading a picture file into the current record, saving it back to a file, clearing it
// and reading it as an image. The grid draws such a field as a thumbnail when its column is a
// picture column (ColumnDef{.blobImage = true}, TColumnEh::BlobImage).
//
//   kw::SetupPhotoField(fdsStudent, "PHOTO");                  // text "Фото" / empty
//   OpenPicture3->OnExecute = [this](TAction *) { kw::OpenPhoto(fdsStudent, "PHOTO", this); };
//
// A file is stored byte for byte as it is read, and only when it is a picture that the image
// plugins decode; any other file is refused with a message and nothing is stored.
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;
class TpFIBDataSet;

namespace kw {

// The file filter of the photo dialogs: "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg".
extern const char *const kPhotoFilter;
// The question before a photo is cleared: "Удалить фотографию?".
extern const char *const kPhotoClearQuestion;

// A Delphi file filter ("description|mask|description|mask") as the name filters of a Qt file
// dialog; masks separated by ";" become the blank-separated patterns Qt reads.
QStringList NameFilters(const QString &delphiFilter);

// The field's text: "Фото" when a picture is stored, empty otherwise.
void SetupPhotoField(TpFIBDataSet *ds, const QString &field);

// Whether the bytes are a picture the image plugins decode.
bool IsPicture(const QByteArray &bytes);
// The picture of the current record, or a null image when the field is empty or not decodable.
QImage PhotoImage(const TpFIBDataSet *ds, const QString &field);

// Stores a file in the field of the current record (edit, the file's bytes unchanged, post).
// A file that cannot be read or is not a picture is refused with a message; returns whether
// the picture was stored.
bool LoadPhotoFile(TpFIBDataSet *ds, const QString &field, const QString &fileName, QWidget *parent = nullptr);
// Writes the field's bytes of the current record to a file; false when no picture is stored.
// Throws when the file cannot be written.
bool SavePhotoFile(const TpFIBDataSet *ds, const QString &field, const QString &fileName);
// Asks "Удалить фотографию?"; on Yes clears the field of the current record (edit, clear, post).
bool ClearPhoto(TpFIBDataSet *ds, const QString &field, QWidget *parent = nullptr);

// The open-picture dialog (object name "OpenPictureDialog1", the photo filter), then
// LoadPhotoFile with the chosen file.
bool OpenPhoto(TpFIBDataSet *ds, const QString &field, QWidget *parent = nullptr);
// The save-picture dialog (object name "SavePictureDialog1", the photo filter, default
// extension ".jpg", the proposed file name), then SavePhotoFile. Nothing happens without a picture.
bool SavePhoto(const TpFIBDataSet *ds, const QString &field, const QString &proposedName, QWidget *parent = nullptr);

} // namespace kw

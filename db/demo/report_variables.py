"""Variables that the windows hand to the report templates of a catalogue folder, with the sample
values the templates declare for them. Only the designer's preview shows the samples: the program
refuses to print a document that would read one, and says which row to choose instead.

Folder 1 ("Группа") is printed from the student window and from the payments window: both set
"Группа" (the group's code) and "Дата" (the balance date: the payments window's balance date, the
student window's debt date). Every template of that folder declares both, with these samples.
"""

GROUP_FOLDER = 1
GROUP_VARIABLES = [("Группа", "'ИВТ-231'"), ("Дата", "'12.12.2026'")]

PAYMENTS_FOLDER = 7
PAYMENTS_VARIABLES = GROUP_VARIABLES

# The library window: folder 512 ("Книга") gets "книга" (the edition's ID) and "Инвентарный"
# (the INV of the current copy when the copies are shown, 0 otherwise); folder 590 ("Акт") gets
# "Акт" (the act's ID). All integers.
BOOK_FOLDER = 512
BOOK_VARIABLES = [("книга", "1"), ("Инвентарный", "0")]

ACT_FOLDER = 590
ACT_VARIABLES = [("Акт", "1")]

# The receipts of the payments window (reports 10, 12 and 505, run by their commands and from the
# menu "Оплата" of folder 7, not the dormitory's "Касса") get "Студент" (the student's ID, a
# number), "Дата" (the entry's date and time "dd.mm.yyyy hh:mm:ss") and "Назначение платежа" (the
# entry's purpose), both texts. A template of folder 7 that declares "Назначение платежа" is a
# document of the current entry; the others are the group's reports, with "Группа" and "Дата".
RECEIPT_FOLDER = 7
RECEIPT_VARIABLES = [("Студент", "1001"), ("Дата", "'01.09.2026 00:00:00'"),
                     ("Назначение платежа", "'За 1-й семестр 2026-2027 года обучения'")]

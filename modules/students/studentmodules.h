#pragma once
// The module windows of the registrar's, admissions and accounts offices, registered with the
// launcher under their module numbers.

// Registers: 3 "Оплата" → TfrmDept, 8 "Группы" → TfrmGroup, 10 "Приказы" → TfrmOrder.
void RegisterStudentModules();
